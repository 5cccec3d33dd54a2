// Fuzz target: one log record of any kind and length as the collector's storage reads it: the job of its kind,
// every field through the bounded record view into the procedure's parameters, and the entries of the drop-item
// and paid-influence kinds. There is no database: the statement has no handle, so each call stops at its bind,
// after every field was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "LogDemon/LogJobTable.h"
#include "LogDemon/LogRecordView.h"
#include "LogDemon/SQLLogStmt.h"
#include "common/log/LogRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const cLogRecordView record(reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(size));
    const sLogJob* job = FindLogJobOfKind(data[0]);
    if (!job)
        return 0;
    cSQLLogStmt statement;
    statement.Run(job->job, record);

    // The entries as the storage walks them: never past the record.
    const bool drop = job->job == eLOG_JOB_DROPITEM_EVENT;
    if (!drop && job->job != eLOG_JOB_INFCASH_EVENT)
        return 0;
    const std::size_t fixed = drop ? sizeof(LogDropItemRecord) : sizeof(LogInfCashRecord);
    const std::size_t entrySize = drop ? sizeof(LogDropItemEntry) : sizeof(LogInfCashEntry);
    const std::int32_t declared = drop ? record.Get<std::int32_t>(offsetof(LogDropItemRecord, count))
                                       : record.Get<std::int32_t>(offsetof(LogInfCashRecord, count));
    const std::uint32_t entries = record.EntryCount(declared, fixed, entrySize);
    if (entries > 0 && fixed + std::size_t{entries} * entrySize > size)
        std::abort();
    for (std::uint32_t i = 0; i < entries; ++i)
    {
        const cLogRecordView entry(record.Data() + fixed + i * entrySize, static_cast<std::uint32_t>(entrySize));
        entry.Get<std::int32_t>(0);
    }
    return 0;
}
