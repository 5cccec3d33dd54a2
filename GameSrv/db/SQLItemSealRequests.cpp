// 0x2067: sealing with seal papers reads the paper stacks it uses up whole, then seals; both calls run in the
// request's one transaction, so the stacks read are the ones the sealing deletes.
#include <string>

#include "GameSrv/db/ItemSealRecords.h"
#include "GameSrv/db/SQLGameStmt.h"

SQLRETURN InventorySealOn(const SQLRequest& request, SQLJob& job)
{
    using R = sInventorySealOnRecord;
    static const std::string kSelect = SQLCallText("GP_ITEM_SEAL_PAPER_SELECT_INVENTORY", 4);
    static constexpr SQLField kSelectParams[] = {SQL_IN(R, characterIdx), SQL_IN(R, firstSlot),
                                                 SQL_IN(R, lastWholeSlot), SQL_IN(R, paperItemId)};
    const SQLRowSet rows = SQL_ROWS(R, count, offsetof(R, rows), TB_INVENTORY, cSQLGameStmt::InventoryRowColumns(),
                                    SEAL_PAPER_MAX_ROWS);
    reinterpret_cast<R*>(job.record)->count = 0;
    const SQLRETURN selected =
        RunProcedure(job.statement, kSelect.c_str(), job.record, kSelectParams, rows, job.offset);
    if (!SQL_SUCCEEDED(selected))
        return selected;
    job.statement.ClearBindings();
    return RunProcedure(job.statement, request.callText, job.record, request.params);
}
