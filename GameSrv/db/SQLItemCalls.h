#pragma once
// Call steps that item requests share: one call per entry reading each entry's row back, and the unit of an item
// used (GP_INVENTORY_USE) as the last call of a request that summons a service by item.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/db/SQLCatalogue.h"

// One call of the request per entry (prepared once, the entry's fields bound FromEntry), each reading its first row,
// if one comes, into `columns` at the entry; the last call's result, or the first failure.
inline SQLRETURN RunEntriesWithRow(const SQLRequest& request, SQLJob& job, char* firstEntry, std::uint32_t entrySize,
                                   std::uint32_t count, std::span<const SQLField> columns)
{
    cSQLCall call(job.statement, job.record);
    SQLRETURN result = call.Prepare(request.callText);
    for (std::uint32_t i = 0; i < count && SQL_SUCCEEDED(result); ++i)
    {
        char* entry = firstEntry + std::size_t{i} * entrySize;
        call.SetEntry(entry);
        call.Bind(request.params);
        result = call.Execute();
        if (!SQL_SUCCEEDED(result))
            break;
        const SQLRETURN row = call.FetchRow(columns, entry);
        if (!SQL_SUCCEEDED(row) && row != SQL_NO_DATA)
            return row;
        result = call.Drain(result);
    }
    if (SQL_SUCCEEDED(result))
        SQLFreeStmt(job.statement.GetHandle(), SQL_CLOSE);
    return result;
}

// One unit of the item at R's member `item` used, its count left and use mark read back into it.
template <class R>
SQLRETURN UseItemUnit(SQLJob& job)
{
    static const std::string kUse = SQLCallText("GP_INVENTORY_USE", 1);
    static constexpr SQLField kParams[] = {SQL_IN(R, item.idx)};
    static constexpr SQLField kColumns[] = {SQL_COL(R, item.count), SQL_COL(R, item.useMark)};
    job.statement.ClearBindings();
    return RunProcedureRow(job.statement, kUse.c_str(), job.record, kParams, kColumns);
}

// A summoned service's list, then the item's unit: the list's result when the use went too. A use that failed
// fails the request, so that the item's unit and the service never part (the request runs in one transaction).
template <class R>
SQLRETURN ListThenUse(SQLRETURN listed, SQLJob& job)
{
    if (!SQL_SUCCEEDED(listed))
        return listed;
    const SQLRETURN used = UseItemUnit<R>(job);
    return SQL_SUCCEEDED(used) ? listed : used;
}
