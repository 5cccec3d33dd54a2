/*
 * Limits how often certain items may drop by giving each a time window that one drop uses up.
 * During a roll, SelectDropItemKind first filters items and scales their chance without changing
 * anything; DropMonItemSelect then decides on the picked item and marks or moves its window.
 * Changes made here go to the sink, while those arriving through ApplyRemoteDrop are only stored,
 * so they are not sent out again. Items without a window pass freely.
 */
#include "GameSrv/skill/DropWindows.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/data/FindRecord.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/services/ServerLog.h"
#include "common/Timer.h"

namespace
{
constexpr int MAX_WINDOW_STEPS = 500;

// Timestamps are taken by value: the window rows are packed.
std::time_t ToLocalTime(TIMESTAMP_STRUCT timestamp)
{
    std::tm calendar{};
    cTimer::TimestampToTm(calendar, timestamp);
    // A negative value makes mktime work out whether daylight saving time applies.
    calendar.tm_isdst = -1;
    return std::mktime(&calendar);
}

bool InFuture(TIMESTAMP_STRUCT timestamp, std::time_t now)
{
    return ToLocalTime(timestamp) - now > 0;
}

bool IsDayHour(std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    // Day runs from 03:00 to 14:59 local time.
    return local.tm_hour >= 3 && local.tm_hour <= 14;
}

// A delay between the minimum and the maximum drawn from the million table; the minimum for an empty range.
std::uint32_t DrawDelay(std::uint32_t low, std::uint32_t high)
{
    if (low == 0 && high == 0)
        return 0;
    if (high <= low)
        return low;
    cRandomTable* random = RANDOMTABLE;
    const auto draw = static_cast<std::uint32_t>((random ? random->Next() : 0.0) * 1000000.0);
    // With bounds 100 and 400, a draw of 1000 leaves 100 and gives 200; the upper bound itself is
    // not drawn.
    return low + draw % (high - low);
}
} // namespace

bool cDropWindows::Insert(const DropLimitRow& row)
{
    DropLimitRow window = row;
    window.dropped = row.dropped == 1 ? 1 : 0;
    const std::uint32_t item = row.key; // a copy: the row is packed
    // For a repeated item the first window stays and false is returned.
    return mWindows.emplace(item, window).second;
}

const DropLimitRow* cDropWindows::Find(std::uint32_t item) const
{
    return FindRecord(mWindows, item);
}

bool cDropWindows::SelectDropItemKind(std::uint32_t item, std::uint32_t& running, std::time_t now) const
{
    const DropLimitRow* window = Find(item);
    if (!window)
        return true;
    // An item is refused while its window's end is ahead and the window has either not started or
    // already had its drop. A refusal leaves running as it was.
    if (InFuture(window->windowEnd, now) && (InFuture(window->windowStart, now) || window->dropped == 1))
        return false;
    running = static_cast<std::uint32_t>(static_cast<float>(running) *
                                         (IsDayHour(now) ? window->dayFactor : window->nightFactor));
    return true;
}

bool cDropWindows::DropMonItemSelect(std::uint32_t item, std::uint32_t count, std::time_t now,
                                     DropItemCountMap& heldBack, cDropWindowSink& sink)
{
    auto found = mWindows.find(item);
    if (found == mWindows.end())
        return true;
    DropLimitRow& window = found->second;
    // While the end is ahead, one drop is allowed after the start. Later ones are added to
    // heldBack, but a pick before the start is refused uncounted.
    if (InFuture(window.windowEnd, now))
    {
        if (window.dropped == 1)
        {
            heldBack[item] += count;
            return false;
        }
        if (InFuture(window.windowStart, now))
            return false;
        window.dropped = 1;
        sink.DropWindowChanged(window);
        return true;
    }
    if (InFuture(window.windowStart, now))
        return false;
    TIMESTAMP_STRUCT candidate = window.windowEnd;
    // Moves the end forward by whole periods until it lies ahead of now: an end of 08:00 with a
    // one-hour period becomes 11:00 at 10:30.
    for (int step = 0; !InFuture(candidate, now); ++step)
    {
        if (step == MAX_WINDOW_STEPS)
        {
            // Keeps the progress made, so the next attempt continues from this end; the sink is
            // not told.
            window.windowEnd = window.windowStart = candidate;
            cServerLog::WriteLog("cDrop::DropMonItemSelect errorCheck > 500");
            return false;
        }
        // The period is cut to whole seconds, so 3600500 advances by 3600000.
        cTimer::AddToTimestamp(candidate, candidate, window.period / 1000 * 1000ull);
    }
    window.delay = DrawDelay(window.delayMin, window.delayMax);
    window.windowEnd = candidate;
    TIMESTAMP_STRUCT start{};
    // The next start lies the drawn delay after the new end. With an end of 11:00 and 20 minutes
    // of delay, this drop blocks the item until 11:20.
    cTimer::AddToTimestamp(start, candidate, window.delay);
    window.windowStart = start;
    window.dropped = 1;
    // Called last because the sink reads the end, delay and start from the row.
    sink.DropWindowChanged(window);
    return true;
}

void cDropWindows::ApplyRemoteDrop(std::uint32_t item, TIMESTAMP_STRUCT windowEnd, TIMESTAMP_STRUCT windowStart)
{
    auto found = mWindows.find(item);
    if (found == mWindows.end())
        return;
    found->second.windowEnd = windowEnd;
    found->second.windowStart = windowStart;
    // The drop happened elsewhere but uses up the window here as well.
    found->second.dropped = 1;
}
