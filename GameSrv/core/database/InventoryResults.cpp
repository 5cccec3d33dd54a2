// The selected character's bag and shortcut bar: the inventory load fills the records row by row, refusing a row
// it cannot place (the database deletes it with the reason's code), and the connection's pass shows the bag
// (NM_ITEM 0); the shortcut load fills the bar the pass sends, and its save lets the logout's save step go on.
// The answers of the bag's own moves write the stored rows and reply, or put memory back and close.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/InventoryItemResults.h"
#include "GameSrv/core/database/ItemTimerResults.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/QuickSlotScript.h"
#include "GameSrv/data/StatusTable.h"
#include "GameSrv/db/InventoryRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/CashBox.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/ItemTimers.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/WarehouseProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// Applies the database's answers about a character's bag, cash box and shortcut bar. Loads fill
// the player's memory and set session flags for later steps. Answers to item moves go through
// MoveAnswered, which lets the player's ItemMoves settle the change and then runs the handler's
// own callback for logs and reply. What a callback needs of an item's earlier state must be copied
// before that call. Rows refused by a load are posted as delete requests, whose answers come back
// to RefusedRowDeleted. The value below marks a session as an internet-cafe member in session.pc.
constexpr std::uint32_t CAFE_MEMBER = 2;

void InventoryLoaded(const sCharacterLoadRecord& record, const GameResult& r)
{
    clientInfo& session = *r.session;
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(session.characterIdx) : nullptr;
    // A failed request or a missing player returns before the flags at the end are set, so the
    // inventory step is not marked complete.
    if (r.context.requestResult != 0 || !player)
    {
        cGameProcess::WriteLog("ERROR - SQL_GAME_PROCESS_INVENTORY_SELECT - CHARACTER_IDX(=%d)", record.characterIdx);
        return;
    }
    // The row count is held to three limits: the record's count, the bytes in the buffer and the
    // maximum of the select. When that cuts rows off, the line below reports it and the rows that
    // did arrive are still loaded.
    const std::uint32_t rows =
        RowsHeld(r.context, sizeof(record), sizeof(TB_INVENTORY), record.count, INVENTORY_SELECT_MAX_ROWS);
    if (rows < record.count)
        cGameProcess::WriteLog("BUFFER OVER - SQL_GAME_PROCESS_INVENTORY_SELECT::[iParam:%d][offset:%d]"
                               "[characterIdx:%d][rowCount:%d]",
                               r.context.iParam, r.context.offset, record.characterIdx, record.count);
    // The second flag is true for a session that is not a cafe member. CashBoxLoaded passes its
    // flag the other way round, so the two must not be exchanged.
    const InventoryLoadContext load{r.game.GetServerType() == _E_ST_ID_TUTORIAL_, session.pc != CAFE_MEMBER};
    cPlayerInventory& inventory = player->Inventory();
    for (std::uint32_t i = 0; i < rows; ++i)
    {
        // The row is copied straight into a delete record. If Load refuses it, the item to delete
        // is already in place and just the reason and the character are to be added; if Load takes
        // it, the record is thrown away. The bytewise copy also spares the row in the buffer from
        // having to be aligned.
        sInventoryDeleteRecord refused{};
        std::memcpy(&refused.item, r.context.buffer + sizeof(record) + i * sizeof(TB_INVENTORY), sizeof(TB_INVENTORY));
        eInventoryWarning warning{};
        if (inventory.Load(refused.item, load, warning))
            continue;
        // The warning travels as the record's key, and RefusedRowDeleted turns it back into an
        // eInventoryWarning to name the reason in the log.
        refused.key = static_cast<std::uint32_t>(warning);
        refused.characterIdx = record.characterIdx;
        r.game.Post<SQL_GAME_PROCESS_INVENTORY_DELETE>(r.connection, refused);
    }
    // Called after the loop, when all the rows that can be placed are in their slots; any earlier
    // and it would work from a half-filled bag.
    player->TakeVisibleEquipment();
    session.request.calcAbility = 1;
    session.complete.inventory = 1;
    session.request.inventory = 1;
}

