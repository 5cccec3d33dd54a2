// 0x2065: a change item opened. The purse's gain, then the used box and every stack the items go to, one
// GP_INVENTORY_CHANGE each, all in one transaction: a purse or a record the database refuses leaves every row and
// the purse as they were.
#include "GameSrv/db/ItemChangeRecords.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLMoneyStep.h"

namespace
{
using Change = sInventoryChangeRecord;

SQLRETURN InventoryChange(const SQLRequest& request, SQLJob& job)
{
    const auto& record = *reinterpret_cast<const Change*>(job.record);
    if (record.money != 0)
    {
        const SQLRETURN paid = PayCharacterMoney(job, record.characterIdx, record.money);
        if (!SQL_SUCCEEDED(paid))
            return paid;
        job.statement.ClearBindings();
    }
    return RunDeclared(request, job);
}
} // namespace

std::vector<SQLRequest> ItemChangeRequests()
{
    static constexpr SQLField kParams[] = {
        SQL_IN(Change, characterIdx),          SQL_INOUT(TB_INVENTORY, idx).FromEntry(),
        SQL_IN(TB_INVENTORY, itemIdx).FromEntry(), SQL_IN(TB_INVENTORY, itemId).FromEntry(),
        SQL_IN(TB_INVENTORY, slot).FromEntry(),    SQL_INOUT(TB_INVENTORY, count).FromEntry(),
        SQL_IN(TB_INVENTORY, value16).FromEntry(), SQL_IN(TB_INVENTORY, value41).FromEntry(),
        SQL_OUT(TB_INVENTORY, useMark).FromEntry()};
    return {{SQL_GAME_PROCESS_INVENTORY_CHANGE, "GP_INVENTORY_CHANGE", kParams, SQL_TRANSACTION, {}, {},
             InventoryChange, {},
             SQLEntrySet{offsetof(Change, count), SQL_FIELD_U32, offsetof(Change, items), sizeof(TB_INVENTORY)}}};
}
