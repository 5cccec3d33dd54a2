// Drop windows: the once-per-window drop, the forward roll, the held-back picks and the day and night factors.
#include "GameSrv/skill/DropWindows.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Drives a set of drop windows through picks at chosen local times and checks which pick wins,
// where the window moves and what is reported. Window builds a row from Stamp's calendar fields,
// Insert stores it, and the pick gets its current time from Local, so both sides speak local time.
// RecordingSink collects the changed rows, while heldBack carries refused amounts from one pick to
// the next. The picks within a test therefore build on each other and cannot be reordered.
TIMESTAMP_STRUCT Stamp(int day, int hour, int minute = 0)
{
    TIMESTAMP_STRUCT t{};
    t.year = 2026;
    t.month = 12;
    t.day = static_cast<SQLUSMALLINT>(day);
    t.hour = static_cast<SQLUSMALLINT>(hour);
    t.minute = static_cast<SQLUSMALLINT>(minute);
    return t;
}

// tm_year counts from 1900 and tm_mon from 0, so 126 and 11 are the same December 2026 that Stamp
// writes as 2026 and 12.
std::time_t Local(int day, int hour, int minute = 0)
{
    std::tm calendar{};
    calendar.tm_year = 126;
    calendar.tm_mon = 11;
    calendar.tm_mday = day;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    // A negative value lets mktime work out daylight saving itself; 0 or 1 would force an answer
    // and could shift the hour.
    calendar.tm_isdst = -1;
    return std::mktime(&calendar);
}

