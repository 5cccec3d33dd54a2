#pragma once
// Reading a database result: its record at the buffer's start and the rows behind it that the buffer really holds.
#include <algorithm>
#include <cstdint>

#include "GameSrv/db/SQLRecordOf.h"
#include "common/IoContextPool.h"

template <class Record>
const Record& RecordOf(const PerIoContext& context)
{
    static_assert(sizeof(Record) <= SQL_REQUEST_BUFFER);
    return *reinterpret_cast<const Record*>(context.buffer);
}

// Rows behind a record that its count, the context's buffer and `limit` all hold: a count larger than the buffer
// applies only the rows inside it.
inline std::uint32_t RowsHeld(const PerIoContext& context, std::uint32_t first, std::uint32_t rowSize,
                              std::uint32_t count, std::uint32_t limit = UINT32_MAX)
{
    const std::uint32_t room = context.length > first ? (context.length - first) / rowSize : 0;
    return std::min({count, room, limit});
}
