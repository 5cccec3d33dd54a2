// The item cool times' and bills' loads at the selection, the bills' charges and ends, and the cool times shown at
// the world entry and saved at logout.
#include "GameSrv/core/database/ItemTimerResults.h"

#include <cstring>
#include <ctime>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/db/InventoryRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/ItemTimers.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/core/database/PlayerOf.h"

namespace
{
void CoolTimesLoaded(const sCharacterLoadRecord& record, const GameResult& r)
{
    // Both marks are set before the player is looked up, so this step of the loading counts as
    // done even when there is no player to receive the rows. Unlike BillsLoaded, this handler does
    // not close the connection on a failed request.
    r.session->complete.inventoryCooltime = 1;
    r.session->request.inventoryCooltime = 1;
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (!player)
        return;
    // Read once, so every row is measured against the same moment however long the loop takes.
    const std::time_t now = std::time(nullptr);
    for (const InventoryCooltimeRow& row : LoadedRows<InventoryCooltimeRow>(
             record, r.context, "SQL_GAME_PROCESS_INVENTORY_COOLTIME_SELECT", INVENTORY_COOLTIME_MAX_ROWS))
        player->ItemTimers().LoadCoolTime(row, now);
}

void BillsLoaded(const sCharacterLoadRecord& record, const GameResult& r)
{
    // Checked before the player lookup, so a failed load closes the connection even when the
    // player is already gone.
    if (r.context.requestResult != 0)
    {
        cGameProcess::WriteLog("ERROR(%d) - SQL_GAME_PROCESS_ITEM_BILL_SELECT - CHARACTER_IDX(%d)",
                               r.context.requestResult, r.session->characterIdx);
        r.game.Sessions().CloseSocket(r.connection);
        return;
    }
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (!player)
        return;
    const std::time_t now = std::time(nullptr);
    for (const ItemBillRow& row :
         LoadedRows<ItemBillRow>(record, r.context, "SQL_GAME_PROCESS_ITEM_BILL_SELECT", ITEM_BILL_MAX_ROWS))
        player->ItemTimers().LoadBill(row, now);
}

// A bill's charge: logged as an item-bill record; a failure closes the character's connection when it is here.
void BillUpdated(const sItemBillUpdateRecord& record, const GameResult& r)
{
    // The character is taken from the record throughout, not from a session, because this is
    // registered as a server request. That is also why the connection is closed by the player's
    // key; if the player has left, the failure is only logged.
    if (r.context.requestResult != 0)
    {
        cGameProcess::WriteLog("ERROR(%d) - SQL_GAME_PROCESS_ITEM_BILL_UPDATE - CHARACTER_IDX(%d)",
                               r.context.requestResult, record.characterIdx);
        if (const cPlayer* player = PlayerOf(static_cast<std::uint32_t>(record.characterIdx)))
            r.game.Sessions().CloseSocketByIndex(player->GetConnectionKey());
        return;
    }
    r.game.LogWriter().LogItemBillEvent(static_cast<std::uint32_t>(record.characterIdx),
                                        static_cast<std::uint32_t>(record.inventoryIdx),
                                        static_cast<std::uint32_t>(record.remainingBefore),
                                        static_cast<std::uint32_t>(record.remainingAfter));
}

// A bill's end: its item was taken away when it was posted; the client is told.
void BillRemoved(const sItemBillRemoveRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    // The pending bit ties the answer to a removal still waiting. Without it the answer is
    // dropped, so a second one for the same removal does nothing.
    if (!player || (player->InventoryRequests() & INVENTORY_PENDING_BILL_REMOVE) == 0)
        return;
    // Cleared before the result is examined, so a failed removal does not leave the bit set.
    player->InventoryRequests() &= ~INVENTORY_PENDING_BILL_REMOVE;
    // A failed request takes precedence over the record's result: requestResult 7 logs "ERROR(7)",
    // while requestResult 0 with result 5 logs "RETVALUE(5)". Either one closes the connection.
    const char* failed = r.context.requestResult != 0 ? "ERROR" : record.result != 0 ? "RETVALUE" : nullptr;
    if (failed)
    {
        cGameProcess::WriteLog("%s(%d) - SQL_GAME_PROCESS_ITEM_BILL_REMOVE - CHARACTER_IDX(%d), INVENTORY_IDX(%d)",
                               failed, r.context.requestResult != 0 ? static_cast<std::int32_t>(r.context.requestResult)
                                                                    : record.result,
                               r.session->characterIdx, record.item.idx);
        r.game.Sessions().CloseSocket(r.connection);
        return;
    }
    const MsgItemBillEnd end{{NM_ITEM, NM_ITEM_BILL_END}, static_cast<std::uint32_t>(record.billIdx)};
    MsgRoot msg;
    // Without a buffer only the client's message is skipped; the appearance update and the log
    // entry below still happen.
    if (char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_ITEM, NM_ITEM_BILL_END))
    {
        std::memcpy(payload, &end, sizeof(end));
        r.game.Sessions().SendPacket(msg, sizeof(end));
    }
    // An index below 1 means the record names no item, so there is no appearance to refresh and
    // nothing to log.
    if (record.item.idx < 1)
        return;
    // The sign is tested before the cast, since a slot of -1 would turn into 65535. An item that
    // sat in an open equipment slot changes how the character looks, so that change has to be
    // shown.
    if (record.item.slot >= 0 && player->Inventory().Caps().IsEquipSlotOpen(static_cast<std::uint16_t>(record.item.slot)))
        player->ShowEquipmentChange();
    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_DELETE, r.session->characterIdx, record.item, "%s", "ITEM BILL");
}
} // namespace

