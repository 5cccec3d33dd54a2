// The answers of sealing: an item sold sealed opened (NM_ITEM 95, then NM_ITEM 99 with a timed item's new bill), an
// item sealed with seal papers (NM_ITEMEXT 14) and one so sealed opened (NM_ITEMEXT 16). The records are written as
// stored, logged and sent. A failed or mismatching answer puts them back and closes the connection; a late one is
// dropped.
#include <cstring>
#include <ctime>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/PlayerOf.h"
#include "GameSrv/db/ItemSealRecords.h"
#include "GameSrv/player/ItemSeal.h"
#include "GameSrv/player/ItemTimers.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemSealProtocol.h"
#include "GameSrv/protocol/ItemTimerProtocol.h"

namespace
{
// Built anew for each answer from the player's inventory, items and request bits, so no seal
// object has to live between a request and its answer.
cItemSeal SealOf(cPlayer& player)
{
    return cItemSeal(player.Inventory(), player.Items(), player.InventoryRequests());
}

// The answer applied through `apply`; the player whose answer was applied, null when none was.
template <class Answer, class Apply>
cPlayer* Applied(const GameResult& r, Answer& outcome, Apply&& apply)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    // With the player gone there is nothing to put back, so the answer ends here and the caller's
    // outcome keeps its initial value.
    if (!player)
        return nullptr;
    const bool applied = RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx,
                                         [&] {
                                             // The whole answer is kept in the caller's variable,
                                             // because RunPlayerResult is handed only the fault
                                             // while the caller still needs the item or rows to
                                             // log and send.
                                             outcome = apply(*player);
                                             return outcome.fault;
                                         });
    // Both tests are needed: an answer can raise no fault and still have applied nothing, and then
    // the callers must neither log nor send.
    return applied && outcome.applied ? player : nullptr;
}

void SoldSealOpened(const sInventorySealRecord& record, const GameResult& r)
{
    ItemSealAnswer outcome;
    cPlayer* player = Applied(r, outcome, [&](cPlayer& p) {
        return SealOf(p).OpenedSold(record, r.context.requestResult);
    });
    if (!player)
        return;
    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, player->GetCharacterIdx(), outcome.item,
                                         "SEAL-INVENTORY");
    // Slot and value come from the item in the applied outcome, not from the raw record.
    const MsgItemSealOpenResult answer{{NM_ITEM, NM_ITEM_SEAL_OPEN_RESULT}, 0,
                                       static_cast<std::uint16_t>(outcome.item.slot), outcome.item.value41};
    r.game.Sessions().SendData(player->GetConnectionKey(), &answer, sizeof(answer));
    // A bill index of 0 means the item came without a bill, so the open result is the only
    // message.
    if (record.bill.billIdx == 0)
        return;
    // The bill is loaded first and then looked up by its inventory index, so the client is shown
    // the bill as the player's timers hold it. If the lookup finds none, no bill message goes out.
    player->ItemTimers().LoadBill(record.bill, std::time(nullptr));
    if (const auto bill = player->ItemTimers().FindBill(record.bill.inventoryIdx))
    {
        const MsgItemBill shown{{NM_ITEM, NM_ITEM_BILL}, *bill};
        r.game.Sessions().SendData(player->GetConnectionKey(), &shown, sizeof(shown));
    }
}

void SealedOn(const sInventorySealOnRecord& record, const GameResult& r)
{
    ItemSealOnAnswer outcome;
    cPlayer* player = Applied(r, outcome, [&](cPlayer& p) {
        return SealOf(p).SealedOn(record, r.context.requestResult);
    });
    if (!player)
        return;
    // The sealed item is the last row and the rows before it are the seal papers. back() requires
    // at least one row, so an applied answer must carry the item.
    const TB_INVENTORY& item = outcome.rows.back();
    for (const TB_INVENTORY& row : outcome.rows)
    {
        // Compared by address, so exactly the last element counts as the sealed item. A paper row
        // is logged as deleted when its count reached 0 and as changed when some are left, with
        // the sealed item's index in the text.
        if (&row == &item)
            r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, player->GetCharacterIdx(), row, "SEAL-ON");
        else
            r.game.LogWriter().LogInventoryEvent(row.count == 0 ? INVENTORY_LOG_DELETE : INVENTORY_LOG_CHANGE,
                                                 player->GetCharacterIdx(), row, "SEAL-ON (ITEM::%d)", item.idx);
    }
    MsgRoot msg;
    char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_ITEMEXT, NM_ITEMEXT_SEAL_ON_RESULT);
    if (!payload)
        return;
    // The row count travels in one byte, so a message can describe at most 255 rows.
    const MsgItemSealOnResult head{{NM_ITEMEXT, NM_ITEMEXT_SEAL_ON_RESULT}, 0,
                                   static_cast<std::uint8_t>(outcome.rows.size())};
    std::memcpy(payload, &head, sizeof(head));
    for (std::size_t i = 0; i < outcome.rows.size(); ++i)
    {
        ItemWireRecord wire{};
        CopyInventoryRecord(&wire, &outcome.rows[i]);
        // Records follow the head without gaps: row 2 starts at sizeof(head) + 2 * sizeof(wire),
        // and three rows give a length of the head plus three records.
        std::memcpy(payload + sizeof(head) + i * sizeof(wire), &wire, sizeof(wire));
    }
    const std::size_t length = sizeof(head) + outcome.rows.size() * sizeof(ItemWireRecord);
    r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(length));
}

void SealOpened(const sInventorySealOffRecord& record, const GameResult& r)
{
    ItemSealAnswer outcome;
    cPlayer* player = Applied(r, outcome, [&](cPlayer& p) {
        return SealOf(p).Opened(record, r.context.requestResult);
    });
    if (!player)
        return;
    // Logged as a change because the item stays in the inventory and only its seal is gone.
    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, player->GetCharacterIdx(), outcome.item, "SEAL-OFF");
    // Value-initialised, so any field not filled below goes out as zero.
    MsgItemSealOffResult answer{};
    answer.head = {NM_ITEMEXT, NM_ITEMEXT_SEAL_OFF_RESULT};
    CopyInventoryRecord(&answer.item, &outcome.item);
    r.game.Sessions().SendData(player->GetConnectionKey(), &answer, sizeof(answer));
}
} // namespace

GAME_RESULTS(gItemSealResults, ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_SEAL, SoldSealOpened>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_SEAL_ON, SealedOn>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_SEAL_OFF, SealOpened>());
