// Drop counters: counting, the periodic report pass and its limits, and the final report.
#include "GameSrv/skill/DropCounters.h"

#include <gtest/gtest.h>

namespace
{
// Counts kills, money and items per monster and turns them into log entries, with the time passed
// in by the test. Counters must be created before anything is counted on them. ReportPass returns
// nothing until its due time, then writes and resets the counters that have kills. A complete pass
// is followed by the next after 600,000, while one cut short by a limit resumes after 60,000.
// FinalReport writes one last bounded batch and removes the counters.
TEST(DropCountersTest, ReportWritesAndResetsTheCountersWithKills)
{
    cDropCounters counters;
    counters.Create(1001);
    counters.Create(1002);
    // Gets no kill, so the report has no entry for it.
    counters.Create(1003);
    counters.CountKill(1001);
    counters.CountKill(1001);
    counters.CountMoney(1001);
    counters.CountDropped(1001, 20001, 3);
    counters.CountHeldBack(1001, {{10002, 1}});
    counters.CountKill(1002); // kills without items: one empty entry
    counters.CountKill(4242); // no counter: nothing

    EXPECT_TRUE(counters.ReportPass(599999).empty());
    const std::vector<LogDropItemEntry> entries = counters.ReportPass(600000);
    // Two entries for 1001, one dropped and one held back item, and one for 1002. The first value
    // is the kills, the second the money drops; list 0 holds dropped items and list 1 those held
    // back.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].dropKey, 1001u);
    EXPECT_EQ(entries[0].value1, 2u);
    EXPECT_EQ(entries[0].value2, 1u);
    EXPECT_EQ(entries[0].itemIndex, 20001u);
    EXPECT_EQ(entries[0].itemCount, 3u);
    EXPECT_EQ(entries[0].list, 0);
    EXPECT_EQ(entries[1].itemIndex, 10002u);
    EXPECT_EQ(entries[1].list, 1);
    EXPECT_EQ(entries[2].dropKey, 1002u);
    EXPECT_EQ(entries[2].itemIndex, 0u);
    EXPECT_EQ(counters.GetNextReport(), 1200000u);
    EXPECT_EQ(counters.Find(1001)->mKills, 0u);
    EXPECT_EQ(counters.Find(1001)->mDropped.at(20001), 0u);

    counters.CountKill(1001); // the reported items stay at 0 and are not written again
    const std::vector<LogDropItemEntry> next = counters.ReportPass(1200000);
    ASSERT_EQ(next.size(), 1u);
    // The new kill is still told, in an entry without an item.
    EXPECT_EQ(next[0].itemIndex, 0u);
}

TEST(DropCountersTest, APassStopsAfterFourHundredEntriesAndResumes)
{
    cDropCounters counters;
    // Three monsters with 200 items each make 600 entries: the first pass takes monsters 1 and 2,
    // the second takes monster 3.
    for (std::uint32_t monster = 1; monster <= 3; ++monster)
    {
        counters.Create(monster);
        counters.CountKill(monster);
        for (std::uint32_t item = 1; item <= 200; ++item)
            counters.CountDropped(monster, item, 1);
    }
    EXPECT_EQ(counters.ReportPass(600000).size(), 400u);
    EXPECT_EQ(counters.GetNextReport(), 660000u);
    const std::vector<LogDropItemEntry> rest = counters.ReportPass(660000);
    ASSERT_EQ(rest.size(), 200u);
    EXPECT_EQ(rest.front().dropKey, 3u);
    EXPECT_EQ(counters.GetNextReport(), 1260000u);
}

TEST(DropCountersTest, OneLargeCounterStaysWithinTheScratchAndResumes)
{
    // The whole entries that fit in the scratch space; the ten items beyond it force the single
    // counter to be split between two passes.
    const std::size_t room = cDropCounters::SCRATCH_BYTES / sizeof(LogDropItemEntry);
    cDropCounters counters;
    counters.Create(1);
    counters.CountKill(1);
    for (std::uint32_t item = 1; item <= room + 10; ++item)
        counters.CountDropped(1, item, 1);
    const std::vector<LogDropItemEntry> first = counters.ReportPass(600000);
    EXPECT_EQ(first.size(), room);
    EXPECT_LE(first.size() * sizeof(LogDropItemEntry), cDropCounters::SCRATCH_BYTES);
    EXPECT_EQ(counters.GetNextReport(), 660000u);
    EXPECT_EQ(counters.Find(1)->mKills, 1u); // kept for the rest
    const std::vector<LogDropItemEntry> rest = counters.ReportPass(660000);
    ASSERT_EQ(rest.size(), 10u);
    // The second pass goes on with item room + 1, so the items already written are not repeated.
    // Only then are the kills reset.
    EXPECT_EQ(rest.back().itemIndex, room + 10);
    EXPECT_EQ(counters.Find(1)->mKills, 0u);
}

TEST(DropCountersTest, FinalReportIsBoundedAndFreesTheCounters)
{
    cDropCounters counters;
    counters.Create(1);
    counters.CountKill(1);
    // Five items more than the final report may hold. They are not written later, because the
    // counters are gone after the call, including the one without kills.
    for (std::uint32_t item = 1; item <= cDropCounters::FINAL_ENTRIES + 5; ++item)
        counters.CountDropped(1, item, 1);
    counters.Create(2);
    EXPECT_EQ(counters.FinalReport().size(), cDropCounters::FINAL_ENTRIES);
    EXPECT_EQ(counters.Find(1), nullptr);
    EXPECT_EQ(counters.Find(2), nullptr);
}
} // namespace
