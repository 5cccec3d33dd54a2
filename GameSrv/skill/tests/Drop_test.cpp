// The drop object in the sample world: its start with the content's tables, a kill whose owner has gone, and the
// item rolls of a monster kind.
#include "GameSrv/skill/Drop.h"

#include <gtest/gtest.h>

#include "GameSrv/skill/DropScript.h"
#include "GameSrv/world/tests/MonsterTestWorld.h"

namespace
{
class DropWorld : public MonsterWorld
{
protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        ASSERT_TRUE(drop.Init());
    }
    void TearDown() override
    {
        drop.Release();
        MonsterWorld::TearDown();
    }

    cDrop drop;
};

TEST_F(DropWorld, StartsWithTheContentAndACounterPerMonsterKind)
{
    ASSERT_NE(drop.GetDropScript(), nullptr);
    EXPECT_NE(drop.GetDropScript()->GetMonsterClasses(1001), nullptr);
    ASSERT_NE(drop.GetCounters().Find(1001), nullptr);
    EXPECT_EQ(drop.GetCounters().Find(1001)->mKills, 0u);
}

TEST_F(DropWorld, AKillWhoseOwnerHasGoneIsCountedAndDropsNothing)
{
    cMonster* monster = objects.AddMonster(7001, TEST_MONSTER, 0, 1, 0);
    ASSERT_NE(monster, nullptr);
    monster->SetPosition(12000.0f, 12000.0f);
    drop.Drop(7001, 4242, 0);
    EXPECT_EQ(drop.GetCounters().Find(TEST_MONSTER)->mKills, 1u);
    EXPECT_EQ(drop.GetCounters().Find(TEST_MONSTER)->mMoneyDrops, 0u);
    EXPECT_TRUE(drop.GetLastOutcome().items.empty());

    drop.Drop(7999, 4242, 0); // no such monster: not even a kill
    EXPECT_EQ(drop.GetCounters().Find(TEST_MONSTER)->mKills, 1u);
    EXPECT_TRUE(Logged("drop monster idx error[7999]"));
}

TEST_F(DropWorld, RollsFillTheDropMapFromTheMonsterKindsGroups)
{
    // Without random tables every draw is 0: each record rolls once and picks its first group's first item.
    drop.RollMonsterItems(1008, 12, 1.0f, 0);
    const DropItemCountMap& items = drop.GetDropItemCntMap();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.begin()->first, 20001u);
    EXPECT_EQ(items.begin()->second, 2u); // the kind's record and the level's record each drop one
}
} // namespace
