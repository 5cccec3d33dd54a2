// The inventory loads of the selection, the deletion of a refused row, the shortcut bar's save and the moves of the
// character's own items (each in one transaction: a failing step leaves every row as it was).
#include <cstddef>

#include "GameSrv/db/InventoryRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLGameStmt.h"

// Describes the inventory requests as data: each entry ties a request code to a procedure, the
// record fields bound to its parameters and, where needed, a transaction flag and a place for
// returned rows. No entry names a step function of its own, so what a request does is fully given
// by its declaration. The bag, cash, cooltime and bill loads share one record type and differ in
// the rows put behind it. Other requests make a single call on a fixed record, or repeat one
// procedure over an array inside the record. Parameters and columns go by position, so reordering
// a list changes what the database receives or what a field is filled with.
std::vector<SQLRequest> InventoryRequests()
{
    using Load = sCharacterLoadRecord;
    using Delete = sInventoryDeleteRecord;
    using Cool = InventoryCooltimeRow;
    using Bill = ItemBillRow;
    using Shortcut = sShortcutSelectRecord;
    using ShortcutSave = sShortcutUpdateRecord;
    using Remove = sInventoryRemoveRecord;
    using Swap = sInventorySwapRecord;
    using Move = sInventoryMoveRecord;
    using Except = sInventoryExceptRecord;
    using Entry = InventoryExceptEntry;
    using Merge = sInventoryMergeRecord;
    using Divide = sInventoryDivideRecord;
    using Move2 = sInventoryMove2Record;
    using Item = TB_INVENTORY;
    using Cash = InventoryCashRow;
    using Insert = sInventoryInsertRecord;
    using Reset = sInventoryResetRecord;
    using ResetEntry = InventoryResetEntry;
    using CoolSave = sInventoryCooltimeInsertRecord;
    using BillUpdate = sItemBillUpdateRecord;
    using BillRemove = sItemBillRemoveRecord;
    // The procedure returns remaining before duration.
    static constexpr SQLField kCooltime[] = {SQL_COL(Cool, itemIndex), SQL_COL(Cool, group), SQL_COL(Cool, remainingMs),
                                             SQL_COL(Cool, durationMs)};
    // The period comes before the remaining time here, the reverse of kCooltime above, where the
    // remaining time comes first. Swapping the two would still compile and would fill each field
    // with the other's value. The same six fields in the same order close the rows of kCash below,
    // so a change to the bill columns usually concerns both tables.
    static constexpr SQLField kBill[] = {SQL_COL(Bill, billIdx),          SQL_COL(Bill, kind),
                                         SQL_COL(Bill, periodSeconds),    SQL_COL(Bill, remainingSeconds),
                                         SQL_COL(Bill, inventoryIdx),     SQL_COL(Bill, state)};
    // One row carries an item and its bill together: 17 item columns, then hasBill and billState,
    // then the six bill columns, 25 in all. The item part repeats the order of InventoryRowColumns
    // but cannot reuse that list, because its offsets count from the start of a TB_INVENTORY while
    // these count from the start of the cash row, in which the item is a member. When a column is
    // added to the shared list, this table has to be looked at as well, and the bill columns must
    // stay behind the item's.
    static constexpr SQLField kCash[] = {
        SQL_COL(Cash, item.idx),           SQL_COL(Cash, item.itemIdx),          SQL_COL(Cash, item.itemId),
        SQL_COL(Cash, item.slot),          SQL_COL(Cash, item.count),            SQL_COL(Cash, item.value16),
        SQL_COL(Cash, item.slotValues[0]), SQL_COL(Cash, item.slotValues[1]),    SQL_COL(Cash, item.slotValues[2]),
        SQL_COL(Cash, item.slotValues[3]), SQL_COL(Cash, item.slotValues[4]),    SQL_COL(Cash, item.slotValues[5]),
        SQL_COL(Cash, item.value41),       SQL_COL(Cash, item.value42),          SQL_COL(Cash, item.value44),
        SQL_COL(Cash, item.useMark),       SQL_COL(Cash, item.value46),          SQL_COL(Cash, hasBill),
        SQL_COL(Cash, billState),          SQL_COL(Cash, bill.billIdx),          SQL_COL(Cash, bill.kind),
        SQL_COL(Cash, bill.periodSeconds), SQL_COL(Cash, bill.remainingSeconds), SQL_COL(Cash, bill.inventoryIdx),
        SQL_COL(Cash, bill.state)};
    // Rows of a load start at sizeof(Load), so row i lies at sizeof(Load) + i * sizeof(row) and
    // the caller's buffer must hold the header and the maximum number of rows; the merge places
    // its rows behind its record in the same way. The repeated requests take their array from
    // inside the record, and the count's declared type must match the field: unsigned for the
    // reset, signed for the except, move2 and insert. A reset of three entries is three
    // GP_INVENTORY_REMOVE calls in one transaction. Insert only receives each item's idx, while
    // move2 sends it and reads it back.
    return {
        {SQL_GAME_PROCESS_INVENTORY_CASH_SELECT, "GP_INVENTORY_CASH_SELECT", SQL_FIELDS(SQL_IN(Load, characterIdx)),
         0,
         ::sqlrec::Rows(offsetof(Load, count), ::sqlrec::u32, sizeof(Load), sizeof(Cash), kCash,
                        INVENTORY_CASH_MAX_ROWS)},
        {SQL_GAME_PROCESS_INVENTORY_SELECT, "GP_INVENTORY_SELECT", SQL_FIELDS(SQL_IN(Load, characterIdx)), 0,
         ::sqlrec::Rows(offsetof(Load, count), ::sqlrec::u32, sizeof(Load), sizeof(TB_INVENTORY),
                        cSQLGameStmt::InventoryRowColumns(), INVENTORY_SELECT_MAX_ROWS)},
        {SQL_GAME_PROCESS_INVENTORY_DELETE, "GP_INVENTORY_DELETE", SQL_FIELDS(SQL_IN(Delete, item.idx))},
        {SQL_GAME_PROCESS_INVENTORY_COOLTIME_SELECT, "GP_INVENTORY_COOLTIME_SELECT",
         SQL_FIELDS(SQL_IN(Load, characterIdx)), 0,
         ::sqlrec::Rows(offsetof(Load, count), ::sqlrec::u32, sizeof(Load), sizeof(Cool), kCooltime,
                        INVENTORY_COOLTIME_MAX_ROWS)},
        {SQL_GAME_PROCESS_ITEM_BILL_SELECT, "GP_ITEM_BILL_SELECT", SQL_FIELDS(SQL_IN(Load, characterIdx)), 0,
         ::sqlrec::Rows(offsetof(Load, count), ::sqlrec::u32, sizeof(Load), sizeof(Bill), kBill, ITEM_BILL_MAX_ROWS)},
        {SQL_GAME_PROCESS_INVENTORY_REMOVE, "GP_INVENTORY_REMOVE", SQL_FIELDS(SQL_IN(Remove, inventoryIdx)),
         SQL_TRANSACTION},
        {SQL_GAME_PROCESS_INVENTORY_SWAP, "GP_INVENTORY_SWAP",
         SQL_FIELDS(SQL_IN(Swap, firstIdx), SQL_IN(Swap, firstSlot), SQL_IN(Swap, secondIdx), SQL_IN(Swap, secondSlot),
                    SQL_OUT(Swap, result)),
         SQL_TRANSACTION},
        {SQL_GAME_PROCESS_INVENTORY_MOVE, "GP_INVENTORY_MOVE", SQL_FIELDS(SQL_IN(Move, inventoryIdx), SQL_IN(Move, slot)),
         SQL_TRANSACTION},
        {SQL_GAME_PROCESS_INVENTORY_EXCEPT, "GP_INVENTORY_EXCEPT",
         SQL_FIELDS(SQL_IN(Entry, inventoryIdx).FromEntry(), SQL_IN(Entry, count).FromEntry()), SQL_TRANSACTION, {}, {},
         nullptr, {},
         SQLEntrySet{offsetof(Except, count), SQL_FIELD_I32, offsetof(Except, entries), sizeof(Entry)}},
        {SQL_GAME_PROCESS_INVENTORY_MERGE, "GP_INVENTORY_MERGE",
         SQL_FIELDS(SQL_IN(Merge, sourceIdx), SQL_IN(Merge, targetIdx), SQL_IN(Merge, count)), SQL_TRANSACTION,
         ::sqlrec::Rows(offsetof(Merge, rowCount), ::sqlrec::u32, sizeof(Merge), sizeof(TB_INVENTORY),
                        cSQLGameStmt::InventoryRowColumns(), INVENTORY_MERGE_ROWS)},
        {SQL_GAME_PROCESS_INVENTORY_DIVIDE, "GP_INVENTORY_DIVIDE",
         SQL_FIELDS(SQL_IN(Divide, characterIdx), SQL_IN(Divide, source.idx), SQL_IN(Divide, source.count),
                    SQL_IN(Divide, created.itemIdx), SQL_IN(Divide, created.itemId), SQL_IN(Divide, created.count),
                    SQL_IN(Divide, created.slot), SQL_IN(Divide, created.value41), SQL_OUT(Divide, created.idx)),
         SQL_TRANSACTION},
        {SQL_GAME_PROCESS_INVENTORY_MOVE2, "GP_INVENTORY_MOVE2",
         SQL_FIELDS(SQL_IN(Move2, characterIdx), SQL_INOUT(Item, idx).FromEntry(), SQL_IN(Item, itemIdx).FromEntry(),
                    SQL_IN(Item, itemId).FromEntry(), SQL_IN(Item, slot).FromEntry(),
                    SQL_IN(Item, count).FromEntry(), SQL_IN(Item, value41).FromEntry()),
         SQL_TRANSACTION, {}, {}, nullptr, {},
         SQLEntrySet{offsetof(Move2, count), SQL_FIELD_I32, offsetof(Move2, items), sizeof(Item)}},
        {SQL_GAME_PROCESS_INVENTORY_INSERT, "GP_INVENTORY_INSERT",
         SQL_FIELDS(SQL_IN(Insert, characterIdx), SQL_OUT(Item, idx).FromEntry(), SQL_IN(Item, itemIdx).FromEntry(),
                    SQL_IN(Item, itemId).FromEntry(), SQL_IN(Item, slot).FromEntry(), SQL_IN(Item, count).FromEntry(),
                    SQL_IN(Item, value16).FromEntry(), SQL_IN(Item, slotValues[0]).FromEntry(),
                    SQL_IN(Item, slotValues[1]).FromEntry(), SQL_IN(Item, slotValues[2]).FromEntry(),
                    SQL_IN(Item, slotValues[3]).FromEntry(), SQL_IN(Item, slotValues[4]).FromEntry(),
                    SQL_IN(Item, slotValues[5]).FromEntry(), SQL_IN(Item, value41).FromEntry()),
         SQL_TRANSACTION, {}, {}, nullptr, {},
         SQLEntrySet{offsetof(Insert, count), SQL_FIELD_I32, offsetof(Insert, items), sizeof(Item)}},
        {SQL_GAME_PROCESS_INVENTORY_RESET, "GP_INVENTORY_REMOVE",
         SQL_FIELDS(SQL_IN(ResetEntry, inventoryIdx).FromEntry()), SQL_TRANSACTION, {}, {}, nullptr, {},
         SQLEntrySet{offsetof(Reset, count), SQL_FIELD_U32, offsetof(Reset, entries), sizeof(ResetEntry)}},
        {SQL_GAME_PROCESS_INVENTORY_COOLTIME_INSERT, "GP_INVENTORY_COOLTIME_INSERT",
         SQL_FIELDS(SQL_IN(CoolSave, characterIdx), SQL_IN(CoolSave, itemIndex), SQL_IN(CoolSave, group),
                    SQL_IN(CoolSave, durationMs), SQL_IN(CoolSave, remainingMs))},
        {SQL_GAME_PROCESS_ITEM_BILL_UPDATE, "GP_ITEM_BILL_UPDATE",
         SQL_FIELDS(SQL_IN(BillUpdate, billIdx), SQL_IN(BillUpdate, elapsedSeconds), SQL_OUT(BillUpdate, result))},
        {SQL_GAME_PROCESS_ITEM_BILL_REMOVE, "GP_ITEM_BILL_REMOVE",
         SQL_FIELDS(SQL_IN(BillRemove, billIdx), SQL_INOUT(BillRemove, item.idx), SQL_OUT(BillRemove, result)),
         SQL_TRANSACTION},
        {SQL_GAME_PROCESS_SHORTCUT_SELECT, "GP_SHORTCUT_SELECT",
         SQL_FIELDS(SQL_IN(Shortcut, characterIdx), SQL_OUT(Shortcut, found)), 0, {},
         SQL_FIELDS(SQL_COL(Shortcut, shortcut))},
        {SQL_GAME_PROCESS_SHORTCUT_UPDATE, "GP_SHORTCUT_UPDATE",
         SQL_FIELDS(SQL_IN(ShortcutSave, characterIdx), SQL_IN(ShortcutSave, shortcut))},
    };
}
