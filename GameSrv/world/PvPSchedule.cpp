// The PvP event's calendar: start times of a day in local time.
#include "GameSrv/world/PvPSchedule.h"

#include "GameSrv/data/PvPScript.h"
#include "common/Timer.h"

namespace
{
constexpr std::time_t kDaySeconds = 86'400;

// The entry's time on the local date of `day`.
PvPEventTime OnDate(const PvPTimes& times, std::uint32_t index, std::time_t day)
{
    std::tm local{};
    localtime_r(&day, &local);
    local.tm_hour = times[index]->mHour;
    local.tm_min = times[index]->mMinute;
    local.tm_sec = 0;
    // Minus one lets mktime work out whether daylight saving applies at the new time; reading the
    // result back normalises the fields before they become a timestamp.
    local.tm_isdst = -1;
    const std::time_t at = std::mktime(&local);
    localtime_r(&at, &local);
    PvPEventTime event;
    event.index = index;
    cTimer::MakeTimestamp(event.time, local);
    return event;
}

std::time_t ToTime(const TIMESTAMP_STRUCT& t)
{
    std::tm local{};
    cTimer::TimestampToTm(local, t);
    local.tm_isdst = -1;
    return std::mktime(&local);
}
} // namespace

// Entries are tried in list order, and a start equal to now counts as gone. With 12:00 and 20:00
// listed, 13:00 gives 20:00 today and 21:00 gives 12:00 the next day. The list must not be empty,
// as entry 0 is the fallback.
PvPEventTime PvPFirstEvent(const PvPTimes& times, std::time_t now)
{
    for (std::uint32_t i = 0; i < times.size(); ++i)
    {
        const PvPEventTime today = OnDate(times, i, now);
        if (PvPSecondsUntil(today, now) > 0)
            return today;
    }
    return OnDate(times, 0, now + kDaySeconds);
}

PvPEventTime PvPFollowingEvent(const PvPTimes& times, const PvPEventTime& current, std::time_t now)
{
    // The next entry is placed on the current event's date, not on the date of now.
    if (current.index + 1 < times.size())
        return OnDate(times, current.index + 1, ToTime(current.time));
    return OnDate(times, 0, now + kDaySeconds);
}

std::int64_t PvPSecondsUntil(const PvPEventTime& event, std::time_t now)
{
    return static_cast<std::int64_t>(ToTime(event.time)) - static_cast<std::int64_t>(now);
}
