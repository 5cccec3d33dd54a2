// The bound on repeated log lines: per format, the first lines of a period pass, the rest are counted and summed up
// in one line once the period has ended.
#include "GameSrv/services/RepeatedLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(RepeatedLines, EachFormatWritesItsBoundAPeriodAndTheRestInOneLine)
{
    cRepeatedLines lines;
    static const char kFlood[] = "flood %d";
    static const char kOther[] = "other %d";
    std::vector<std::string> written;
    const auto write = [&](const std::string& line) { written.push_back(line); };

    int allowed = 0;
    for (std::uint32_t i = 0; i < cRepeatedLines::LINES_PER_PERIOD + 5; ++i)
        allowed += lines.Allow(kFlood, 1000 + i) ? 1 : 0;
    EXPECT_EQ(allowed, static_cast<int>(cRepeatedLines::LINES_PER_PERIOD));
    EXPECT_TRUE(lines.Allow(kOther, 1000)); // another format has its own bound

    lines.Summarise(1000 + cRepeatedLines::PERIOD_MS - 1, write);
    EXPECT_TRUE(written.empty()); // the period still lasts
    lines.Summarise(1000 + cRepeatedLines::PERIOD_MS, write);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], "WARNING - 5 more lines like \"flood %d\" within 10 s, not written one by one.");
    lines.Summarise(1000 + 2 * cRepeatedLines::PERIOD_MS, write);
    EXPECT_EQ(written.size(), 1u); // taken once
    EXPECT_TRUE(lines.Allow(kFlood, 1000 + cRepeatedLines::PERIOD_MS)); // a new period
}

// Each reader of the lines (a log sink, as each test sets its own) gets the bound afresh: a flood another reader
// saw does not hide the first lines from this one.
TEST(RepeatedLines, ANewReaderStartsTheCountsAfresh)
{
    cRepeatedLines lines;
    const char* kFlood = "flood %d";
    for (std::uint32_t i = 0; i < cRepeatedLines::LINES_PER_PERIOD; ++i)
        EXPECT_TRUE(lines.Allow(kFlood, 1000, 1));
    EXPECT_FALSE(lines.Allow(kFlood, 1000, 1));
    EXPECT_TRUE(lines.Allow(kFlood, 1000, 2));
}