// Nothing in the bag changes here, since a refused row was not placed. The answer serves to record
// why the row was deleted.
void RefusedRowDeleted(const sInventoryDeleteRecord& record, const GameResult& r)
{
    const TB_INVENTORY& item = record.item;
    const auto characterIdx = static_cast<std::uint32_t>(record.characterIdx);
    const char* reason = "DELETE - UNKNOW";
    // A key outside the enumeration matches no case and keeps the default reason. Duplicate,
    // undefined and empty items also get a line in the process log with the number that was at
    // fault; tutorial and cafe items go to the inventory log alone.
    switch (static_cast<eInventoryWarning>(record.key))
    {
    case eInventoryWarning::DuplicateNumber:
        cGameProcess::WriteLog("WARNING(DUPLICATE) - SQL_GAME_PROCESS_INVENTORY_DELETE - CHARACTER_IDX(%u):"
                               "INVENTORY_IDX(=%d):INVENTORY_NUMBER(=%d)",
                               characterIdx, item.idx, item.slot);
        reason = "DELETE - DUPLICATE NUMBER";
        break;
    case eInventoryWarning::UnknownDefine:
        cGameProcess::WriteLog("WARNING(ERROR) - SQL_GAME_PROCESS_INVENTORY_DELETE - CHARACTER_IDX(%u):"
                               "INVENTORY_IDX(=%d):ITEM_DEFINE_INDEX(=%d)",
                               characterIdx, item.idx, item.itemId);
        reason = "DELETE - ITEM DEFINE INDEX";
        break;
    case eInventoryWarning::Empty:
        cGameProcess::WriteLog("WARNING(ERROR) - SQL_GAME_PROCESS_INVENTORY_DELETE - CHARACTER_IDX(%u):"
                               "INVENTORY_IDX(=%d):INVENTORY_COUNT(=%d)",
                               characterIdx, item.idx, item.count);
        reason = "DELETE - ERROR INVENTORY";
        break;
    case eInventoryWarning::TutorialOnly: reason = "DELETE - TUTORIAL"; break;
    case eInventoryWarning::CafeItem: reason = "DELETE - PC ITEM"; break;
    }
    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_DELETE, characterIdx, item, "%s", reason);
}

// The player is looked up again for each answer, since the character may be gone by the time the
// database replies. Callers must expect null.
cPlayer* PlayerOfResult(const GameResult& r)
{
    return OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
}

// A reply of a head and the records behind it.
template <class Head>
void SendWithRecords(cGameProcess& game, PerSocketContext* connection, const Head& head, const void* records,
                     std::size_t bytes)
{
    // Head must begin with a member named head that holds the category and protocol. Without a
    // frame nothing is sent, and the caller is not told.
    MsgRoot msg;
    char* payload = game.Sessions().GetMsgRoot(msg, connection, head.head.category, head.head.protocol);
    if (!payload)
        return;
    std::memcpy(payload, &head, sizeof(head));
    // The test allows a null records pointer with 0 bytes, which fixed-size replies pass; memcpy
    // must not be given a null pointer, even for a length of 0.
    if (bytes > 0)
        std::memcpy(payload + sizeof(head), records, bytes);
    game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(sizeof(head) + bytes));
}

// Hands a move's answer to the player's moves; once applied, `done` replies and an equipment slot among the written
// ones shows the change. A fault closes the connection with its line.
template <class Answer, class Done>
void MoveAnswered(const GameResult& r, Answer&& answer, Done&& done)
{
    // Both callables run before this returns, so handlers may capture their locals by reference.
    // `answer` gets the player's moves and returns the outcome; `done` runs when the outcome was
    // applied, and is skipped after a fault.
    cPlayer* player = PlayerOfResult(r);
    if (!player)
        return;
    ItemAnswer outcome;
    // The request's name is taken from the code in the context, which lets one template serve
    // every kind of move and still name the right one.
    const bool applied = RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx,
                                         [&] {
                                             outcome = answer(player->ItemMoves());
                                             return outcome.fault;
                                         });
    if (!applied || !outcome.applied)
        return;
    // The callback comes first, so a handler's own reply leaves before the equipment change is
    // shown.
    done(*player);
    const InventoryCaps caps = player->Inventory().Caps();
    // One showing covers the whole move, hence the break: a swap that wrote two equipment slots is
    // shown once, not twice.
    for (const std::uint16_t slot : outcome.slots)
        if (caps.IsEquipSlotOpen(slot))
        {
            player->ShowEquipmentChange();
            break;
        }
}

