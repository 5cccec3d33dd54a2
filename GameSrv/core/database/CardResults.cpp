// The answers of the card requests (NM_ITEM 23, NM_ITEMEXT 9 and 12): the rows written as stored, logged and sent. A
// failed or mismatching answer puts the records back and closes the connection; a late one is dropped.
#include <cstring>
#include <span>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/PlayerOf.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/CardRecords.h"
#include "GameSrv/player/ItemCards.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/QuestDuties.h"
#include "GameSrv/protocol/ItemCardProtocol.h"

namespace
{
// The rows applied, each logged with `reason`, and sent as `category` `protocol`; the player whose rows were stored,
// null when none were.
cPlayer* CardsStored(const GameResult& r, std::span<const TB_INVENTORY> rows, std::uint32_t count,
                 std::span<const std::int32_t> indexes, std::uint8_t category, std::uint8_t protocol,
                 const char* reason)
{
    // The character is looked up again when the answer arrives; without it nothing is stored,
    // logged or sent, and the null return also stops the caller's own follow-up.
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (!player)
        return nullptr;
    // Filled by the lambda through its reference capture, because the guard takes only `fault`
    // from it while the rows and `applied` are needed afterwards.
    CardAnswer outcome;
    const bool applied = RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx,
                                         [&] {
                                             outcome = cItemCards(player->Inventory(), player->Items(),
                                                                  player->InventoryRequests())
                                                           .Stored(rows, count, indexes, r.context.requestResult);
                                             return outcome.fault;
                                         });
    // Both flags must hold: the guard's own result and the answer's `applied`. Logging or sending
    // on either one alone could report rows that were not stored.
    if (!applied || !outcome.applied)
        return nullptr;
    // The loop reads `outcome.rows`, not the `rows` parameter, so log and packet show what was
    // stored. A row with useMark 1 is logged as a deletion, one with any other value as a change.
    for (const TB_INVENTORY& row : outcome.rows)
        r.game.LogWriter().LogInventoryEvent(row.useMark == 1 ? INVENTORY_LOG_DELETE : INVENTORY_LOG_CHANGE,
                                             player->GetCharacterIdx(), row, "%s", reason);
    MsgRoot msg;
    char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, category, protocol);
    // The rows are already stored and logged here, so a missing message buffer loses only the
    // packet; the player is still returned and CardPut still advances the duty.
    if (!payload)
        return player;
    const MsgCardRecords head{{category, protocol}, 0, static_cast<std::uint8_t>(outcome.rows.size())};
    std::memcpy(payload, &head, sizeof(head));
    for (std::size_t i = 0; i < outcome.rows.size(); ++i)
    {
        // Zeroed first, so whatever the copy leaves unset goes out as zero rather than as stack
        // contents.
        ItemWireRecord wire{};
        CopyInventoryRecord(&wire, &outcome.rows[i]);
        std::memcpy(payload + sizeof(head) + i * sizeof(wire), &wire, sizeof(wire));
    }
    // Head and records lie back to back: with two rows the second starts at sizeof(head) +
    // sizeof(ItemWireRecord), and the length covers exactly both.
    const std::size_t length = sizeof(head) + outcome.rows.size() * sizeof(ItemWireRecord);
    r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(length));
    return player;
}

void CardPut(const sInventoryCardRecord& record, const GameResult& r)
{
    const std::int32_t indexes[] = {record.itemIdx, record.otherIdx};
    cPlayer* player = CardsStored(r, record.rows, record.count, indexes, NM_ITEM, NM_ITEM_PUT_CARD_RESULT, "PUT_CARD");
    // The tutorial duty moves only when the card's rows were really stored.
    if (player != nullptr)
        cQuestDuties(*player).UpdateDutyTutorialWork(QUEST_DUTY_PUTCARD);
}

void CardSlotAdded(const sInventoryCardRecord& record, const GameResult& r)
{
    const std::int32_t indexes[] = {record.itemIdx, record.otherIdx};
    CardsStored(r, record.rows, record.count, indexes, NM_ITEMEXT, NM_ITEMEXT_ADD_CARDSLOT_RESULT, "ADD CARD_SLOT");
}

void CardFreePut(const sInventoryFreePutCardRecord& record, const GameResult& r)
{
    // Three items take part here, against two in the other requests; the span carries its own
    // length, so CardsStored needs no change.
    const std::int32_t indexes[] = {record.itemIdx, record.toolIdx, record.cardIdx};
    CardsStored(r, record.rows, record.count, indexes, NM_ITEMEXT, NM_ITEMEXT_FREE_PUT_CARD_RESULT, "FREE PUT_CARD");
}
} // namespace

GAME_RESULTS(gCardResults, ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_PUT_CARD, CardPut>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_ADD_CARDSLOT, CardSlotAdded>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_FREE_PUT_CARD, CardFreePut>());
