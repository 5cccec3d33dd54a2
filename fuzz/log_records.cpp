// Fuzz target: one log record of any kind and length as the collector's storage reads it: the job of its kind,
// its declaration's labels computed from the record, every field placed in the record, and the entries of the
// drop-item and paid-influence kinds. There is no database: the statement has no handle, so each call stops at
// its bind.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "LogDemon/LogCatalogue.h"
#include "LogDemon/LogJobTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const sLogJob* job = FindLogJobOfKind(data[0]);
    if (!job)
        return 0;
    // The record as the receiver posts it: a copy in a buffer of its own length.
    std::vector<char> record(data, data + size);
    cSQLStatement statement;
    statement.SetRecordCapacity(static_cast<std::uint32_t>(size));
    std::uint32_t length = static_cast<std::uint32_t>(size);
    LogCatalogue().Run(statement, job->job, record.data(), length);
    return 0;
}
