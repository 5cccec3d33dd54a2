// The drop-limit table: rows, the delay window and its draw, and the files it refuses.
#include "GameSrv/skill/DropScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "GameSrv/core/pools/RandomTable.h"
#include "GameSrv/data/tests/TableFixture.h"
#include "common/tests/TestPaths.h"

namespace
{
using DropScriptTest = TableFixture;

// Writes drop-limit tables into the fixture's folder and loads them through DropScript. A row
// gives an item and a period, and the period times the next two factors gives the delay window,
// from which a delay is drawn during loading. Failures are told by the return value and the load
// error. A random table with a single known value makes the drawn delay predictable.
TEST_F(DropScriptTest, RowsAndTheirWindows)
{
    struct Case
    {
        std::string text;
        bool loads;
        std::size_t rows;
        const char* error; // the end of the load error
    } cases[] = {
        {"", true, 0, ""},
        {"-- comment only\n", true, 0, ""},
        {"10 60000 0.5 0.75 1.0 1.5\n11 1000 0 0 1 1\n", true, 2, ""},
        {"10 60000 0.5 0.75 1.0\n", false, 0, "record cut short by the end of the file"},
        {"10 60000 0.5 0.75 1 1\n10 1 0 0 1 1\n", false, 1, "drop limit of item 10 repeated"},
        {"12 2000000000 2.0 0 1 1\n", false, 0, "drop limit of item 12: the delay window does not fit 32 bits"},
        {"13 60000 1" + std::string(45, '0') + " 0 1 1\n", false, 0,
         "drop limit of item 13: the delay window does not fit 32 bits"}, // an infinite product
    };
    // Rows read before a failure stay in the map: the repeated item 10 fails the load but leaves
    // one row. For item 12, 2,000,000,000 * 2.0 = 4,000,000,000 exceeds the signed 32-bit maximum
    // of 2,147,483,647.
    for (const Case& c : cases)
    {
        Write("item_droplimit.txt", c.text);
        DropScript drops;
        EXPECT_EQ(drops.LoadItemDropLimit(), c.loads) << c.text;
        EXPECT_EQ(drops.GetDropLimitMap().size(), c.rows) << c.text;
        const std::string& error = drops.GetLoadError();
        // Just the end of the error is compared, since the text before it varies. Taking the
        // smaller length keeps the start position from wrapping when the error is shorter than
        // expected.
        EXPECT_EQ(error.substr(error.size() - std::min(error.size(), std::strlen(c.error))), c.error) << c.text;
    }
    Remove("item_droplimit.txt");
    // A missing file is an error, while an empty one loads with no rows.
    DropScript missing;
    EXPECT_FALSE(missing.LoadItemDropLimit());
    EXPECT_EQ(missing.GetLoadError(), "./Script/resource/item_droplimit.txt: cannot be opened");
}

TEST_F(DropScriptTest, DelayIsDrawnInsideTheWindowOrIsTheMaximum)
{
    // A million table of one value, 0.5: every draw is 500,000.
    const std::string path = (mRoot / "million").string();
    {
        // The inner block closes the stream, so the table is fully on disk before LoadMillion
        // opens it.
        std::ofstream table(path, std::ios::binary);
        const unsigned char header[RAND_TABLE_HEADER_SIZE] = {0x52, 0x54, 1, 0, 0, 0};
        const double value = 0.5;
        table.write(reinterpret_cast<const char*>(header), sizeof(header));
        table.write(reinterpret_cast<const char*>(&value), sizeof(value));
    }
    // Must be loaded before the drop limits, because the delays are drawn while the rows are read.
    cRandomTable random;
    ASSERT_TRUE(random.LoadMillion(path.c_str()));
    Write("item_droplimit.txt", "10 60000 0.5 0.75 1.0 1.5\n11 60000 0.5 0.25 2 3\n12 60000 0.5 0.5 1 1\n");
    DropScript drops;
    ASSERT_TRUE(drops.LoadItemDropLimit()) << drops.GetLoadError();
    EXPECT_EQ(DROPSCRIPT, &drops);
    const DropLimit* window = drops.GetDropLimit(10);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->mPeriod, 60000);
    EXPECT_EQ(window->mDelayMin, 30000);
    EXPECT_EQ(window->mDelayMax, 45000);
    // The window runs from 60000 * 0.5 = 30000 to 60000 * 0.75 = 45000. The draw is taken modulo
    // its width: 500000 % 15000 = 5000, a delay of 35000.
    EXPECT_EQ(window->mDelay, 30000 + 500000 % 15000);
    EXPECT_FLOAT_EQ(window->mNightFactor, 1.5f);
    const DropLimit* inverted = drops.GetDropLimit(11);
    ASSERT_NE(inverted, nullptr);
    EXPECT_EQ(inverted->mDelayMax, 15000);
    EXPECT_EQ(inverted->mDelay, 15000); // the maximum lies below the minimum
    // Both ends are 30000, so the width is 0 and the maximum is used without a modulo by zero.
    EXPECT_EQ(drops.GetDropLimit(12)->mDelay, 30000);
    EXPECT_EQ(drops.GetDropLimit(13), nullptr);

    DropScript second; // the first stays the registered one
    EXPECT_EQ(DROPSCRIPT, &drops);
    drops.Release();
    EXPECT_TRUE(drops.GetDropLimitMap().empty());
}
TEST_F(DropScriptTest, SampleContentDropLimitsLoad)
{
    std::filesystem::copy_file(std::filesystem::path(nyra::test::SourceDir()) / "data/Script/Resource/item_droplimit.txt",
                               mRoot / "Script" / "Resource" / "item_droplimit.txt");
    DropScript drops;
    ASSERT_TRUE(drops.LoadItemDropLimit()) << drops.GetLoadError();
    // These numbers follow the sample table, so a change to its rows has to be matched here.
    EXPECT_EQ(drops.GetDropLimitMap().size(), 2u);
    ASSERT_NE(drops.GetDropLimit(10002), nullptr);
    EXPECT_EQ(drops.GetDropLimit(10002)->mDelayMin, 1800000);
}
} // namespace
