/*
 * Fills the timestamp with local time from a single clock reading.
 */
#include "common/Timestamp.h"

#include <ctime>

#include "common/Timer.h"

TIMESTAMP_STRUCT& OdbcTimestampNow(TIMESTAMP_STRUCT& out)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm calendar{};
    localtime_r(&now.tv_sec, &calendar);
    cTimer::MakeTimestamp(out, calendar);
    // Set after MakeTimestamp, which zeroes the fraction; 123,456,789 ns becomes 123,000,000.
    out.fraction = static_cast<SQLUINTEGER>(now.tv_nsec / 1'000'000 * 1'000'000);
    return out;
}
