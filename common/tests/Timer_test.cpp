/*
 * Tests the interval measuring of a timer and its conversions between timestamps, calendar records
 * and the current time. The interval tests create a manual clock first and move it by hand, so the
 * expected milliseconds are exact. The calendar tests run in UTC and mostly use fixed dates; where
 * they need the present, they compare with the system time and allow for seconds that pass. The
 * global TIMER is state shared between the tests and has to be null when the test that checks it
 * begins.
 */
#include "common/Timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "common/Clock.h"

namespace
{
constexpr std::uint64_t k2Pow32 = 0x1'0000'0000ull;
// 50 days are 4,320,000,000 ms, just beyond the 4,294,967,296 that a 32-bit count can tell apart.
constexpr std::uint64_t kFiftyDaysMs = 50ull * 24 * 3600 * 1000;

TEST(Timer, ElapsedTimeSurvivesThe32BitWrapOfTheClock)
{
    struct Case
    {
        std::uint64_t start;
        std::uint64_t advance;
        std::uint32_t elapsed;
    };
    // In the first case the clock goes from 2^32 - 16 to 2^32 + 16: its low 32 bits fall from
    // 4294967280 to 16, yet the answer has to be 32.
    const Case cases[] = {
        {k2Pow32 - 16, 32, 32},
        {kFiftyDaysMs, 16, 16},
        {k2Pow32 * 3 - 1, 1, 1},
        {1000, k2Pow32 + 5, std::numeric_limits<std::uint32_t>::max()}, // saturates instead of reading as 5
    };
    for (const Case& c : cases)
    {
        cManualClock clock(c.start);
        cTimer timer;
        timer.Start();
        clock.Advance(c.advance);
        EXPECT_EQ(timer.GetElapsedTime(), c.elapsed) << c.start;
        // Reading the elapsed time restarts the measure, so a second read without an advance gives
        // 0, after the saturated case as well.
        EXPECT_EQ(timer.GetElapsedTime(), 0u) << "same millisecond, " << c.start;
    }
}

TEST(Timer, StoppedTimerHandsOutNothing)
{
    cManualClock clock(kFiftyDaysMs);
    cTimer timer;
    clock.Advance(40);
    EXPECT_EQ(timer.GetElapsedTime(), 0u); // created stopped

    timer.Start();
    clock.Advance(10);
    EXPECT_EQ(timer.GetElapsedTime(), 10u);
    clock.Advance(5);
    timer.Stop();
    clock.Advance(100);
    timer.Stop();
    // Stop drops the 5 ms that ran since the last read, and neither the 100 ms that follow nor the
    // second Stop brings anything back.
    EXPECT_EQ(timer.GetElapsedTime(), 0u);
    EXPECT_EQ(timer.GetElapsedTime(), 0u);

    timer.Start();
    clock.Advance(7);
    timer.Start(); // a second Start restarts the measure
    clock.Advance(3);
    // The 7 ms before the second Start are lost; without the restart this would be 10.
    EXPECT_EQ(timer.GetElapsedTime(), 3u);
}

TEST(Timer, FirstInstanceIsReachedThroughTimerUntilCleared)
{
    ASSERT_EQ(TIMER, nullptr);
    cTimer first;
    {
        cTimer second;
        EXPECT_EQ(TIMER, &first);
    }
    // Neither the creation nor the end of the second timer touches TIMER; it stays with the first
    // one until Clear.
    EXPECT_EQ(TIMER, &first);
    first.Clear();
    EXPECT_EQ(TIMER, nullptr);
}

// Sets the time zone of the process to UTC, so that local-time conversions meet no daylight-saving
// shifts and the expected dates hold on every machine.
class Calendar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    static TIMESTAMP_STRUCT Make(int year, int month, int day, int hour, int minute, int second)
    {
        TIMESTAMP_STRUCT t{};
        t.year = static_cast<SQLSMALLINT>(year);
        t.month = static_cast<SQLUSMALLINT>(month);
        t.day = static_cast<SQLUSMALLINT>(day);
        t.hour = static_cast<SQLUSMALLINT>(hour);
        t.minute = static_cast<SQLUSMALLINT>(minute);
        t.second = static_cast<SQLUSMALLINT>(second);
        t.fraction = 0;
        return t;
    }
    static void ExpectSame(const TIMESTAMP_STRUCT& a, const TIMESTAMP_STRUCT& b)
    {
        EXPECT_EQ(a.year, b.year);
        EXPECT_EQ(a.month, b.month);
        EXPECT_EQ(a.day, b.day);
        EXPECT_EQ(a.hour, b.hour);
        EXPECT_EQ(a.minute, b.minute);
        EXPECT_EQ(a.second, b.second);
        EXPECT_EQ(a.fraction, b.fraction);
    }
    cTimer mTimer;
};

