// The item block files as the table upload reads them: the sample content, the keyword rules and the broken
// blocks that fail a whole file.
#include "GameSrv/db/ItemBlockFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include "common/tests/TestPaths.h"

namespace
{
// Feeds text to the three block readers and checks both the blocks they store and the reason they
// give for a refusal. The first test reads the sample files in the data folder; the others write
// one small text at a time into a file named after the process and the running test, so that runs
// side by side do not share it. Every write replaces the whole file, and TearDown removes it. The
// block list and the reason are reused from one read to the next within a test.
class BlockFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPath = (std::filesystem::temp_directory_path() /
                 ("blocks_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt"))
                    .string();
    }
    void TearDown() override { std::filesystem::remove(mPath); }
    const char* Write(const std::string& text)
    {
        // The unnamed stream closes at the end of this statement, so the text is on disk before a
        // reader opens the path. Binary mode keeps the line ends as the test wrote them.
        std::ofstream(mPath, std::ios::binary) << text;
        return mPath.c_str();
    }
    std::string mPath;
    std::string mReason;
};

// Twelve fields, the least an entry line may hold; the twelfth, 0.5, comes back as values[9].
const std::string ENTRY = "1\t10\t2.0\t0\t0\t0\t0\t0\t0\t0\t0\t0.5\n";
const std::string RATES = "0.9\t0.8\t0.7\t0.6\t0.5\t0.4\t0.3\t1\t-0.5\t0.0000005\t9\n";
} // namespace

TEST(ItemBlockFiles, TheSampleContentReads)
{
    const std::string resource = std::string(nyra::test::SourceDir()) + "/data/";
    std::vector<EnhancedBlock> enhanced;
    std::vector<EnhancedRateBlock> rates;
    std::vector<ChangeBlock> changes;
    std::string reason;
    ASSERT_TRUE(ReadEnhancedFile((resource + ITEM_ENHANCED_FILE).c_str(), enhanced, reason)) << reason;
    ASSERT_TRUE(ReadEnhancedRateFile((resource + ITEM_ENHANCED_RATE_FILE).c_str(), rates, reason)) << reason;
    ASSERT_TRUE(ReadChangeFile((resource + ITEM_CHANGE_FILE).c_str(), changes, reason)) << reason;
    // The checks below index the first block of each list, so an empty list has to end the test
    // here.
    ASSERT_FALSE(enhanced.empty() || rates.empty() || changes.empty());
    EXPECT_EQ(enhanced[0].key, 1);
    EXPECT_EQ(enhanced[0].count, 3);
    EXPECT_EQ(rates[0].grades[1].grade, 2);
    EXPECT_EQ(rates[0].grades[0].success[0], 900000);
    EXPECT_EQ(changes[0].count, 2);
    EXPECT_EQ(changes[0].items[1], 30002);
    EXPECT_EQ(changes[0].changeRates[1], 500000);
}

TEST_F(BlockFileTest, EnhancedBlocksEndOnlyAtAnEndFollowedByATab)
{
    std::vector<EnhancedBlock> blocks;
    // The second block goes from its index line straight to END and reads as a block without
    // entries; the upper-case keyword ends it just as the lower-case one does.
    EXPECT_TRUE(ReadEnhancedFile(Write("// values\n\tpassed over\nindex\t7\n" + ENTRY + "end\t\nindex\t8\nEND\t\n"),
                                 blocks, mReason))
        << mReason;
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].count, 1);
    EXPECT_FLOAT_EQ(blocks[0].entries[0].values[9], 0.5f);
    EXPECT_EQ(blocks[1].count, 0);
    // Without its tab, "end" is taken for an entry line and is too short for one. A comment line
    // is passed over between blocks but counts as an entry inside one, and the last text gives six
    // entries where five fit.
    const std::vector<std::pair<std::string, std::string>> broken = {
        {"index\t7\n" + ENTRY + "end\n", ":3: an entry line holds fewer than twelve values"},
        {"index\t7\n// inside\n" + ENTRY + "end\t\n", ":2: an entry line"},
        {"index\t7\n" + ENTRY, ":2: the file ends inside a block"},
        {"value\t7\nend\t\n", ":1: no \"index\" line"},
        {"index\t7\n" + ENTRY + ENTRY + ENTRY + ENTRY + ENTRY + ENTRY + "end\t\n", "more than five entries"},
    };
    for (const auto& [text, reason] : broken)
    {
        EXPECT_FALSE(ReadEnhancedFile(Write(text), blocks, mReason)) << text;
        EXPECT_NE(mReason.find(reason), std::string::npos) << mReason;
    }
}

TEST_F(BlockFileTest, RatesAreMillionthsTruncatedTowardZero)
{
    std::vector<EnhancedRateBlock> blocks;
    ASSERT_TRUE(ReadEnhancedRateFile(Write("index\t3\n1\n" + RATES + RATES + RATES + "2\tx\n" + RATES + RATES + RATES +
                                           "end\t\n"),
                                     blocks, mReason))
        << mReason;
    ASSERT_EQ(blocks.size(), 1u);
    // The product is cut, not rounded: 0.0000005 is half a millionth and gives 0, while -0.5 gives
    // -500000. The eleventh field of the line is not among the ten compared.
    const std::int32_t expected[10] = {900000, 800000, 700000, 600000, 500000, 400000, 300000, 1000000, -500000, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(blocks[0].grades[1].destruct[i], expected[i]) << i;
    // After the second grade the reader wants the end line; a new index line in its place fails
    // the file.
    EXPECT_FALSE(ReadEnhancedRateFile(Write("index\t3\n1\n" + RATES + RATES + RATES + "2\n" + RATES + RATES + RATES +
                                            "index\t4\n"),
                                      blocks, mReason));
    EXPECT_NE(mReason.find("no \"end\" line"), std::string::npos) << mReason;
    EXPECT_FALSE(ReadEnhancedRateFile(Write("index\t3\n1\n0.5\t0.5\n"), blocks, mReason));
}

TEST_F(BlockFileTest, ChangeListsFollowTheItemLine)
{
    std::vector<ChangeBlock> blocks;
    ASSERT_TRUE(ReadChangeFile(Write("index\t5\nmoney\t100\t7\nrate\t30\nitem\t11\t12\t\ncount\t1\t2\t3\t4\n"
                                     "enhanced\t9\nchangerate\t5\t6\n"),
                               blocks, mReason))
        << mReason;
    ASSERT_EQ(blocks.size(), 1u);
    const ChangeBlock& block = blocks[0];
    EXPECT_EQ(block.money2, 7);
    EXPECT_EQ(block.count, 3); // the tab after the last id gives one more item, id 0
    EXPECT_EQ(block.items[2], 0);
    EXPECT_EQ(block.counts[2], 3);
    EXPECT_EQ(block.counts[3], 0); // values beyond the items are ignored
    // The enhanced line gives one value for three items, and the items left over read as 0.
    EXPECT_EQ(block.enhanced[1], 0);
    EXPECT_EQ(block.changeRates[1], 6);
    EXPECT_FALSE(ReadChangeFile(Write("index\t5\nmoney\t100\nrate\t30\n"), blocks, mReason));
    EXPECT_NE(mReason.find("a value is missing after \"money\""), std::string::npos) << mReason;
    EXPECT_FALSE(ReadChangeFile(Write("index\t5\nmoney\t1\t2\nprice\t30\n"), blocks, mReason));
    EXPECT_NE(mReason.find(":3: no \"rate\" line"), std::string::npos) << mReason;
}