void SendItemCoolTimes(cGameProcess& game, PerSocketContext* connection, cPlayer& player)
{
    const std::vector<ItemCoolTimeEntry> entries = player.ItemTimers().CoolTimesLeft(std::time(nullptr));
    const auto count = static_cast<std::uint32_t>(entries.size());
    MsgRoot msg;
    char* payload = game.Sessions().GetMsgRoot(msg, connection, NM_ITEM, NM_ITEM_COOLTIME);
    if (!payload)
        return;
    // The count is a 32-bit value right after the head. It is sent even when it is 0, so a player
    // with no cool times still gets the message.
    std::memcpy(payload + sizeof(MsgHead), &count, sizeof(count));
    // An empty vector's data() may be null, which must not be passed to memcpy even for zero
    // bytes.
    if (!entries.empty())
        std::memcpy(payload + sizeof(MsgHead) + sizeof(count), entries.data(),
                    entries.size() * sizeof(ItemCoolTimeEntry));
    // Two entries, for example, give the head, 4 bytes of count and twice the entry size.
    game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(sizeof(MsgHead) + sizeof(count) +
                                                               entries.size() * sizeof(ItemCoolTimeEntry)));
}

void SaveItemCoolTimes(cGameProcess& game, cPlayer& player)
{
    // The port is made for the server rather than for a connection, in line with the insert's
    // registration below as a server request, so the saves do not depend on the connection of the
    // player logging out.
    cGamePort posts = cGamePort::ForServer(&game);
    player.ItemTimers().SaveCoolTimes(static_cast<std::int32_t>(player.GetCharacterIdx()), std::time(nullptr), posts);
}

// The cool time insert is registered without a handler of its own, while the bill update, also a
// server request, goes to BillUpdated.
GAME_RESULTS(gItemTimerResults, LoadingRequest<SQL_GAME_PROCESS_INVENTORY_COOLTIME_SELECT, CoolTimesLoaded>(1),
             ServerRequest(SQL_GAME_PROCESS_INVENTORY_COOLTIME_INSERT),
             LoadingRequest<SQL_GAME_PROCESS_ITEM_BILL_SELECT, BillsLoaded>(2),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_BILL_REMOVE, BillRemoved>(),
             ServerRequest<SQL_GAME_PROCESS_ITEM_BILL_UPDATE, BillUpdated>());