TEST_F(Calendar, AddingMillisecondsCarriesAcrossMidnightAndMonthEnds)
{
    struct Case
    {
        TIMESTAMP_STRUCT from;
        std::uint64_t milliseconds;
        TIMESTAMP_STRUCT to;
    };
    // Milliseconds are cut to whole seconds: 1999 adds one second, and 3'600'999 adds 3600, which
    // takes 23:30 on 31 December to 00:30 on 1 January. 2024 is a leap year, so a day after 28
    // February is the 29th.
    const Case cases[] = {
        {Make(2026, 1, 31, 23, 59, 59), 1000, Make(2026, 2, 1, 0, 0, 0)},
        {Make(2026, 2, 28, 23, 59, 59), 1999, Make(2026, 3, 1, 0, 0, 0)},
        {Make(2024, 2, 28, 12, 0, 0), 86'400'000, Make(2024, 2, 29, 12, 0, 0)},
        {Make(2026, 12, 31, 23, 30, 0), 3'600'999, Make(2027, 1, 1, 0, 30, 0)},
        {Make(2026, 4, 30, 10, 0, 0), 999, Make(2026, 4, 30, 10, 0, 0)},
    };
    for (const Case& c : cases)
    {
        TIMESTAMP_STRUCT from = c.from;
        // The fraction is in nanoseconds, so this is 123 ms. It must not count: with it the last
        // case would reach 1122 ms and the next second, but it stays at 10:00:00 with fraction 0.
        from.fraction = 123'000'000;
        TIMESTAMP_STRUCT out{};
        EXPECT_EQ(&cTimer::AddToTimestamp(out, from, c.milliseconds), &out);
        ExpectSame(out, c.to);
    }
}

TEST_F(Calendar, DifferencesToNowCountWholeSeconds)
{
    const std::time_t before = std::time(nullptr);
    std::tm calendar{};
    const std::time_t hourAgo = before - 3600;
    localtime_r(&hourAgo, &calendar);
    TIMESTAMP_STRUCT past{};
    cTimer::MakeTimestamp(past, calendar);
    const int diff = mTimer.DiffRealTime(past);
    const std::time_t after = std::time(nullptr);
    // The difference is the given time minus now, so an hour ago gives -3600, and a second that
    // passes during the test takes one more away.
    EXPECT_EQ(diff, -3600 - static_cast<int>(after - before));

    TIMESTAMP_STRUCT later{};
    const std::time_t start = std::time(nullptr);
    // The 500 ms beyond two hours are dropped, which is why the difference starts from 7200 and
    // the fraction is 0.
    mTimer.GetTimestampAfter(later, 7'200'500);
    const int ahead = mTimer.DiffRealTime(later);
    EXPECT_EQ(ahead, 7200 - static_cast<int>(std::time(nullptr) - start));
    EXPECT_EQ(later.fraction, 0u);

    // Beyond the range of int the difference keeps its sign.
    EXPECT_EQ(mTimer.DiffRealTime(Make(2200, 1, 1, 0, 0, 0)), std::numeric_limits<int>::max());
    // An int holds about 68 years of seconds, so both dates are out of its range; a plain cast
    // could turn the sign around.
    EXPECT_EQ(mTimer.DiffRealTime(Make(1850, 1, 1, 0, 0, 0)), std::numeric_limits<int>::min());
}

TEST_F(Calendar, ConversionsToAndFromTheCalendarRecord)
{
    std::tm calendar{};
    // These two values do not belong to the date below, so finding them afterwards shows that the
    // conversion leaves both fields alone.
    calendar.tm_wday = 5;
    calendar.tm_yday = 77;
    mTimer.TimestampToTm(calendar, Make(2026, 12, 14, 13, 59, 7));
    // The calendar record counts years from 1900 and months from 0, so 2026 becomes 126 and
    // December becomes 11.
    EXPECT_EQ(calendar.tm_year, 126);
    EXPECT_EQ(calendar.tm_mon, 11);
    EXPECT_EQ(calendar.tm_mday, 14);
    EXPECT_EQ(calendar.tm_hour, 13);
    EXPECT_EQ(calendar.tm_min, 59);
    EXPECT_EQ(calendar.tm_sec, 7);
    EXPECT_EQ(calendar.tm_wday, 5);
    EXPECT_EQ(calendar.tm_yday, 77);

    TIMESTAMP_STRUCT back{};
    // A leftover fraction has to be overwritten with 0, since the calendar record carries none.
    back.fraction = 5;
    mTimer.MakeTimestamp(back, calendar);
    ExpectSame(back, Make(2026, 12, 14, 13, 59, 7));
}

TEST_F(Calendar, NowCarriesMillisecondsOnlyInTheDatabaseForm)
{
    TIMESTAMP_STRUCT now{};
    now.fraction = 1;
    mTimer.GetCurrentTimestamp(now);
    EXPECT_EQ(now.fraction, 0u);
    EXPECT_LE(std::abs(mTimer.DiffRealTime(now)), 1);

    TIMESTAMP_STRUCT precise{};
    OdbcTimestampNow(precise);
    // Whole milliseconds in a nanosecond field: 123 ms reads 123'000'000, which leaves no rest
    // here and stays below one second.
    EXPECT_EQ(precise.fraction % 1'000'000, 0u);
    EXPECT_LT(precise.fraction, 1'000'000'000u);
    EXPECT_LE(std::abs(mTimer.DiffRealTime(precise)), 1);
}
} // namespace
