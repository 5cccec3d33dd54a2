// The item row files as the table upload reads them: the line rules, the fields, the conversions and the column
// maps of the sample content's ten files.
#include "GameSrv/db/ItemRowFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include "common/tests/TestPaths.h"

namespace
{
// Writes small row files and checks how a RowFileFormat turns their lines into values: which lines
// count, how fields are split and how each column kind converts its text. A test writes the text
// first and then hands ReadRowFile a format that names the same temporary file. The last test
// takes the ten real formats instead and compares their column maps with the placeholders of their
// calls.
class RowFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPath = std::filesystem::temp_directory_path() /
                ("rows_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    }
    void TearDown() override { std::filesystem::remove(mPath); }

    RowFileFormat Format(std::vector<RowColumn> columns)
    {
        // The text of the path is kept in a member because the format receives a character pointer
        // to it; a local string would be gone once this returns.
        return {mPathText.assign(mPath.string()).c_str(), "TB_TEST_ROWS", "{call X}", std::move(columns)};
    }
    void Write(const std::string& text) { std::ofstream(mPath, std::ios::binary) << text; }

    std::filesystem::path mPath;
    std::string mPathText;
};
using K = eRowColumn;
} // namespace

TEST(RowFields, TabRunsAreOneSeparatorAndTheLineEndStaysWithTheLastField)
{
    // Since a run of tabs separates only once, an empty column cannot be written: the fields after
    // it move one place to the left.
    EXPECT_EQ(SplitRowFields("\t\t1\t\t2 x\t3\n"), (std::vector<std::string>{"1", "2 x", "3\n"}));
    EXPECT_EQ(SplitRowFields("\n"), (std::vector<std::string>{"\n"}));
}

TEST_F(RowFileTest, CommentsAndBlankLinesArePassedOverAndValuesKeepTheirWidth)
{
    Write("// heading\r\n\r\n\n300\t70000\t12abc\tword\t2.5\tXY\tlong name\r\n");
    std::vector<RowValues> rows;
    std::string reason;
    ASSERT_TRUE(ReadRowFile(Format({{K::I8, 1}, {K::I16, 2}, {K::I32, 3}, {K::I32, 4}, {K::F32, 5}, {K::CHAR, 6},
                                    {K::NAME, 7}}),
                            rows, reason))
        << reason;
    ASSERT_EQ(rows.size(), 1u);
    // An integer keeps the low bits of its column's width: 300 - 256 = 44 here, and 70000 - 65536
    // = 4464 for the 16-bit column below.
    EXPECT_EQ(rows[0][0].integer, 44);
    EXPECT_EQ(rows[0][1].integer, 4464);
    // Digits count up to the first other character, so 12abc gives 12 and a word without digits
    // gives 0.
    EXPECT_EQ(rows[0][2].integer, 12);
    EXPECT_EQ(rows[0][3].integer, 0);
    EXPECT_FLOAT_EQ(rows[0][4].real, 2.5f);
    EXPECT_EQ(rows[0][5].text, "X");
    // The carriage return goes, but the line feed stays with the last field.
    EXPECT_EQ(rows[0][6].text, "long name\n");
}

TEST_F(RowFileTest, AShortRowFailsTheWholeFileAndAMissingFileFails)
{
    // An ignored column still uses up a field. In the second line the double tab is one separator,
    // which leaves 4 and 6 for three columns.
    const RowFileFormat format = Format({{K::I32, 1}, {K::IGNORED, 0}, {K::I32, 2}});
    std::vector<RowValues> rows;
    std::string reason;
    Write("1\tx\t3\n4\t\t6\n");
    EXPECT_FALSE(ReadRowFile(format, rows, reason));
    EXPECT_NE(reason.find(":2: 2 of 3 columns"), std::string::npos) << reason;
    std::filesystem::remove(mPath);
    EXPECT_FALSE(ReadRowFile(format, rows, reason));
}

TEST_F(RowFileTest, ALineLongerThanARead)
{
    // The first read takes ROW_LINE_LIMIT characters at most, and what remains still has a first
    // field, so both pieces satisfy the one-column format.
    Write(std::string(ROW_LINE_LIMIT, '7') + "\t8\n");
    std::vector<RowValues> rows;
    std::string reason;
    ASSERT_TRUE(ReadRowFile(Format({{K::I32, 1}}), rows, reason)) << reason;
    EXPECT_EQ(rows.size(), 2u); // the rest of the line is a row of its own
}

TEST(ItemRowFormats, TheSampleContentReadsWithEveryColumnMap)
{
    // The formats name their files without a folder, so the working directory moves to the data
    // folder for the reads and goes back at the end. The setting belongs to the whole process.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
    const std::vector<std::pair<const RowFileFormat*, std::size_t>> formats = {
        {&ItemDefineFormat(), 41},   {&ItemAbilityFormat(), 29},     {&ItemLimitFormat(), 11},
        {&ItemCardFormat(), 7},      {&ItemCardSlotFormat(), 6},     {&ItemTarotFormat(), 10},
        {&ItemTarotResultFormat(), 6}, {&ItemSpreadFormat(), 8},     {&ItemDisjointFormat(), 14},
        {&DefaultItemsFormat(), 4}};
    for (const auto& [format, columns] : formats)
    {
        EXPECT_EQ(format->columns.size(), columns) << format->file;
        std::vector<RowValues> rows;
        std::string reason;
        EXPECT_TRUE(ReadRowFile(*format, rows, reason)) << reason;
        EXPECT_FALSE(rows.empty()) << format->file;
        // Every parameter but the result is filled once.
        const std::string call = format->call;
        // One placeholder belongs to the result, so a call with four takes rows of three values.
        const auto placeholders = static_cast<std::size_t>(std::count(call.begin(), call.end(), '?'));
        for (const RowValues& row : rows)
            EXPECT_EQ(row.size() + 1, placeholders) << format->file;
    }
    std::vector<RowValues> define;
    std::string reason;
    ASSERT_TRUE(ReadRowFile(ItemDefineFormat(), define, reason));
    EXPECT_EQ(define[0][0].integer, 10001);
    EXPECT_EQ(define[0][1].text, "Wooden Sword");
    std::filesystem::current_path(previous);
}
