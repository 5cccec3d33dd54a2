// The NPC shop's answers: the records written as stored with their inventory logs, NM_NPC 8 or 10 with them, and
// the purse's notice and money log, or the points' notice (NM_PLAYER 70 tarot, 71 force), for the price the
// transaction moved. A failed or mismatching answer puts bag
// and purse back and closes the connection; a late one is dropped.
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/MoneyLogText.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/ShopRecords.h"
#include "GameSrv/player/NpcShop.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// What differs between a sale and a purchase: the NM_NPC code of the reply, and the log texts for
// a record that is used up and for one that remains.
struct ShopTexts
{
    std::uint8_t reply;
    const char* removed;
    const char* reward;
};

// Sold and Bought share this path; `answer` points to the shop method that applies the record. The
// order is: apply, log and reply with the item records, then the points' notice, then the money's
// notice and log.
template <class Record>
void ShopAnswered(const Record& record, const GameResult& r, const ShopTexts& texts,
                  ShopAnswer (cNpcShop::*answer)(const Record&, std::uint32_t))
{
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    if (!player)
        return;
    ShopAnswer outcome;
    // The outcome is filled inside the call and only its fault is returned to RunPlayerResult.
    // When that answers false, or the shop did not apply the record, nothing is sent or logged
    // below.
    const bool applied = RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx,
                                         [&] {
                                             outcome = (player->Shop().*answer)(record, r.context.requestResult);
                                             return outcome.fault;
                                         });
    if (!applied || !outcome.applied)
        return;
    const std::uint32_t characterIdx = player->GetCharacterIdx();
    // One header followed by a wire record for each changed inventory row; with three rows, the
    // last starts two wire records behind the header.
    std::vector<char> reply(sizeof(MsgNpcShopResult) + outcome.records.size() * sizeof(ItemWireRecord));
    const MsgNpcShopResult head{{NM_NPC, texts.reply}, 0, static_cast<std::uint8_t>(outcome.records.size())};
    std::memcpy(reply.data(), &head, sizeof(head));
    for (std::size_t i = 0; i < outcome.records.size(); ++i)
    {
        const TB_INVENTORY& row = outcome.records[i];
        // A count below 1 means the row was emptied. It is logged as deleted but still goes into
        // the reply, like the others.
        if (row.count < 1)
            r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_DELETE, characterIdx, row, "%s", texts.removed);
        else
            r.game.LogWriter().LogInventoryEvent(outcome.added[i] ? INVENTORY_LOG_ADD : INVENTORY_LOG_CHANGE,
                                                 characterIdx, row, "%s", texts.reward);
        ItemWireRecord wire{};
        CopyInventoryRecord(&wire, &row);
        std::memcpy(reply.data() + sizeof(head) + i * sizeof(wire), &wire, sizeof(wire));
    }
    // Without a payload the reply is left out, but the notices and the money log below still
    // follow, since the change has already been applied.
    MsgRoot msg;
    if (char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_NPC, texts.reply))
    {
        std::memcpy(payload, reply.data(), reply.size());
        r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(reply.size()));
    }
    if (outcome.points != 0)
    {
        // Carries both the new balance and the amount moved; any currency other than tarot is
        // announced as force points.
        const MsgPointNotice notice{
            {NM_PLAYER, outcome.pointCurrency == SHOP_CURRENCY_TAROT ? NM_PLAYER_TAROT_POINT
                                                                     : NM_PLAYER_FORCE_POINT_CHANGE},
            outcome.pointBalance, static_cast<std::int32_t>(outcome.points)};
        r.game.Sessions().SendData(player->GetConnectionKey(), &notice, sizeof(notice));
    }
    // A trade that moved no money, such as one paid in points, ends here without a money notice or
    // log.
    if (outcome.money == 0)
        return;
    // The price moved in the request's transaction: the character is told, and the money log written.
    const ObjectKey npc{eOBJECTTYPE_NPC, record.npcId};
    const MoneyCounterpart counterpart = cPlayer::Counterpart(npc);
    // The purse was already changed when the answer was applied, so this is the balance after the
    // trade.
    const std::uint32_t after = player->Purse().Money();
    player->MoneyNotices().Notice(
        MsgMoneyNotice{{NM_PLAYER, NM_PLAYER_MONEY}, after, npc.type, static_cast<std::int32_t>(outcome.money)});
    sCharacterMoneyRecord change{};
    change.characterIdx = static_cast<std::int32_t>(characterIdx);
    change.amount = outcome.money;
    change.kind = npc.type;
    change.otherIdx = static_cast<std::int32_t>(npc.id);
    change.npcIdx = static_cast<std::int32_t>(counterpart.classIdx);
    // Worked back from the new balance, in 64 bits because the amount has a sign: 1300 after a
    // sale for 300 gives 1000 before, and 800 after a purchase for 200 (amount -200) gives 1000 as
    // well.
    const auto before = static_cast<std::uint32_t>(std::int64_t{after} - outcome.money);
    // A change for which MoneyLogText has no text is not logged. The text is passed as an argument
    // to "%s", so a percent sign in it is not read as a format.
    if (const std::optional<std::string> text = MoneyLogText(change))
        r.game.LogWriter().LogMoneyEvent(characterIdx, before, after, "%s", text->c_str());
}
void Sold(const sItemSellRecord& record, const GameResult& r)
{
    ShopAnswered(record, r, {NM_NPC_ITEM_SELL_RESULT, "SELL-INVENTORY", "SELL-REWARD"}, &cNpcShop::Sold);
}

void Bought(const sItemBuyRecord& record, const GameResult& r)
{
    ShopAnswered(record, r, {NM_NPC_ITEM_BUY_RESULT, "BUY-INVENTORY", "BUY-REWARD"}, &cNpcShop::Bought);
}
} // namespace

GAME_RESULTS(gShopResults, ConnectionRequest<SQL_GAME_PROCESS_ITEM_SELL, Sold>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_BUY, Bought>());
