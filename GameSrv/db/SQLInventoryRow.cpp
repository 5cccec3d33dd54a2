// The inventory row reader shared by every request that returns items.
#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLGameStmt.h"

std::span<const SQLField> cSQLGameStmt::InventoryRowColumns()
{
    using I = TB_INVENTORY;
    return SQL_FIELDS(SQL_COL(I, idx), SQL_COL(I, itemIdx), SQL_COL(I, itemId), SQL_COL(I, slot), SQL_COL(I, count),
                      SQL_COL(I, value16), SQL_COL(I, slotValues[0]), SQL_COL(I, slotValues[1]),
                      SQL_COL(I, slotValues[2]), SQL_COL(I, slotValues[3]), SQL_COL(I, slotValues[4]),
                      SQL_COL(I, slotValues[5]), SQL_COL(I, value41), SQL_COL(I, value42), SQL_COL(I, value44),
                      SQL_COL(I, useMark), SQL_COL(I, value46));
}
