/*
 * Writes small text tables into the fixture's temporary resource folder, loads them and checks
 * what the look-ups return. A test normally calls WriteAll for a loadable set, replaces the file
 * it is about with Write, then calls LoadAll and queries the table. One group of tests checks
 * refusals and their messages, another the job tree and how extended values pass down it. The two
 * belong together: rows of PlayerJobTree.txt decide which jobs are asked when a job has no
 * extended value of its own.
 */
#include "GameSrv/data/StatusTable.h"

#include <gtest/gtest.h>

#include "TableFixture.h"

namespace
{
class StatusTableTest : public TableFixture
{
protected:
    // A complete set of status files; a test overwrites the one it is about.
    void WriteAll()
    {
        // These defaults must load by themselves, because a refusal test counts on its own file
        // being the only broken one. DamageCalc.txt needs both 401 and 431 with values other than
        // 0.
        Write("statusbase.txt", "1000 10 8 6 5 4\n");
        Write("statusmultipl.txt", "1000 1.5 1 0.5 0.5 0.25\n");
        Write("statusextbase.txt", "7 1000 50\n");
        Write("statusextmultipl.txt", "0 0 2.0\n");
        Write("DamageCalc.txt", "401 10\n431 10\n");
        Write("PlayerJobTree.txt", "jobtree 2 { 1000 1100 }\n");
    }

