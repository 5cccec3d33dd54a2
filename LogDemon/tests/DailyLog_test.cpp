/*
 * Checks that the daily log's file names follow from a calendar day, and that lines appended by
 * several threads to one file each stay whole.
 */
#include "LogDemon/DailyLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

TEST(DailyLog, FileNames)
{
    // A tm counts years from 1900 and months from 0, so 126, 0 and 5 stand for 5 January 2026.
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 0;
    day.tm_mday = 5;
    EXPECT_EQ(cDailyLog::WarningFileName("LogDemon", day), "LogDemon_2026_01_05.log");
    EXPECT_EQ(cDailyLog::FailureFileName(day), "L20260105.log");
}

TEST(DailyLog, LinesFromManyThreadsNeverInterleave)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("logdemon_lines_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // AppendLine adds to what is there, so a file left by an earlier run would raise the count
    // below.
    std::filesystem::remove(path);
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            // Long lines: several pages each, so a split write would show.
            const std::string line = std::to_string(t) + ":" + std::string(9000, char('a' + t)) + "\n";
            for (int i = 0; i < kLines; ++i)
                ASSERT_TRUE(cDailyLog::AppendLine(path.string(), line));
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::ifstream in(path);
    std::string line;
    int count = 0;
    while (std::getline(in, line))
    {
        ++count;
        const auto colon = line.find(':');
        ASSERT_NE(colon, std::string::npos);
        const int t = std::stoi(line.substr(0, colon));
        // The number before the colon names the letter that must fill the line, so bytes mixed in
        // from another thread show up here.
        EXPECT_EQ(line.substr(colon + 1), std::string(9000, char('a' + t)));
    }
    EXPECT_EQ(count, kThreads * kLines);
    std::filesystem::remove(path);
}
