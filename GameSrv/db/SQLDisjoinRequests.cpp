// 0x2061: the disjoin's fee and the unit it uses, in the request's one transaction.
#include "GameSrv/db/DisjoinRecords.h"
#include "GameSrv/db/SQLItemCalls.h"
#include "GameSrv/db/SQLMoneyStep.h"

namespace
{
// GP_INVENTORY_USE answers 0 or 1; a mark left at this value means no row came (the database holds no such unit).
constexpr std::int8_t MARK_NOT_READ = -1;
} // namespace

SQLRETURN InventoryDisjoint(const SQLRequest&, SQLJob& job)
{
    auto& record = *reinterpret_cast<sInventoryDisjointRecord*>(job.record);
    if (record.money != 0)
    {
        const SQLRETURN paid = PayCharacterMoney(job, record.characterIdx, record.money);
        record.moneyResult = SQL_SUCCEEDED(paid) ? 0 : 1;
        if (!SQL_SUCCEEDED(paid))
            return paid;
    }
    record.item.useMark = MARK_NOT_READ;
    const SQLRETURN used = UseItemUnit<sInventoryDisjointRecord>(job);
    return SQL_SUCCEEDED(used) && record.item.useMark == MARK_NOT_READ ? SQL_ERROR : used;
}