void Removed(const sInventoryRemoveRecord& record, const GameResult& r)
{
    // The item as it was: memory shows the slot empty since the request.
    TB_INVENTORY removed{};
    // The item is copied by value and before MoveAnswered, because the pointer leads into the
    // player's memory and the answer may change what stands there. If nothing is kept for the
    // slot, the record stays zeroed.
    if (cPlayer* player = PlayerOfResult(r))
        if (const TB_INVENTORY* held = player->Items().Before(static_cast<std::uint16_t>(record.slot)))
            removed = *held;
    MoveAnswered(
        r, [&](cInventoryMoves& moves) { return moves.Removed(record, r.context.requestResult); },
        [&](cPlayer& player) {
            r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_DELETE, player.GetCharacterIdx(), removed, "%s",
                                                 "REMOVE");
            // A bill of the item ends on the next walk.
            player.ItemTimers().ItemRemoved(static_cast<std::uint32_t>(removed.idx));
            r.game.Sessions().SendResult(r.connection, NM_ITEM, NM_ITEM_REMOVE_RESULT,
                                         static_cast<std::uint32_t>(eItemMoveResult::Done));
        });
}

// The callback is empty, so this handler sends no reply and writes no log line. Memory and the
// equipment check in MoveAnswered are all that follow.
void Swapped(const sInventorySwapRecord& record, const GameResult& r)
{
    MoveAnswered(
        r, [&](cInventoryMoves& moves) { return moves.Swapped(record, r.context.requestResult); }, [](cPlayer&) {});
}

void Moved(const sInventoryMoveRecord& record, const GameResult& r)
{
    MoveAnswered(
        r, [&](cInventoryMoves& moves) { return moves.Moved(record, r.context.requestResult); },
        [&](cPlayer& player) {
            // Flag 1 is the one case that leaves a log line. The item is read from its slot after
            // the move was applied, so the line shows the state that was stored; the slot must be
            // filled at that point.
            if (record.flag == 1)
                r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, player.GetCharacterIdx(),
                                                     *player.Inventory().Slot(static_cast<std::uint16_t>(record.slot)),
                                                     "%s", "CASH BOX");
        });
}

// Works like Swapped: moves.Excepted settles the answer, and there is nothing to add once it is
// applied.
void Excepted(const sInventoryExceptRecord& record, const GameResult& r)
{
    MoveAnswered(
        r, [&](cInventoryMoves& moves) { return moves.Excepted(record, r.context.requestResult); }, [](cPlayer&) {});
}

void Merged(const sInventoryMergeRecord& record, const GameResult& r)
{
    // The count is limited by the buffer and by INVENTORY_MERGE_ROWS. The rows are then copied
    // into a vector, which gives both the moves and the callback properly aligned records.
    const std::uint32_t held =
        RowsHeld(r.context, sizeof(record), sizeof(TB_INVENTORY), record.rowCount, INVENTORY_MERGE_ROWS);
    std::vector<TB_INVENTORY> rows(held);
    if (held > 0)
        std::memcpy(rows.data(), r.context.buffer + sizeof(record), held * sizeof(TB_INVENTORY));
    MoveAnswered(
        r, [&](cInventoryMoves& moves) { return moves.Merged(record, rows, r.context.requestResult); },
        [&](cPlayer& player) {
            // With two rows the second is taken as the stack that was used up. For example, with
            // rows 41 and 57, a target of 41 and row 57 marked as used, the log gets a change of
            // 41 "FROM::57" and a deletion of 57 "TO::41". With a single row the number is 0.
            const std::int32_t gone = rows.size() == 2 ? rows[1].idx : 0;
            for (const TB_INVENTORY& row : rows)
                if (row.useMark == 1)
                    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_DELETE, player.GetCharacterIdx(), row,
                                                         "MERGE (TO::%d)", record.targetIdx);
                else
                    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, player.GetCharacterIdx(), row,
                                                         "MERGE (FROM::%d)", gone);
            r.game.Sessions().SendResult(r.connection, NM_ITEM, NM_ITEM_MERGE_RESULT,
                                         static_cast<std::uint32_t>(eItemMoveResult::Done));
        });
}

