#pragma once
// Reading a database result: the rows behind its record that the buffer really holds.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLRecordOf.h"
#include "common/IoContextPool.h"

// Rows behind a record that its count, the context's buffer and `limit` all hold: a count larger than the buffer
// applies only the rows inside it.
inline std::uint32_t RowsHeld(const PerIoContext& context, std::uint32_t first, std::uint32_t rowSize,
                              std::uint32_t count, std::uint32_t limit = UINT32_MAX)
{
    const std::uint32_t room = context.length > first ? (context.length - first) / rowSize : 0;
    return std::min({count, room, limit});
}

// The rows behind a load record, with the BUFFER OVER line when the result held fewer than it counted.
template <class Row>
std::vector<Row> LoadedRows(const sCharacterLoadRecord& record, const PerIoContext& context, const char* code,
                            std::uint32_t most)
{
    const std::uint32_t held = RowsHeld(context, sizeof(record), sizeof(Row), record.count, most);
    if (held < record.count)
        cGameProcess::WriteLog("BUFFER OVER - %s::[iParam:%d][offset:%d][characterIdx:%d][rowCount:%d]", code,
                               context.iParam, context.offset, record.characterIdx, record.count);
    std::vector<Row> rows(held);
    if (held > 0)
        std::memcpy(rows.data(), context.buffer + sizeof(record), held * sizeof(Row));
    return rows;
}