    // Built with the fixture before the test body runs, so it is the first table of each test and
    // the one STATUSTABLE points to.
    cStatusTable mTable;
};

TEST_F(StatusTableTest, LoadsACompleteSet)
{
    WriteAll();
    ASSERT_TRUE(mTable.LoadAll()) << mTable.GetLoadError();
    ASSERT_NE(mTable.GetStatusBase(1000), nullptr);
    EXPECT_FLOAT_EQ(mTable.GetStatusBase(1000)->mValue[0], 10.0f);
    EXPECT_FLOAT_EQ(mTable.GetStatusMultipl(1000)->mValue[4], 0.25f);
    EXPECT_EQ(mTable.GetStatusBase(2000), nullptr);
    // Only job 1000 has a value for stat 7. Job 1100 gets 50 because the row "1000 1100" makes
    // 1000 its ancestor.
    EXPECT_FLOAT_EQ(mTable.GetStatusExtBase(7, 1100), 50.0f);
    EXPECT_FLOAT_EQ(mTable.GetDamageCalc(401), 10.0f);
    // 401 + 0x10000 has the same low 16 bits as 401, so a key cut to 16 bits would wrongly find 10
    // here.
    EXPECT_FLOAT_EQ(mTable.GetDamageCalc(401 + 0x10000), 0.0f);
    EXPECT_EQ(mTable.GetJobTreeCount(1100), 1u);
    EXPECT_EQ(STATUSTABLE, &mTable);
}

TEST_F(StatusTableTest, RefusesBrokenFiles)
{
    struct Case
    {
        const char* file;
        const char* text;
        const char* error;  // expected start of the failure text
    } cases[] = {
        {"statusbase.txt", "1000 1 2 3 4 5\n1000 1 2 3 4 5\n", "./Script/Resource/statusbase.txt:2: job 1000 repeated"},
        {"statusbase.txt", "1000 1 2 3 4", "./Script/Resource/statusbase.txt:1: record cut short"},
        {"statusmultipl.txt", "1 1 1 1 1 1 1 1 1 1 1 1", "./Script/Resource/statusmultipl.txt:1: job 1 repeated"},
        {"statusextbase.txt", "7 1000 1\n7 1000 2\n", "./Script/Resource/statusextbase.txt:2: stat 7 of job 1000"},
        {"statusextmultipl.txt", "3 6 1.0\n", "./Script/Resource/statusextmultipl.txt:1: index 6 of key 3"},
        {"statusextmultipl.txt", "3 -1 1.0\n", "./Script/Resource/statusextmultipl.txt:1: index -1 of key 3"},
        {"DamageCalc.txt", "431 10\n", "./Script/Resource/DamageCalc.txt:1: constant 401 is missing"},
        {"DamageCalc.txt", "401 10\n431 0\n", "./Script/Resource/DamageCalc.txt:2: constant 431 is missing or 0"},
        {"DamageCalc.txt", "401 1\n431 1\n401 2\n", "./Script/Resource/DamageCalc.txt:3: constant 401 repeated"},
        {"PlayerJobTree.txt", "jobtree 2 1 2 }", "./Script/Resource/PlayerJobTree.txt:1: \"{\" expected"},
        {"PlayerJobTree.txt", "jobtree 0 { }", "./Script/Resource/PlayerJobTree.txt:1: jobtree row length 0"},
        {"PlayerJobTree.txt", "jobtree 2 {\n 1 2\n x }", "./Script/Resource/PlayerJobTree.txt:3: unexpected \"x\""},
        {"PlayerJobTree.txt", "jobs 2 { 1 2 }", "./Script/Resource/PlayerJobTree.txt:1: unexpected \"jobs\""},
        {"PlayerJobTree.txt", "jobinfo { 1 2 3 4 x }", "./Script/Resource/PlayerJobTree.txt:1: unexpected \"x\" in jobinfo"},
    };
    for (const Case& c : cases)
    {
        // Restores the files that the previous case replaced; otherwise its broken file could fail
        // the load first and give the wrong message.
        WriteAll();
        Write(c.file, c.text);
        cStatusTable table;
        EXPECT_FALSE(table.LoadAll()) << c.file << ": " << c.text;
        // rfind with position 0 matches only at the start of the text, so a case may leave out the
        // end of the message.
        EXPECT_EQ(table.GetLoadError().rfind(c.error, 0), 0u) << table.GetLoadError();
    }
    WriteAll();
    Remove("statusextbase.txt");
    cStatusTable table;
    EXPECT_FALSE(table.LoadAll());
    // A file that cannot be opened has no line to report, so the message goes straight from the
    // path to the reason.
    EXPECT_EQ(table.GetLoadError(), "./Script/Resource/statusextbase.txt: cannot be opened");
}

TEST_F(StatusTableTest, StatusBaseKeepsTheLowByteAndExtMultiplReplaces)
{
    WriteAll();
    // Base values are cut to 8 bits: 300 - 256 = 44, and 256 becomes 0. 255 is the largest that
    // survives.
    Write("statusbase.txt", "1000 300 0 255 256 1\n");
    // Key 3, index 0 appears twice on purpose. Here the later row replaces the earlier one, 0.75
    // over 0.5, while a repeat in statusbase.txt or statusextbase.txt fails the load.
    Write("statusextmultipl.txt", "3 5 1.5\n3 0 0.5\n3 0 0.75\n");
    ASSERT_TRUE(mTable.LoadAll()) << mTable.GetLoadError();
    EXPECT_FLOAT_EQ(mTable.GetStatusBase(1000)->mValue[0], 44.0f);
    EXPECT_FLOAT_EQ(mTable.GetStatusBase(1000)->mValue[3], 0.0f);
    EXPECT_FLOAT_EQ(mTable.GetStatusExtMultipl(3, 5), 1.5f);
    EXPECT_FLOAT_EQ(mTable.GetStatusExtMultipl(3, 0), 0.75f);
    // An index without a row, an index outside 0 to 5 and an unknown key all read as 0, so callers
    // cannot tell them from a stored 0.
    EXPECT_FLOAT_EQ(mTable.GetStatusExtMultipl(3, 1), 0.0f);
    EXPECT_FLOAT_EQ(mTable.GetStatusExtMultipl(3, 6), 0.0f);
    EXPECT_FLOAT_EQ(mTable.GetStatusExtMultipl(3, -1), 0.0f);
    EXPECT_FLOAT_EQ(mTable.GetStatusExtMultipl(4, 0), 0.0f);
}

TEST_F(StatusTableTest, JobTreeFirstRowWinsAndJobInfoIsDropped)
{
    WriteAll();
    // Each job in a row gets the jobs to its left as ancestors, unless an earlier row already gave
    // it some. Row "1 11 113" therefore adds only 113, and the later "5 11" changes nothing for
    // 11.
    Write("PlayerJobTree.txt", "-- jobs\njobinfo { 1 2 3 4\n 5 6 7 8 }\n"
                               "jobtree 3 {\n 1 11 111\n 1 12 112\n 1 11 113\n}\n"
                               "jobtree 2 { 5 11 }");
    ASSERT_TRUE(mTable.LoadAll()) << mTable.GetLoadError();
    EXPECT_EQ(*mTable.GetJobTree(111), (std::vector<uint32_t>{1, 11}));
    EXPECT_EQ(*mTable.GetJobTree(113), (std::vector<uint32_t>{1, 11}));
    EXPECT_EQ(*mTable.GetJobTree(11), (std::vector<uint32_t>{1}));  // not 5: the first row wins
    EXPECT_EQ(*mTable.GetJobTree(112), (std::vector<uint32_t>{1, 12}));
    // Job 1 only ever stands first in its row, so it has no ancestors and gets no entry: a null
    // list and a count of 0.
    EXPECT_EQ(mTable.GetJobTree(1), nullptr);
    EXPECT_EQ(mTable.GetJobTreeCount(1), 0u);
    EXPECT_EQ(mTable.GetJobTreeCount(111), 2u);
    // 2 occurs among the jobinfo numbers but in no jobtree row, so finding it would mean that
    // jobinfo leaks into the tree.
    EXPECT_EQ(mTable.GetJobTree(2), nullptr);
}

TEST_F(StatusTableTest, ExtendedValuesAreInheritedThroughTheTree)
{
    WriteAll();
    Write("PlayerJobTree.txt", "jobtree 3 { 1 11 111 }");
    // For job 111 the search goes to 11, then to 1. Stat 96 finds 0.25 and 0.5 there, both too
    // small to count as set, and ends at 0; stat 98 skips the 0.5 of job 11 and takes 30 from job
    // 1.
    Write("statusextbase.txt", "99 1 40\n"
                               "98 1 30\n98 11 0.5\n"
                               "97 1 0.9995\n"
                               "96 1 0.5\n96 11 0.25\n"
                               "95 111 7\n");
    ASSERT_TRUE(mTable.LoadAll()) << mTable.GetLoadError();
    struct Case
    {
        uint32_t stat;
        uint32_t job;
        float value;
    } cases[] = {
        {99, 111, 40.0f},     // through job 11, which has no value of its own
        {98, 111, 30.0f},     // the parent's 0.5 counts as unset
        {98, 11, 0.5f},       // a job's own value is taken as it is
        {97, 111, 0.9995f},   // 0.9995 counts as set
        {96, 111, 0.0f},      // no ancestor with a set value
        {95, 11, 0.0f},       // descendants are not asked
        {94, 111, 0.0f},      // unknown stat
        {99, 5, 0.0f},        // job without a tree
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(mTable.GetStatusExtBase(c.stat, c.job), c.value) << c.stat << " " << c.job;
    EXPECT_FLOAT_EQ(mTable.FindInheritedExtBase(99, 111), 40.0f);
}

TEST_F(StatusTableTest, KeywordFileOfCommentsIsAnEmptyTree)
{
    // A file without a single keyword is valid and gives an empty tree, unlike one with an unknown
    // word, which is refused.
    for (const char* text : {"-- no jobs yet\n// none\n", ""})
    {
        WriteAll();
        Write("PlayerJobTree.txt", text);
        cStatusTable table;
        EXPECT_TRUE(table.LoadAll()) << table.GetLoadError();
        EXPECT_TRUE(table.GetJobTreeMap().empty());
    }
}

TEST_F(StatusTableTest, ContradictingRowsDoNotLoop)
{
    WriteAll();
    // The first row makes 1 the ancestor of 2, the second makes 2 the ancestor of 1. Stat 5 has a
    // value only for job 7, so neither job can answer and the search must still end, with 0.
    Write("PlayerJobTree.txt", "jobtree 2 { 1 2\n 2 1 }");
    Write("statusextbase.txt", "5 7 1\n");
    ASSERT_TRUE(mTable.LoadAll()) << mTable.GetLoadError();
    EXPECT_EQ(*mTable.GetJobTree(1), (std::vector<uint32_t>{2}));
    EXPECT_FLOAT_EQ(mTable.GetStatusExtBase(5, 1), 0.0f);
    EXPECT_FLOAT_EQ(mTable.FindInheritedExtBase(5, 2), 0.0f);
}

TEST_F(StatusTableTest, OnlyTheFirstTableIsGlobal)
{
    // Created while mTable is alive, so it must leave the global pointer alone.
    cStatusTable second;
    EXPECT_EQ(STATUSTABLE, &mTable);
}
} // namespace