void Divided(const sInventoryDivideRecord& record, const GameResult& r)
{
    MoveAnswered(
        r, [&](cInventoryMoves& moves) { return moves.Divided(record, r.context.requestResult); },
        [&](cPlayer& player) {
            // The client is sent both stacks as they stand after the split: the source in items[0]
            // and the new one in items[1].
            MsgItemDivided reply{{NM_ITEM, NM_ITEM_DIVIDE_RESULT}, 0, 2, {}};
            const TB_INVENTORY* stacks[] = {player.Inventory().Slot(static_cast<std::uint16_t>(record.source.slot)),
                                            player.Inventory().Slot(static_cast<std::uint16_t>(record.created.slot))};
            for (std::size_t i = 0; i < std::size(stacks); ++i)
                if (stacks[i])
                    CopyInventoryRecord(&reply.items[i], stacks[i]);
            // Each log line names the other stack, so a split can be followed from either side. If
            // source 10 gave rise to 11, the change of 10 reads "UPDATE BY::11" and the new 11
            // reads "CREATE BY::10".
            r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, player.GetCharacterIdx(), *stacks[0],
                                                 "DIVIDE (UPDATE BY::%d)", stacks[1]->idx);
            r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_ADD, player.GetCharacterIdx(), *stacks[1],
                                                 "DIVIDE (CREATE BY::%d)", stacks[0]->idx);
            // The reply has a fixed size with the stacks inside the head, so no records follow it.
            SendWithRecords(r.game, r.connection, reply, nullptr, 0);
        });
}

// The warehouse move stored: its stacks (the source's rest first for a split) written and shown (NM_NPC 6).
void WarehouseMoved(const sInventoryMove2Record& record, const GameResult& r)
{
    // Log and reply are both built from the slots once the move is in memory. The record supplies
    // the slots and their order, and each slot it names must be filled by then.
    MoveAnswered(
        r, [&](cInventoryMoves& moves) { return moves.WarehouseMoved(record, r.context.requestResult); },
        [&](cPlayer& player) {
            std::vector<ItemWireRecord> items;
            for (std::int32_t i = 0; i < record.count; ++i)
            {
                const TB_INVENTORY& stored = *player.Inventory().Slot(static_cast<std::uint16_t>(record.items[i].slot));
                // The source of a split was stored before; the rest are new rows or a row in a new slot.
                r.game.LogWriter().LogInventoryEvent(i == 0 ? INVENTORY_LOG_CHANGE : INVENTORY_LOG_ADD,
                                                     player.GetCharacterIdx(), stored, "%s", "MOVE2");
                // An empty record is added first and filled in place, so fields that
                // CopyInventoryRecord leaves alone go out as zero.
                items.push_back({});
                CopyInventoryRecord(&items.back(), &stored);
            }
            // The count is taken from the list that was built, so it agrees with the records sent
            // behind the head.
            const MsgWarehouseMoved head{{NM_NPC, NM_NPC_ITEM_MOV2_INVENTORY_RESULT}, 0,
                                         static_cast<std::uint32_t>(items.size())};
            SendWithRecords(r.game, r.connection, head, items.data(), items.size() * sizeof(ItemWireRecord));
        });
}

// The cash box loaded: its slots filled, the refused internet-cafe items deleted, and the client shown the box.
void CashBoxLoaded(const sCharacterLoadRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOfResult(r);
    // An answer is taken just while a cash box request is pending. A second answer finds the bit
    // cleared and is dropped, which keeps the box from being loaded twice for one request.
    if (!player || (player->InventoryRequests() & INVENTORY_PENDING_CASH) == 0)
        return;
    // The bit is cleared before the result is looked at, so success and failure both end the
    // request.
    player->InventoryRequests() &= ~INVENTORY_PENDING_CASH;
    const std::uint32_t characterIdx = r.session->characterIdx;
    if (r.context.requestResult != 0)
    {
        cGameProcess::WriteLog("WARNING((u_long)%d) - SQL_GAME_PROCESS_INVENTORY_CASH_SELECT - CHARACTER_IDX(%d)",
                               r.context.requestResult, characterIdx);
        r.game.Sessions().CloseSocket(r.connection);
        return;
    }
    const std::vector<InventoryCashRow> rows = LoadedRows<InventoryCashRow>(
        record, r.context, "SQL_GAME_PROCESS_INVENTORY_CASH_SELECT", INVENTORY_CASH_MAX_ROWS);
    // The clock is read once, so all the items of this load are measured against the same moment.
    const CashBoxLoad load{r.session->pc == CAFE_MEMBER, std::time(nullptr)};
    // LoadCashBox fills the slots and returns the items it refused. They are posted with the
    // CafeItem reason, which RefusedRowDeleted logs as "DELETE - PC ITEM".
    for (const TB_INVENTORY& item : LoadCashBox(player->Inventory(), player->ItemTimers(), rows, load))
    {
        sInventoryDeleteRecord refused{static_cast<std::uint32_t>(eInventoryWarning::CafeItem),
                                       static_cast<std::int32_t>(characterIdx), item};
        r.game.Post<SQL_GAME_PROCESS_INVENTORY_DELETE>(r.connection, refused);
    }
    // Sent after the load has filled the slots, because the message is built from the bag and not
    // from the rows. An empty box is sent as well, with a count of 0.
    SendInventoryCash(r.game, r.connection, *player);
}

