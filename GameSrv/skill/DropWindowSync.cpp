// The drop object's side of the drop windows: the rows the start-up reads, the checks of the item rolls, and a
// moved window written back and told to the other channels.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/skill/Drop.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// The database and the server message keep a timestamp in the same 16-byte layout.
template <class To, class From>
To CopyTimestamp(From timestamp) // by value: the window rows are packed
{
    static_assert(sizeof(To) == sizeof(From));
    To out;
    std::memcpy(&out, &timestamp, sizeof(out));
    return out;
}
} // namespace

bool cDrop::InsertDropMonCantTime(std::uint32_t item, const DropLimitRow* row)
{
    return row && row->key == item && mWindows.Insert(*row);
}

void cDrop::InsertDropWindows(const sDropLimitSelectRecord& record)
{
    const std::uint32_t declared = record.count; // a copy: the record is packed
    const std::uint32_t count = std::min<std::uint32_t>(declared, std::size(record.rows));
    for (std::uint32_t i = 0; i < count; ++i)
        if (!InsertDropMonCantTime(record.rows[i].key, &record.rows[i]))
            cServerLog::WriteLog("SQL_GAME_PROCESS_ITEM_DROPLIMIT_SELECT DROP->InsertDropMonCantTime( %d ) == false",
                                   record.rows[i].key);
}

bool cDrop::SelectDropItemKind(std::uint32_t item, std::uint32_t& running) const
{
    return mWindows.SelectDropItemKind(item, running, std::time(nullptr));
}

bool cDrop::DropMonItemSelect(std::uint32_t item, std::uint32_t count)
{
    return mWindows.DropMonItemSelect(item, count, std::time(nullptr), mHeldBack, *this);
}

void cDrop::ApplyRemoteDropLimit(std::uint32_t item, LogTimestamp windowEnd, LogTimestamp windowStart)
{
    mWindows.ApplyRemoteDrop(item, CopyTimestamp<TIMESTAMP_STRUCT>(windowEnd),
                             CopyTimestamp<TIMESTAMP_STRUCT>(windowStart));
}

void cDrop::DropWindowChanged(const DropLimitRow& window)
{
    cWorldServices* game = WorldServices();
    if (!game)
        return;
    const sDropLimitUpdateRecord update{window.key, window.windowEnd, window.delay, window.windowStart};
    game->Post<SQL_GAME_PROCESS_ITEM_DROPLIMIT_UPDATE>(update);
    game->LinkSends().SendDropLimit(window.key, CopyTimestamp<LogTimestamp>(window.windowEnd),
                                   CopyTimestamp<LogTimestamp>(window.windowStart));
}
