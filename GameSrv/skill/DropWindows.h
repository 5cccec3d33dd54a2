#pragma once
// Drop windows: a limited item drops at most once per window on the whole server number. The windows come from
// the game database at start-up; an allowed drop moves its window, which goes back to the database and to the
// other channels through the sink.
#include <cstdint>
#include <ctime>
#include <map>

#include "GameSrv/db/GameRecords.h"

// Item index -> count.
using DropItemCountMap = std::map<std::uint32_t, std::uint32_t>;

class cDropWindowSink
{
public:
    virtual ~cDropWindowSink() = default;
    // The window of an item has changed: store it and tell the other channels.
    virtual void DropWindowChanged(const DropLimitRow& window) = 0;
};

class cDropWindows
{
public:
    // A copy of the row with the dropped flag made 0 or 1; false for a repeated item.
    bool Insert(const DropLimitRow& row);
    const DropLimitRow* Find(std::uint32_t item) const;
    std::size_t Count() const { return mWindows.size(); }

    // The item selection's check: false excludes the item; otherwise the running weight sum is scaled by the
    // day factor (hours 3 to 14 of `now`) or the night factor.
    bool SelectDropItemKind(std::uint32_t item, std::uint32_t& running, std::time_t now) const;
    // Whether the item may drop now. A pick held back by a window in which the item has dropped adds its count
    // to `heldBack`; an allowed pick marks the window dropped, moving it forward by whole periods past now when
    // it has ended, and goes to the sink.
    bool DropMonItemSelect(std::uint32_t item, std::uint32_t count, std::time_t now, DropItemCountMap& heldBack,
                           cDropWindowSink& sink);
    // Another channel's drop: its window end and start, marked dropped. Unknown items change nothing.
    void ApplyRemoteDrop(std::uint32_t item, TIMESTAMP_STRUCT windowEnd, TIMESTAMP_STRUCT windowStart);

private:
    std::map<std::uint32_t, DropLimitRow> mWindows;
};
