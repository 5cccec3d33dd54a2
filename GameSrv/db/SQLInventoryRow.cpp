// The inventory row reader shared by every request that returns items.
#include <string>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLGameStmt.h"

// Holds the one column order in which item rows are read into TB_INVENTORY, and rereads a single
// item through it; a change here reaches each request that passes this list.
std::span<const SQLField> cSQLGameStmt::InventoryRowColumns()
{
    using I = TB_INVENTORY;
    return SQL_FIELDS(SQL_COL(I, idx), SQL_COL(I, itemIdx), SQL_COL(I, itemId), SQL_COL(I, slot), SQL_COL(I, count),
                      SQL_COL(I, value16), SQL_COL(I, slotValues[0]), SQL_COL(I, slotValues[1]),
                      SQL_COL(I, slotValues[2]), SQL_COL(I, slotValues[3]), SQL_COL(I, slotValues[4]),
                      SQL_COL(I, slotValues[5]), SQL_COL(I, value41), SQL_COL(I, value42), SQL_COL(I, value44),
                      SQL_COL(I, useMark), SQL_COL(I, value46));
}

void cSQLGameStmt::ItemAgentSelectInventory(SQLJob& job, TB_INVENTORY& item)
{
    if (item.idx == 0)
        return;
    static const std::string kCall = SQLCallText("GP_ITEM_AGENT_SELECT_INVENTORY", 1);
    static constexpr SQLField kParams[] = {SQL_IN(TB_INVENTORY, idx)};
    // The row is read into a copy, so a call that fails partway leaves the caller's item as it
    // was. The copy starts from the item because the idx parameter is bound from it.
    TB_INVENTORY found = item;
    job.statement.ClearBindings();
    if (SQL_SUCCEEDED(RunProcedureRow(job.statement, kCall.c_str(), reinterpret_cast<char*>(&found), kParams,
                                      InventoryRowColumns())))
        item = found;
}