// By value: the window rows are packed.
bool SameTime(TIMESTAMP_STRUCT a, TIMESTAMP_STRUCT b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

struct RecordingSink : cDropWindowSink
{
    // Stores a copy, so a recorded row keeps the state at the time of the report even if the
    // window changes later.
    void DropWindowChanged(const DropLimitRow& window) override { changes.push_back(window); }
    std::vector<DropLimitRow> changes;
};

DropLimitRow Window(std::uint32_t item, TIMESTAMP_STRUCT end, TIMESTAMP_STRUCT start, std::uint8_t dropped)
{
    DropLimitRow row{};
    row.key = item;
    // One day in milliseconds: 24 x 3,600 x 1,000.
    row.period = 86400000;
    row.windowEnd = end;
    row.windowStart = start;
    row.dropped = dropped;
    row.dayFactor = 2.0f;
    row.nightFactor = 0.5f;
    return row;
}

// The stored window ended at noon on the 15th. One period later is noon on the 16th, enough at
// 10:00; at 13:00 that has passed too, so a second period leads to the 17th.
TEST(DropWindowsTest, AnEndedDayWindowDropsOnceAndMovesToTheNextNoon)
{
    struct Case
    {
        std::time_t now;
        TIMESTAMP_STRUCT nextEnd;
    } cases[] = {
        {Local(16, 10), Stamp(16, 12)}, // before today's noon
        {Local(16, 13), Stamp(17, 12)}, // after it
    };
    for (const Case& c : cases)
    {
        cDropWindows windows;
        ASSERT_TRUE(windows.Insert(Window(7, Stamp(15, 12), Stamp(15, 12), 0)));
        RecordingSink sink;
        DropItemCountMap heldBack;
        EXPECT_TRUE(windows.DropMonItemSelect(7, 2, c.now, heldBack, sink));
        ASSERT_EQ(sink.changes.size(), 1u);
        const DropLimitRow& moved = sink.changes.front();
        EXPECT_TRUE(SameTime(moved.windowEnd, c.nextEnd));
        EXPECT_TRUE(SameTime(moved.windowStart, c.nextEnd)); // no delay
        EXPECT_EQ(moved.dropped, 1);
        EXPECT_TRUE(heldBack.empty());

        // Later picks in the window are held back and counted.
        EXPECT_FALSE(windows.DropMonItemSelect(7, 2, c.now + 60, heldBack, sink));
        EXPECT_FALSE(windows.DropMonItemSelect(7, 3, c.now + 120, heldBack, sink));
        // The refused amounts add up, not the number of refusals: 2 + 3 = 5.
        EXPECT_EQ(heldBack[7], 5u);
        EXPECT_EQ(sink.changes.size(), 1u);
        std::uint32_t running = 100;
        EXPECT_FALSE(windows.SelectDropItemKind(7, running, c.now + 60));
    }
}

TEST(DropWindowsTest, OpenWindowDropsWithoutMovingAndUnlimitedItemsAlwaysDrop)
{
    cDropWindows windows;
    ASSERT_TRUE(windows.Insert(Window(7, Stamp(17, 12), Stamp(16, 9), 5))); // a stored 5 loads as 0
    EXPECT_EQ(windows.Find(7)->dropped, 0);
    // A second row for the same item is refused, even with other contents.
    EXPECT_FALSE(windows.Insert(Window(7, Stamp(17, 12), Stamp(16, 9), 0)));
    ASSERT_TRUE(windows.Insert(Window(8, Stamp(17, 12), Stamp(16, 20), 0))); // not yet started
    RecordingSink sink;
    DropItemCountMap heldBack;
    const std::time_t now = Local(16, 10);
    // Item 8 starts at 20:00 and it is 10:00. This refusal is not held back: the map is still
    // empty below.
    EXPECT_FALSE(windows.DropMonItemSelect(8, 1, now, heldBack, sink));
    EXPECT_TRUE(windows.DropMonItemSelect(7, 1, now, heldBack, sink));
    ASSERT_EQ(sink.changes.size(), 1u);
    EXPECT_TRUE(SameTime(sink.changes.front().windowEnd, Stamp(17, 12)));
    EXPECT_EQ(sink.changes.front().dropped, 1);
    // Item 9 has no row, so nothing limits it.
    EXPECT_TRUE(windows.DropMonItemSelect(9, 1, now, heldBack, sink));
    EXPECT_TRUE(heldBack.empty());

    windows.ApplyRemoteDrop(8, Stamp(18, 12), Stamp(18, 12));
    EXPECT_EQ(windows.Find(8)->dropped, 1);
    EXPECT_TRUE(SameTime(windows.Find(8)->windowEnd, Stamp(18, 12)));
}

TEST(DropWindowsTest, DayAndNightFactors)
{
    cDropWindows windows;
    ASSERT_TRUE(windows.Insert(Window(7, Stamp(15, 12), Stamp(15, 12), 0)));
    struct Case
    {
        std::time_t now;
        std::uint32_t running;
    } cases[] = {
        {Local(16, 2, 59), 50},
        {Local(16, 3, 0), 200},
        {Local(16, 14, 59), 200},
        {Local(16, 15, 0), 50},
    };
    for (const Case& c : cases)
    {
        // The call scales this value in place, so it is reset before each use: 100 x 2.0 = 200
        // from 3:00 to 14:59, 100 x 0.5 = 50 otherwise.
        std::uint32_t running = 100;
        EXPECT_TRUE(windows.SelectDropItemKind(7, running, c.now));
        EXPECT_EQ(running, c.running);
        running = 100;
        EXPECT_TRUE(windows.SelectDropItemKind(99, running, c.now)); // no window: unchanged
        EXPECT_EQ(running, 100u);
    }
}

TEST(DropWindowsTest, AWindowThatCannotMovePinsItselfAndRefuses)
{
    cDropWindows windows;
    DropLimitRow row = Window(7, Stamp(15, 12), Stamp(15, 12), 0);
    // With a period of 0 no number of steps brings the end past now, so the pick must refuse,
    // report nothing and leave the drop unused.
    row.period = 0;
    ASSERT_TRUE(windows.Insert(row));
    RecordingSink sink;
    DropItemCountMap heldBack;
    EXPECT_FALSE(windows.DropMonItemSelect(7, 1, Local(16, 10), heldBack, sink));
    EXPECT_TRUE(sink.changes.empty());
    EXPECT_EQ(windows.Find(7)->dropped, 0);
}
} // namespace
