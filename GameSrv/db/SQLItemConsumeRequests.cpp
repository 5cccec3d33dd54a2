// 0x2074: units consumed by a skill's cost, one GP_ITEM_USE per stack, each reading the count left and the use mark
// back into its record; all in one transaction.
#include <algorithm>

#include "GameSrv/db/ItemConsumeRecords.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLItemCalls.h"

namespace
{
SQLRETURN ItemUse(const SQLRequest& request, SQLJob& job)
{
    static constexpr SQLField kUseColumns[] = {SQL_COL(TB_INVENTORY, count), SQL_COL(TB_INVENTORY, useMark)};
    auto& record = *reinterpret_cast<sItemUseRecord*>(job.record);
    return RunEntriesWithRow(request, job, reinterpret_cast<char*>(record.items), sizeof(TB_INVENTORY),
                             std::min(record.count, ITEM_USE_MAX_RECORDS), kUseColumns);
}
} // namespace

std::vector<SQLRequest> ItemConsumeRequests()
{
    static constexpr SQLField kParams[] = {SQL_IN(TB_INVENTORY, idx).FromEntry(), SQL_IN(TB_INVENTORY, count).FromEntry()};
    return {{SQL_GAME_PROCESS_ITEM_USE_SKILL, "GP_ITEM_USE", kParams, SQL_TRANSACTION, {}, {}, ItemUse}};
}
