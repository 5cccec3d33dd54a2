// The inventory loads of the selection, the deletion of a refused row and the shortcut bar's save.
#include <cstddef>

#include "GameSrv/db/InventoryRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLGameStmt.h"

std::vector<SQLRequest> InventoryRequests()
{
    using Load = sCharacterLoadRecord;
    using Delete = sInventoryDeleteRecord;
    using Cool = InventoryCooltimeRow;
    using Bill = ItemBillRow;
    using Shortcut = sShortcutSelectRecord;
    using ShortcutSave = sShortcutUpdateRecord;
    // The procedure returns remaining before duration.
    static constexpr SQLField kCooltime[] = {SQL_COL(Cool, itemIndex), SQL_COL(Cool, group), SQL_COL(Cool, remainingMs),
                                             SQL_COL(Cool, durationMs)};
    static constexpr SQLField kBill[] = {SQL_COL(Bill, billIdx),          SQL_COL(Bill, kind),
                                         SQL_COL(Bill, periodSeconds),    SQL_COL(Bill, remainingSeconds),
                                         SQL_COL(Bill, inventoryIdx),     SQL_COL(Bill, state)};
    return {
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
        {SQL_GAME_PROCESS_SHORTCUT_SELECT, "GP_SHORTCUT_SELECT",
         SQL_FIELDS(SQL_IN(Shortcut, characterIdx), SQL_OUT(Shortcut, found)), 0, {},
         SQL_FIELDS(SQL_COL(Shortcut, shortcut))},
        {SQL_GAME_PROCESS_SHORTCUT_UPDATE, "GP_SHORTCUT_UPDATE",
         SQL_FIELDS(SQL_IN(ShortcutSave, characterIdx), SQL_IN(ShortcutSave, shortcut))},
    };
}
