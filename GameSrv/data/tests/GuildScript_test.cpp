#include "GameSrv/data/GuildScript.h"

#include <gtest/gtest.h>

#include "TableFixture.h"

namespace
{
class GuildScriptTest : public TableFixture
{
protected:
    void WriteAll()
    {
        Write("guildmanage.txt", "1\t100\t0\t10\t2\t0\n2\t200\t0\t20\t2\t0\n3\t300\t0\t30\t2\t0\n");
        Write("guildskill_info.txt", "2\t50\t3\t1\t1\t10\t0\t7\t100\t0\n"
                                     "2\t50\t3\t2\t2\t20\t0\t7\t200\t0\n"
                                     "2\t50\t3\t3\t3\t30\t0\t7\t300\t0\n");
        Write("Path_GuildSkillTree.txt", "GuildskillTree\n{\n skillpos 50 1 2\n skillpos 51 2 2\n}\n");
    }

    std::string Tree(unsigned entries)
    {
        std::string text = "GuildskillTree {\n";
        for (unsigned i = 0; i < entries; ++i)
            text += " skillpos " + std::to_string(i) + " 0 0\n";
        return text + "}\n";
    }

    cGuildScript mTable;
};

TEST_F(GuildScriptTest, LevelsStepsAndSkills)
{
    WriteAll();
    ASSERT_TRUE(mTable.Load()) << mTable.GetLoadError();
    const auto& steps = mTable.GetLevelSteps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0]->mPointSum, 100u);
    EXPECT_EQ(steps[1]->mPointSum, 300u);
    EXPECT_EQ(steps[2]->mLevel, 3);
    EXPECT_EQ(steps[2]->mPointSum, 600u);
    EXPECT_EQ(mTable.GetHighestLevel(), 3);
    EXPECT_FLOAT_EQ(mTable.GetGuildManage(2)->mDivisor, 20.0f);
    EXPECT_EQ(mTable.GetGuildManage(4), nullptr);
    EXPECT_EQ(mTable.GetGuildSkillLevelCount(50), 3);
    EXPECT_EQ(mTable.GetGuildSkillLevelCount(99), 0);
    EXPECT_EQ(mTable.GetGuildSkillValue(50), 3);
    ASSERT_NE(mTable.GetGuildSkillInfo(50, 2), nullptr);
    EXPECT_EQ(mTable.GetGuildSkillInfo(50, 2)->mValue9, 200u);
    EXPECT_EQ(mTable.GetGuildSkillInfo(50, 4), nullptr);
    EXPECT_EQ(mTable.GetSpecialSkillCount(), 1);
    ASSERT_NE(mTable.GetSkillTree(), nullptr);
    EXPECT_EQ(mTable.GetSkillTree()->mCount, 2u);
    EXPECT_EQ(mTable.GetSkillTree()->mEntries[1].mValues[0], 51);
    EXPECT_EQ(GUILDSCRIPT, &mTable);
}

TEST_F(GuildScriptTest, RefusedTables)
{
    struct Case
    {
        const char* file;
        std::string text;
        bool loads;
    } cases[] = {
        {"guildmanage.txt", "1\t100\t0\t0\t2\t0\n", false},  // divisor 0
        {"guildmanage.txt", "1\t0\t0\t10\t2\t0\n", false},   // points 0
        {"guildmanage.txt", "256\t1\t0\t10\t2\t0\n", false}, // level 0 after the cut
        {"guildmanage.txt", "1\t1\t0\t1\t1\t0\n1\t1\t0\t1\t1\t0\n", false},
        {"guildmanage.txt", "1\t1\t0\t1\t1", false},
        {"guildmanage.txt", "", true},
        {"guildskill_info.txt", "1\t60\t7\t1\t0\t0\t0\t0\t0\t0\n", false},  // highest level 7
        {"guildskill_info.txt", "1\t60\t6\t1\t0\t0\t0\t0\t0\t0\n", true},
        {"guildskill_info.txt", "1\t60\t6\t1\t0\t0\t0\t0\t0\t0\n1\t60\t6\t1\t0\t0\t0\t0\t0\t0\n", false},
        {"Path_GuildSkillTree.txt", Tree(49), true},
        {"Path_GuildSkillTree.txt", Tree(50), false},
        {"Path_GuildSkillTree.txt", "GuildskillTree { }\n", true},
    };
    for (const Case& c : cases)
    {
        WriteAll();
        Write(c.file, c.text);
        cGuildScript table;
        EXPECT_EQ(table.Load(), c.loads) << c.file << ": " << c.text << table.GetLoadError();
    }
    WriteAll();
    Write("Path_GuildSkillTree.txt", "GuildskillTree { }\n");
    ASSERT_TRUE(mTable.Load());
    EXPECT_EQ(mTable.GetSkillTree(), nullptr);
}

TEST_F(GuildScriptTest, SpecialSkillsStopAtFive)
{
    WriteAll();
    std::string rows;
    for (unsigned id = 1; id <= 6; ++id)
        rows += "2\t" + std::to_string(id) + "\t1\t1\t0\t0\t0\t0\t0\t0\n";
    Write("guildskill_info.txt", rows);
    ASSERT_TRUE(mTable.Load());
    EXPECT_EQ(mTable.GetSkillCount(), 6u);  // the sixth loads
    ASSERT_EQ(mTable.GetSpecialSkillCount(), 5);
    EXPECT_EQ(mTable.GetSpecialSkills()[4].mSkillId, 5u);
}
} // namespace
