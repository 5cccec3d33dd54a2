/*
 * Checks how a random table loads its two files and hands out their numbers in sequence. A draw
 * returns the value at a cursor, either the table's shared one or one the caller owns, and moves
 * it on, wrapping to 0 after the last value. Refused files and draws from an unloaded table show
 * up as false and 0.0. The last two tests change the process's working directory, where Load looks
 * for its files, and put it back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "GameSrv/data/RandomTable.h"
#include "GameSrv/core/tests/RandomTableFile.h"
#include "GameSrv/data/RandomTable.h"
#include "common/tests/TestPaths.h"

TEST(RandomTable, SharedCursorDrawsAndWraps)
{
    cTempFolder folder;
    cRandomTable table;
    ASSERT_TRUE(table.LoadMillion(WriteRandomTable(folder, "m", 'R', 'T', 3, {0.1, 0.2, 0.3}).c_str()));
    EXPECT_EQ(RANDOMTABLE, &table);
    // The starting position is only known to be in range, so the cursor is set before exact values
    // are checked.
    EXPECT_LT(table.GetSharedCursor(), 3u);
    table.SetSharedCursor(2);
    EXPECT_EQ(table.Next(), 0.3);
    EXPECT_EQ(table.GetSharedCursor(), 0u);
    EXPECT_EQ(table.Next(), 0.1);
    table.SetSharedCursor(3); // at the count: 0.0 and left there
    EXPECT_EQ(table.Next(), 0.0);
    EXPECT_EQ(table.GetSharedCursor(), 3u);
}

TEST(RandomTable, CallerCursorIsReducedModuloTheCountFirst)
{
    cTempFolder folder;
    cRandomTable table;
    ASSERT_TRUE(table.LoadHundred(WriteRandomTable(folder, "h", 'R', 'T', 5, {0.0, 0.1, 0.2, 0.3, 0.4}).c_str()));
    // 7 % 5 = 2, so the draw gives the value at index 2 and leaves the cursor at 3.
    std::uint32_t cursor = 7;
    EXPECT_EQ(table.NextHundred(cursor), 0.2);
    EXPECT_EQ(cursor, 3u);
    cursor = 4;
    EXPECT_EQ(table.NextHundred(cursor), 0.4);
    EXPECT_EQ(cursor, 0u);
    EXPECT_LT(table.HundredIndex(), 5u);
    // The million table is not loaded: draws give 0.0 and positions 0.
    std::uint32_t other = 3;
    EXPECT_EQ(table.NextMillion(other), 0.0);
    EXPECT_EQ(table.Next(), 0.0);
    EXPECT_EQ(table.MillionIndex(), 0u);
}

TEST(RandomTable, RefusedFilesLeaveTheTableUnloaded)
{
    cTempFolder folder;
    struct Case
    {
        const char* what;
        unsigned char magic0, magic1;
        // Written to the header as is, whatever the number of values. 0x20000001 * 8 bytes wraps
        // to 8 in 32 bits, which the file's 16 bytes of values would satisfy.
        std::uint32_t count;
        std::vector<double> values;
    } cases[] = {
        {"big-endian magic", 'T', 'R', 2, {0.1, 0.2}},
        {"count 0", 'R', 'T', 0, {0.1}},
        {"count beyond the file", 'R', 'T', 3, {0.1, 0.2}},
        {"count that would overflow 32-bit sizes", 'R', 'T', 0x20000001, {0.1, 0.2}},
    };
    for (const Case& c : cases)
    {
        cRandomTable table;
        std::string path = WriteRandomTable(folder, "bad", c.magic0, c.magic1, c.count, c.values);
        EXPECT_FALSE(table.LoadMillion(path.c_str())) << c.what;
        EXPECT_EQ(table.GetMillionCount(), 0u) << c.what;
        EXPECT_EQ(table.Next(), 0.0) << c.what;
    }
    cRandomTable table;
    EXPECT_FALSE(table.LoadMillion((folder.Path() / "missing").c_str()));
    // A short header.
    std::string path = (folder.Path() / "short").string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // Two bytes only: the magic is right, but the four count bytes are missing.
    std::fputs("RT", file);
    std::fclose(file);
    EXPECT_FALSE(table.LoadMillion(path.c_str()));
}

TEST(RandomTable, LoadNeedsBothFilesOfTheWorkingDirectory)
{
    cTempFolder folder;
    std::filesystem::path previous = std::filesystem::current_path();
    // fopen creates no directories, so they must exist before the tables are written.
    std::filesystem::create_directories(folder.Path() / "Script" / "Resource");
    std::filesystem::current_path(folder.Path());
    WriteRandomTable(folder, "Script/Resource/rand_million.", 'R', 'T', 2, {0.5, 0.6});
    cRandomTable table;
    EXPECT_FALSE(table.Load()); // no hundred table
    // A failed Load can still leave the million table filled.
    EXPECT_EQ(table.GetMillionCount(), 2u);
    WriteRandomTable(folder, "Script/Resource/rand_hundred.", 'R', 'T', 1, {0.7});
    EXPECT_TRUE(table.Load());
    std::filesystem::current_path(previous);
}

TEST(RandomTable, SampleContentTablesLoad)
{
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
    cRandomTable table;
    bool loaded = table.Load();
    // Restored before the assertion, which leaves the test when it fails.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(loaded) << "run the randtables target";
    EXPECT_EQ(table.GetMillionCount(), 1000000u);
    EXPECT_EQ(table.GetHundredCount(), 100u);
}
