// The sample world's content: it loads as shipped, its skills are usable as their rows say, its guild skills of the
// skill tables are passive guild skills there, and without NPCList.txt the NPC tables stop the start.
#include <gtest/gtest.h>

#include <filesystem>

#include "GameSrv/data/GuildScript.h"
#include "GameSrv/data/NPCScript.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/StatusTable.h"
#include "GameSrv/data/MonsterTable.h"
#include "TableFixture.h"
#include "common/tests/TestPaths.h"

namespace
{
class SampleContentTest : public TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        const std::filesystem::path source = std::filesystem::path(nyra::test::SourceDir()) / "data" / "Script" / "Resource";
        for (const auto& file : std::filesystem::directory_iterator(source))
            if (file.is_regular_file()) // the tables; the map folder holds navigation fields
                std::filesystem::copy_file(file.path(), mRoot / "Script" / "Resource" / file.path().filename());
    }
};

TEST_F(SampleContentTest, NpcTablesNeedTheirList)
{
    cNPCScript loaded;
    ASSERT_TRUE(loaded.Load()) << loaded.GetLoadError();
    ASSERT_TRUE(loaded.LoadRegen(0, 0)) << loaded.GetLoadError();
    EXPECT_GT(loaded.GetNpcCount(), 0u);

    Remove("NPCList.txt");
    cNPCScript missing;
    EXPECT_FALSE(missing.Load());
    EXPECT_EQ(missing.GetLoadError(), "./Script/Resource/NPCList.txt: cannot be opened");
}

// The fights the sample world offers: a normal attack, an instant and a cast blow on an enemy, a heal on a player,
// and passive skills nobody can use.
TEST_F(SampleContentTest, SkillsAreUsableAsTheirRowsSay)
{
    cStatusTable status;
    cMonsterTable monsters;
    cSkillScript skills;
    ASSERT_TRUE(status.LoadJobTree("./Script/Resource/PlayerJobTree.txt"));
    ASSERT_TRUE(monsters.LoadAll()) << monsters.GetLoadError();
    ASSERT_TRUE(skills.Load()) << skills.GetLoadError();

    struct Case
    {
        std::uint32_t skill, type, shot, bound, apply;
        bool reaches;
    };
    const Case cases[] = {
        {1, 2, 1, 0, 2, true},   {101, 2, 1, 0, 2, true},  {201, 2, 2, 0, 2, true},
        {203, 4, 1, 0, 3, true}, {104, 1, 0, 0, 0, false}, {204, 1, 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.skill);
        const sPlayerSkill* skill = skills.GetPlayerSkill(c.skill);
        ASSERT_NE(skill, nullptr);
        ASSERT_GT(skill->mStepCount, 0);
        EXPECT_EQ(SkillType(*skill), c.type);
        EXPECT_EQ(SkillShotType(*skill), c.shot);
        EXPECT_EQ(SkillBoundType(*skill), c.bound);
        EXPECT_EQ(SkillApplyValueType(*skill), c.apply);
        EXPECT_EQ(SkillStepTargetDist(skill->mSteps[0]) > 0.0f, c.reaches);
    }
    EXPECT_GT(SkillStepCastTime(skills.GetPlayerSkill(201)->mSteps[0]), 0u);
    EXPECT_EQ(SkillStepCastTime(skills.GetPlayerSkill(101)->mSteps[0]), 0u);
}

TEST_F(SampleContentTest, TheGuildSkillsOfTheSkillTablesArePassiveGuildSkillsThere)
{
    cGuildScript guilds;
    cSkillScript skills;
    ASSERT_TRUE(guilds.Load()) << guilds.GetLoadError();
    ASSERT_TRUE(skills.Load()) << skills.GetLoadError();
    for (const std::uint32_t id : {901u, 902u})
    {
        SCOPED_TRACE(id);
        const GuildSkillRecord* row = guilds.GetGuildSkill(id);
        ASSERT_NE(row, nullptr);
        EXPECT_NE(row->mKind, 0);
        ASSERT_NE(guilds.GetGuildSkillInfo(id, 0), nullptr); // the first step's row
        const sPlayerSkill* skill = skills.GetPlayerSkill(id);
        ASSERT_NE(skill, nullptr);
        EXPECT_TRUE(SkillIsGuildSkill(*skill));
        EXPECT_EQ(SkillType(*skill), 1u);
        EXPECT_GT(skill->mStepCount, 0);
    }
    // The beginner guilds are given their skill at a step the skill has.
    ASSERT_EQ(guilds.GetSpecialSkillCount(), 1);
    EXPECT_EQ(guilds.GetSpecialSkills()[0].mSkillId, 902u);
    EXPECT_LT(guilds.GetSpecialSkills()[0].mLevel, skills.GetPlayerSkill(902)->mStepCount);
}
} // namespace
