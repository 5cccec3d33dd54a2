/*
 * Measures elapsed milliseconds with TickMs and converts between local calendar timestamps and
 * time_t. GetElapsedTime works like a lap counter: each call moves mLastTime forward, so two
 * callers sharing a timer split the time between them. The timestamp methods use none of that
 * state and count in whole seconds. gTimer holds the timer that GetInstance returns until that
 * timer is cleared or destroyed.
 */
#include "common/Timer.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "common/Clock.h"

namespace
{
std::atomic<cTimer*> gTimer{nullptr};

TIMESTAMP_STRUCT& LocalTimestamp(TIMESTAMP_STRUCT& out, std::time_t when)
{
    std::tm calendar{};
    localtime_r(&when, &calendar);
    return cTimer::MakeTimestamp(out, calendar);
}

std::time_t ToTime(const TIMESTAMP_STRUCT& timestamp)
{
    std::tm calendar{};
    cTimer::TimestampToTm(calendar, timestamp);
    // -1 lets mktime work out whether daylight saving applies on that date; the 0 from the
    // initializer would claim that it does not.
    calendar.tm_isdst = -1;
    return std::mktime(&calendar);
}

std::time_t Seconds(std::uint64_t milliseconds)
{
    // Rounds down: 1999 ms adds one second and 999 ms adds none.
    return static_cast<std::time_t>(milliseconds / 1000);
}
} // namespace

cTimer::cTimer() : mLastTime(TickMs()), mStopTime(mLastTime)
{
    cTimer* none = nullptr;
    // Only the first timer takes the empty place; later ones work without being the global one.
    gTimer.compare_exchange_strong(none, this);
}

cTimer::~cTimer()
{
    Clear();
}

cTimer* cTimer::GetInstance()
{
    return gTimer.load();
}

void cTimer::Clear()
{
    cTimer* self = this;
    // Swaps only if this timer holds the place, so destroying another one leaves the global timer
    // alone.
    gTimer.compare_exchange_strong(self, nullptr);
}

void cTimer::Start()
{
    mStopped = false;
    mLastTime = TickMs();
}

void cTimer::Stop()
{
    if (mStopped)
        return;
    // Both times become equal, so reads while stopped give 0, and time not yet read before the
    // stop is dropped. The early return keeps the first stop time.
    mStopTime = mLastTime = TickMs();
    mStopped = true;
}

std::uint32_t cTimer::GetElapsedTime()
{
    const std::uint64_t now = mStopped ? mStopTime : TickMs();
    const std::uint64_t elapsed = now - mLastTime;
    mLastTime = now;
    // Caps at the 32-bit maximum, about 49.7 days, instead of wrapping to a small value.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(elapsed, std::numeric_limits<std::uint32_t>::max()));
}

TIMESTAMP_STRUCT& cTimer::GetCurrentTimestamp(TIMESTAMP_STRUCT& out) const
{
    return GetTimestampAfter(out, 0);
}

TIMESTAMP_STRUCT& cTimer::GetTimestampAfter(TIMESTAMP_STRUCT& out, std::uint64_t milliseconds) const
{
    return LocalTimestamp(out, std::time(nullptr) + Seconds(milliseconds));
}

TIMESTAMP_STRUCT& cTimer::AddToTimestamp(TIMESTAMP_STRUCT& out, const TIMESTAMP_STRUCT& from,
                                         std::uint64_t milliseconds)
{
    return LocalTimestamp(out, ToTime(from) + Seconds(milliseconds));
}

std::tm& cTimer::TimestampToTm(std::tm& out, const TIMESTAMP_STRUCT& timestamp)
{
    out.tm_sec = timestamp.second;
    out.tm_min = timestamp.minute;
    out.tm_hour = timestamp.hour;
    out.tm_mday = timestamp.day;
    // std::tm counts months from 0 and years from 1900: March 2024 becomes 2 and 124.
    // MakeTimestamp reverses both.
    out.tm_mon = timestamp.month - 1;
    out.tm_year = timestamp.year - 1900;
    return out;
}

TIMESTAMP_STRUCT& cTimer::MakeTimestamp(TIMESTAMP_STRUCT& out, const std::tm& calendar)
{
    out.year = static_cast<SQLSMALLINT>(calendar.tm_year + 1900);
    out.month = static_cast<SQLUSMALLINT>(calendar.tm_mon + 1);
    out.day = static_cast<SQLUSMALLINT>(calendar.tm_mday);
    out.hour = static_cast<SQLUSMALLINT>(calendar.tm_hour);
    out.minute = static_cast<SQLUSMALLINT>(calendar.tm_min);
    out.second = static_cast<SQLUSMALLINT>(calendar.tm_sec);
    out.fraction = 0;
    return out;
}

int cTimer::DiffRealTime(const TIMESTAMP_STRUCT& timestamp) const
{
    // A time more than 68 years away saturates instead of wrapping to the other sign.
    const std::time_t seconds = ToTime(timestamp) - std::time(nullptr);
    return static_cast<int>(std::clamp<std::time_t>(seconds, std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()));
}
