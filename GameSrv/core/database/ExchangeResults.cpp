// The exchange's answer, one half per character: the money and inventory logs of what the transaction moved, and
// for a character still in the world its bag and purse kept as the trade wrote them, NM_ITEM 44 with the records it
// received and its two money notices. A failed answer puts each side's bag and purse back and closes its
// connection; a side that has left is only logged.
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/ExchangeRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/ItemExchange.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ExchangeProtocol.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
const char* const CODE_NAME = "SQL_GAME_PROCESS_ITEM_EXCHANGE";

void Told(cPlayer& player, const ExchangeAnswer& outcome)
{
    std::vector<char> reply(sizeof(MsgExchangeDone) + outcome.received.size() * sizeof(ItemWireRecord));
    const MsgExchangeDone head{{NM_ITEM, NM_ITEM_EXCHANGE_DONE}, 0, static_cast<std::uint32_t>(outcome.received.size())};
    std::memcpy(reply.data(), &head, sizeof(head));
    for (std::size_t i = 0; i < outcome.received.size(); ++i)
    {
        ItemWireRecord wire{};
        CopyInventoryRecord(&wire, &outcome.received[i]);
        std::memcpy(reply.data() + sizeof(head) + i * sizeof(wire), &wire, sizeof(wire));
    }
    SendToConnection(player.GetConnectionKey(), reply.data(), reply.size());
    // The two steps of the purse, the payment first, each told with the sum it left.
    const std::uint32_t after = player.Purse().Money();
    const std::int64_t steps[] = {outcome.paid, outcome.gained};
    std::int64_t left = std::int64_t{after} - outcome.gained;
    for (const std::int64_t step : steps)
    {
        if (step != 0)
            player.MoneyNotices().Notice(MsgMoneyNotice{{NM_PLAYER, NM_PLAYER_MONEY},
                                                        static_cast<std::uint32_t>(left),
                                                        eOBJECTTYPE_PLAYER,
                                                        static_cast<std::int32_t>(step)});
        left = after;
    }
}

void ItemExchanged(const sItemExchangeRecord& record, const GameResult& r)
{
    const std::uint32_t result = r.context.requestResult;
    for (const ExchangeHalf& half : record.half)
    {
        const auto characterIdx = static_cast<std::uint32_t>(half.characterIdx);
        // Logs speak only of what the transaction stored.
        if (result == 0 && half.moneyChange != 0)
            r.game.LogWriter().LogMoneyEvent(characterIdx, half.purseBefore, half.purseAfter,
                                             "ITEM_EXCHANGE::Character(=%d):Money(=%d)", half.otherIdx,
                                             half.moneyChange);
        cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(characterIdx) : nullptr;
        if (!player)
            cGameProcess::WriteLog("CriticalError SQL_GAME_PROCESS_ITEM_EXCHANGE CharacterIDx(=%d) is NULL.",
                                   half.characterIdx);
        else
        {
            ExchangeAnswer outcome;
            const bool applied = RunPlayerResult(r.game, r.game.MemberConnection(player->GetConnectionKey()),
                                                 CODE_NAME, characterIdx, [&] {
                                                     outcome = player->Exchange().Received(half, result);
                                                     return outcome.fault;
                                                 });
            if (applied && outcome.applied)
                Told(*player, outcome);
        }
        if (result != 0)
            continue;
        for (std::uint32_t i = 0; i < half.count && i < EXCHANGE_MAX_ITEMS; ++i)
            r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, characterIdx, half.items[i], "%s",
                                                 "ITEM_EXCHANGE");
    }
}
} // namespace

GAME_RESULTS(gExchangeResults, ServerRequest<SQL_GAME_PROCESS_ITEM_EXCHANGE, ItemExchanged>());