// A game master's items stored: shown as stored (NM_CHEAT 69).
void CheatInserted(const sInventoryInsertRecord& record, const GameResult& r)
{
    // The items are logged and sent as their slots hold them after the insert, so the game master
    // sees what was really placed. Each slot in the record must be filled once the answer is
    // applied.
    MoveAnswered(
        r, [&](cInventoryMoves& moves) { return moves.Inserted(record, r.context.requestResult); },
        [&](cPlayer& player) {
            std::vector<ItemWireRecord> items;
            for (std::int32_t i = 0; i < record.count; ++i)
            {
                const TB_INVENTORY& stored = *player.Inventory().Slot(static_cast<std::uint16_t>(record.items[i].slot));
                r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_ADD, player.GetCharacterIdx(), stored, "%s",
                                                     "INSERT-CHEAT");
                items.push_back({});
                CopyInventoryRecord(&items.back(), &stored);
            }
            // The count in this head is a single byte, so one insert has to stay within 255 items
            // for the count to match the records.
            const MsgCheatItemInserted head{{NM_CHEAT, NM_CHEAT_ITEM_INSERTED}, 0,
                                            static_cast<std::uint8_t>(items.size())};
            SendWithRecords(r.game, r.connection, head, items.data(), items.size() * sizeof(ItemWireRecord));
        });
}

// A game master's bag reset stored: the bills of the items end, the slots are listed (NM_CHEAT 104).
void CheatReset(const sInventoryResetRecord& record, const GameResult& r)
{
    // The count is capped at INVENTORY_RESET_MAX, which keeps the loop inside the record's
    // entries.
    const std::uint32_t entries = std::min<std::uint32_t>(record.count, INVENTORY_RESET_MAX);
    std::vector<TB_INVENTORY> removed;
    // The items are copied before the answer is settled, for the same reason as in Removed. An
    // entry with no earlier item is passed over.
    if (cPlayer* player = PlayerOfResult(r))
        for (std::uint32_t i = 0; i < entries; ++i)
            if (const TB_INVENTORY* held = player->Items().Before(static_cast<std::uint16_t>(record.entries[i].slot)))
                removed.push_back(*held);
    MoveAnswered(
        r, [&](cInventoryMoves& moves) { return moves.WasReset(record, r.context.requestResult); },
        [&](cPlayer& player) {
            // The list comes from the copied items, not from the request. If three slots were
            // asked for and just 4 and 9 had held something, the reply counts 2 and lists 4 and 9.
            std::vector<std::uint16_t> slots;
            for (const TB_INVENTORY& item : removed)
            {
                player.ItemTimers().ItemRemoved(static_cast<std::uint32_t>(item.idx));
                r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_DELETE, player.GetCharacterIdx(), item, "%s",
                                                     "INVENTORY RESET CHEAT - REMOVE");
                slots.push_back(static_cast<std::uint16_t>(item.slot));
            }
            const MsgCheatInventoryReset head{{NM_CHEAT, NM_CHEAT_INVENTORY_RESET_DONE}, 0,
                                              static_cast<std::uint32_t>(slots.size())};
            SendWithRecords(r.game, r.connection, head, slots.data(), slots.size() * sizeof(std::uint16_t));
        });
}

