// What the damage steps read of the world's objects: a monster's kind and grade from its record, its one-point
// mark and its immunities; a player's own form, his monster form's record and his derived adds.
#include "GameSrv/skill/SkillHit.h"

#include "GameSrv/world/tests/MonsterTestWorld.h"

namespace
{
using SkillSideWorld = MonsterWorld;

TEST_F(SkillSideWorld, AMonsterCarriesItsRecordsKindAndGradeAndItsImmunities)
{
    Place(monsters[0], 1, 12000.0f, 12000.0f);
    const cMonsterScript* record = MONSTERTABLE->GetMonsterScript(TEST_MONSTER);
    ASSERT_NE(record, nullptr);
    monsters[0].AddImmune(2, 405);

    const SkillSide side = SideOf(monsters[0]);
    EXPECT_FALSE(side.player);
    ASSERT_TRUE(side.hasRecord);
    EXPECT_EQ(side.kind, record->mKind);
    EXPECT_EQ(side.grade, record->mValue7);
    EXPECT_FALSE(side.onePoint);
    EXPECT_FALSE(side.flatAdd);
    ASSERT_TRUE(side.resists);
    EXPECT_TRUE(side.resists(405));
    EXPECT_FALSE(side.resists(406));
}

TEST_F(SkillSideWorld, ATrialMonsterDealsAndTakesOnePoint)
{
    ASSERT_TRUE(monsters[1].Init(2, TEST_MONSTER, 0, 1, 0));
    monsters[1].InitSummoned(nullptr, 1, 12000.0f, 12200.0f, 0, 0, 0, 0, 1);
    mPlaced.push_back(&monsters[1]);
    EXPECT_TRUE(SideOf(monsters[1]).onePoint);
}

TEST_F(SkillSideWorld, APlayerHasNoKindUntilHeTakesAMonstersForm)
{
    cPlayer* player = AddPlayer(1, 12000.0f, 12000.0f);
    ASSERT_NE(player, nullptr);
    SkillSide side = SideOf(*player);
    EXPECT_TRUE(side.player);
    EXPECT_FALSE(side.monsterForm);
    EXPECT_FALSE(side.hasRecord);
    EXPECT_FALSE(side.onePoint);
    ASSERT_TRUE(side.flatAdd && side.percentAdd && side.resists);
    EXPECT_EQ(side.flatAdd(41), 0.0f);
    EXPECT_FALSE(side.resists(405));

    player->Character().SetChgMonsterIdx(TEST_MONSTER);
    side = SideOf(*player);
    EXPECT_TRUE(side.monsterForm);
    ASSERT_TRUE(side.hasRecord);
    EXPECT_EQ(side.kind, MONSTERTABLE->GetMonsterScript(TEST_MONSTER)->mKind);
}
} // namespace