// The stored shortcut bar, or with none the default bar of the first job of the character's job tree.
void ShortcutLoaded(const sShortcutSelectRecord& record, const GameResult& r)
{
    clientInfo& session = *r.session;
    // Both flags are set before any return, so the loading goes on and the bar is sent even if
    // there is no player or no default bar.
    session.complete.shortcut = 1;
    session.request.shortcut = 1;
    const cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(session.characterIdx) : nullptr;
    if (!player)
        return;
    if (record.found != 0)
    {
        // The copy takes the size of the session's block, so the stored bar must be at least that
        // long.
        std::memcpy(session.shortcutBlock, record.shortcut, sizeof(session.shortcutBlock));
        return;
    }
    const std::uint32_t job = player->Character().GetCharacterRecord().job;
    // The first entry of the tree stands for the starting job. With a tree of 1, 12 and 25, a
    // character of job 25 gets the bar of job 1; with no tree, or an empty one, his own job is
    // used.
    const std::vector<std::uint32_t>* tree = STATUSTABLE ? STATUSTABLE->GetJobTree(job) : nullptr;
    const std::uint32_t first = tree && !tree->empty() ? tree->front() : job;
    // If there is no script or no block for that job, the session's bar is left as it was.
    if (const QuickSlotBlock* block = QUICKSLOTSCRIPT ? QUICKSLOTSCRIPT->GetJobBlock(first) : nullptr)
        std::memcpy(session.shortcutBlock, block, sizeof(*block));
}

// The bar is saved: the save step goes on.
void ShortcutSaved(const GameResult& r)
{
    // The flag that the load set to 1 is put back to 0 here, and that is the sign that the save
    // has been answered. At logout, then, 0 means done, the reverse of its sense while loading.
    r.session->complete.shortcut = 0;
}
} // namespace

// Unlike the handlers above, this is called from outside, and it reads the bag afresh each time.
// An empty bag is sent as a head with a count of 0 and the active weapon. The cool times follow if
// they are loaded by then.
void SendInventory(cGameProcess& game, PerSocketContext* connection, const clientInfo& session)
{
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(session.characterIdx) : nullptr;
    if (!player)
        return;
    const std::vector<ItemWireRecord> records = player->Inventory().ClientRecords();
    const MsgInventory head{{NM_ITEM, NM_ITEM_INVENTORY}, player->GetActiveWeapon(),
                            static_cast<std::uint32_t>(records.size())};
    SendWithRecords(game, connection, head, records.data(), records.size() * sizeof(ItemWireRecord));
    // The cool times come with the bag.
    if (session.complete.inventoryCooltime)
        SendItemCoolTimes(game, connection, *player);
}

void SendInventoryCash(cGameProcess& game, PerSocketContext* connection, cPlayer& player)
{
    // One list feeds both steps, so each bill belongs to an item the client has just been told of.
    // An entry with a seal other than 0 is not looked up, and an open item without a bill is
    // passed over: of three entries, one sealed and one without a bill, a single bill message is
    // sent.
    const std::vector<ItemCashEntry> entries = CashBoxEntries(player.Inventory());
    const MsgItemCash head{{NM_ITEM, NM_ITEM_CASH}, 0, static_cast<std::uint32_t>(entries.size())};
    SendWithRecords(game, connection, head, entries.data(), entries.size() * sizeof(ItemCashEntry));
    // Each open item's running bill.
    for (const ItemCashEntry& entry : entries)
        if (const std::optional<ItemBillEntry> bill =
                entry.seal == 0 ? player.ItemTimers().FindBill(static_cast<std::uint32_t>(entry.idx)) : std::nullopt)
            SendWithRecords(game, connection, MsgItemBill{{NM_ITEM, NM_ITEM_BILL}, *bill}, nullptr, 0);
}

// Ties each request code to its handler, which has internal linkage and is reached through this
// table. ShortcutSaved takes no record and is bound with MarkedRequest, together with
// COMMONDB_SHORTCUT_UPDATE.
GAME_RESULTS(gInventoryResults, LoadingRequest<SQL_GAME_PROCESS_INVENTORY_SELECT, InventoryLoaded>(0),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_DELETE, RefusedRowDeleted>(),
             LoadingRequest<SQL_GAME_PROCESS_SHORTCUT_SELECT, ShortcutLoaded>(5),
             MarkedRequest(SQL_GAME_PROCESS_SHORTCUT_UPDATE, COMMONDB_SHORTCUT_UPDATE, ShortcutSaved),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_REMOVE, Removed>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_SWAP, Swapped>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_MOVE, Moved>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_EXCEPT, Excepted>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_MERGE, Merged>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_DIVIDE, Divided>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_MOVE2, WarehouseMoved>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_CASH_SELECT, CashBoxLoaded>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_INSERT, CheatInserted>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_RESET, CheatReset>());
