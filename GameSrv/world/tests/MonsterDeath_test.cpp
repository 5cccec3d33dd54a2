// A monster's death: the loot receiver and the drop hand-off, a quiet death without loot, the regeneration
// hand-off on the frame (the corpse leaves after 3 s, its group counts it, it comes back after the group's or its
// own delay), a boss that waits for its death summons, and the theme reward codes.
#include <gtest/gtest.h>

#include <vector>

#include "GameSrv/skill/Drop.h"
#include "GameSrv/world/tests/AIWorld.h"
#include "GameSrv/world/tests/MonsterTestWorld.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

namespace
{
struct DropCall
{
    char kind; // 'd' the drop, 'q' the quest drop
    std::uint32_t monsterId;
    std::uint32_t ownerId;
    std::uint32_t partyIndex;
};

class cRecordingDrop : public cDrop
{
public:
    void Drop(std::uint32_t monsterId, std::uint32_t ownerId, std::uint32_t partyIndex) override
    {
        calls.push_back({'d', monsterId, ownerId, partyIndex});
    }
    void QuestDrop(std::uint32_t monsterId, std::uint32_t ownerId, std::uint32_t partyIndex) override
    {
        calls.push_back({'q', monsterId, ownerId, partyIndex});
    }

    std::vector<DropCall> calls;
};

// A monster on the PvP objective channel.
class cObjectiveChannelMonster : public cRecordingMonster
{
protected:
    std::uint32_t GetServerChannel() const override { return 101; }
};

constexpr std::uint32_t GOBLIN_SHAMAN = 1006; // one goblin scout summoned at its death
constexpr std::uint32_t GOBLIN_SCOUT = 1005;

class MonsterDeath : public MonsterWorld
{
protected:
    void TearDown() override
    {
        for (cPlayer* player : mPlayers)
            grid.RemovePlayer(player);
        MonsterWorld::TearDown();
    }
    cPlayer* Join(std::uint32_t id)
    {
        cPlayer* player = AddPlayer(id, 12100.0f, 12000.0f);
        EXPECT_NE(player, nullptr);
        mPlayers.push_back(player);
        return player;
    }
    // One 16 ms frame of the objects and the grid.
    void Frame()
    {
        now += 16;
        objects.Process(16, static_cast<std::uint32_t>(now));
        grid.Process(now);
    }

    cRecordingDrop drops;
    std::vector<cPlayer*> mPlayers;
};

constexpr ObjectKey Player(std::uint32_t id)
{
    return {eOBJECTTYPE_PLAYER, id};
}
} // namespace

// The meadow rabbit has 80 HP: a fifth is 16.
TEST_F(MonsterDeath, TheFirstAttackerKeepsTheLootFromAFifthOfTheHPOn)
{
    struct Hit
    {
        std::uint32_t player;
        std::uint32_t damage;
    };
    struct Case
    {
        const char* name;
        std::vector<Hit> hits; // in order; the first is the first attacker
        std::uint32_t receiver;
    };
    const Case cases[] = {
        {"19 % loses to 20 %", {{1, 15}, {2, 16}}, 2},
        {"exactly a fifth counts as below", {{1, 16}, {2, 17}}, 2},
        {"21 % keeps it whatever the others dealt", {{1, 17}, {2, 60}}, 1},
        {"nobody above him: he keeps it", {{1, 10}, {2, 10}, {3, 5}}, 1},
        {"equal top damage: the later hitter's record comes first", {{1, 10}, {2, 30}, {3, 30}}, 3},
    };
    for (std::uint32_t id : {1u, 2u, 3u})
        Join(id);
    std::uint32_t monsterId = 1;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        cRecordingMonster& monster = monsters[0];
        Place(monster, monsterId, 12000.0f, 12000.0f);
        for (const Hit& hit : test.hits)
            monster.AddTakeDamage(Player(hit.player), hit.damage, 0, eTAKEDAMAGE_HIT);
        ASSERT_EQ(monster.Targets().GetFirstAttacker(), test.hits.front().player);
        drops.calls.clear();
        monster.KilledBy(Player(test.hits.back().player), 0);
        monster.Drop();
        ASSERT_EQ(drops.calls.size(), 2u);
        EXPECT_EQ(drops.calls[0].kind, 'd');
        EXPECT_EQ(drops.calls[1].kind, 'q');
        for (const DropCall& call : drops.calls)
        {
            EXPECT_EQ(call.monsterId, monsterId);
            EXPECT_EQ(call.ownerId, test.receiver);
        }
        // The fight state is gone with the loot.
        EXPECT_EQ(monster.Targets().GetTakeDamageCount(), 0u);
        EXPECT_EQ(monster.GetTargetKey()->id, 0u);
        RemovePlaced();
        ++monsterId;
    }
}

TEST_F(MonsterDeath, TheLethalHitRecordsItsPlayerAsKillerAndStartsTheDieAction)
{
    Join(1);
    Join(2);
    cRecordingMonster& monster = monsters[0];
    Place(monster, 1, 12000.0f, 12000.0f);
    monster.AddTakeDamage(Player(1), 10, 0, eTAKEDAMAGE_HIT);
    monster.AddTakeDamage(Player(2), 10, 0, eTAKEDAMAGE_HIT);
    ASSERT_TRUE(monster.IsInCombat());
    monster.KilledBy(Player(2), 1);
    EXPECT_EQ(monster.GetKiller(), 2u);
    EXPECT_EQ(monster.Targets().GetFirstAttacker(), 1u);
    EXPECT_EQ(monster.GetHP(), 0u);
    EXPECT_TRUE(monster.GetStateDie());
    EXPECT_FALSE(monster.IsInCombat());
    EXPECT_EQ(monster.GetDeathKind(), 1);
    // A monster's blow kills without making a killer.
    monster.KilledBy({eOBJECTTYPE_MONSTER, 9}, 0);
    EXPECT_EQ(monster.GetKiller(), 2u);
}

TEST_F(MonsterDeath, NoLootForAQuietDeathOrOnTheObjectiveChannel)
{
    Join(1);
    cRecordingMonster& quiet = monsters[0];
    Place(quiet, 1, 12000.0f, 12000.0f);
    quiet.AddTakeDamage(Player(1), 50, 0, eTAKEDAMAGE_HIT);
    ASSERT_TRUE(quiet.SetDie());
    // The others around see it die; the monster is out of the fight.
    ASSERT_FALSE(gBroadcasts.empty());
    EXPECT_EQ(gBroadcasts.back().scope, 'e');
    EXPECT_EQ(SentRecord<MsgMonsterId>(gBroadcasts.back().payload).monsterId, 1u);
    quiet.Drop();
    EXPECT_TRUE(drops.calls.empty());
    EXPECT_EQ(quiet.Targets().GetTakeDamageCount(), 0u);

    cObjectiveChannelMonster objective;
    Place(objective, 2, 12000.0f, 12000.0f);
    objective.AddTakeDamage(Player(1), 50, 0, eTAKEDAMAGE_HIT);
    objective.KilledBy(Player(1), 0);
    objective.Drop();
    EXPECT_TRUE(drops.calls.empty());
    RemovePlaced();
}

TEST_F(MonsterDeath, ABossDropsOnlyAfterItsDeathSummonDiedAndWhereItDied)
{
    Join(1);
    cMonster* boss = objects.AddMonster(900001, GOBLIN_SHAMAN, 0, 1, 0);
    ASSERT_NE(boss, nullptr);
    boss->SetPosition(12000.0f, 12000.0f);
    boss->Movement().SetPathFinder(ai.GetPathFinder(1));
    ASSERT_TRUE(grid.AddMonster(boss));
    boss->AddTakeDamage(Player(1), 100, 0, eTAKEDAMAGE_HIT);
    boss->KilledBy(Player(1), 0);
    Frame();
    // The first step summoned the scout, filed as a death summon; no loot yet.
    ASSERT_EQ(boss->GetDeathMonster(), 1);
    const auto& summons = boss->GetSummonListSet().at(DEATH_SUMMON_KEY);
    ASSERT_EQ(summons.size(), 1u);
    const std::uint32_t scoutId = *summons.begin();
    cMonster* scout = objects.GetMonster(scoutId);
    ASSERT_NE(scout, nullptr);
    EXPECT_EQ(scout->GetClassIdx(), static_cast<std::int32_t>(GOBLIN_SCOUT));
    EXPECT_EQ(scout->GetSummoner(), 900001u);
    EXPECT_TRUE(drops.calls.empty());

    // After its 3 s the corpse waits off the grid in the dead-monster registry, the scout still at its side.
    for (const std::uint64_t end = now + 3100; now < end;)
        Frame();
    EXPECT_EQ(objects.GetMonster(900001), nullptr);
    EXPECT_EQ(objects.GetDeathMonster(900001), boss);
    EXPECT_EQ(grid.GetMonster(900001), nullptr);
    EXPECT_EQ(scout->IsSummoned(), 1);
    EXPECT_TRUE(drops.calls.empty());

    scout->SetPosition(12600.0f, 12300.0f);
    scout->KilledBy(Player(1), 0);
    Frame();
    // The scout's own loot; its death moved the boss to its place.
    ASSERT_EQ(drops.calls.size(), 2u);
    EXPECT_EQ(boss->GetX(), 12600.0f);
    EXPECT_EQ(boss->GetY(), 12300.0f);
    EXPECT_TRUE(summons.empty());
    // The next frame's release check drops the boss's loot and deletes it.
    Frame();
    ASSERT_EQ(drops.calls.size(), 4u);
    EXPECT_EQ(drops.calls[0].monsterId, scoutId);
    EXPECT_EQ(drops.calls[2].monsterId, 900001u);
    EXPECT_EQ(drops.calls[2].ownerId, 1u);
    EXPECT_EQ(objects.GetDeathMonster(900001), nullptr);
    EXPECT_EQ(objects.GetMonster(900001), nullptr);
    for (const std::uint64_t end = now + 3100; now < end;)
        Frame();
    EXPECT_EQ(objects.GetMonster(scoutId), nullptr);
}

TEST_F(MonsterDeath, SummonsAreFiledUnderTheirModeAndADeathSummonMovesItsBoss)
{
    cRecordingMonster& boss = monsters[0];
    Place(boss, 1, 12000.0f, 12000.0f);
    // Out of combat without a mode: nothing is filed.
    boss.AddSummonMonster(7);
    EXPECT_TRUE(boss.GetSummonListSet().empty());
    boss.SetDeathMonster(1);
    boss.AddSummonMonster(7);
    boss.AddSummonMonster(8);
    boss.AddSummonMonster(8);
    EXPECT_TRUE(Logged("cMonster::AddSummonMonster[1] mDeathMonster mSummonListSet.Insert( 8, 9999999 ) == false"));
    EXPECT_EQ(boss.GetSummonListSet().at(DEATH_SUMMON_KEY).size(), 2u);
    boss.RemoveSummonMonster(7, 12500.0f, 12400.0f);
    boss.RemoveSummonMonster(99, 12500.0f, 12400.0f);
    EXPECT_EQ(boss.GetSummonListSet().at(DEATH_SUMMON_KEY).size(), 1u);
    EXPECT_EQ(boss.GetX(), 12500.0f);
    EXPECT_EQ(boss.GetY(), 12400.0f);
    // The fight's end forgets every summon.
    boss.ClearCombatData(0);
    EXPECT_TRUE(boss.GetSummonListSet().empty());
    RemovePlaced();
}

TEST_F(MonsterDeath, ClearingTheWorldsObjectsLetsGoOfThePlayersThreatLists)
{
    cPlayer* player = Join(1);
    cMonster* monster = objects.AddMonster(900001, TEST_MONSTER, 0, 1, 0);
    ASSERT_NE(monster, nullptr);
    monster->SetPosition(12000.0f, 12000.0f);
    ASSERT_TRUE(grid.AddMonster(monster));
    monster->AddTakeDamage(Player(1), 10, 0, eTAKEDAMAGE_HIT);
    ASSERT_EQ(player->Threats().GetThreatMonsters().size(), 1u);
    objects.ClearWorldObjects();
    EXPECT_TRUE(player->Threats().GetThreatMonsters().empty());
    EXPECT_EQ(objects.GetMonster(900001), nullptr);
}

TEST(ThemeReward, CodesByMonsterIndex)
{
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {
        {10006, 200}, {10013, 201}, {10018, 202},   {10022, 203},
        {15006, 2200}, {15013, 2201}, {10007, 0}, {1001, 0},
    };
    for (auto [monsterIdx, code] : cases)
        EXPECT_EQ(ThemeRewardCode(monsterIdx), code) << monsterIdx;
}

namespace
{
// Group 1 of two rabbits: active at start, the linked countdown at `threshold` % alive, the group's respawn time
// 20,000 ms and each member's own delay.
std::string Camp(std::uint32_t threshold, std::uint32_t memberDelay)
{
    const std::string delay = std::to_string(memberDelay);
    return "1 { 1 " + std::to_string(threshold) + " 0 20000 0 0 0\n" + "1001 12000 12000 0 " + delay +
           " 0 0 0\n" + "1001 12400 12300 0 " + delay + " 0 0 0\n}\n";
}

class MonsterReturn : public AIFrameWorld
{
protected:
    cRecordingDrop drops;
};
} // namespace

TEST_F(MonsterReturn, ADeadMonsterLeavesAfter3SAndComesBackAfterItsDelay)
{
    struct Case
    {
        const char* name;
        std::uint32_t threshold;
        std::uint32_t memberDelay;
        bool quiet;
        std::uint64_t backAfter; // ms after the death, to a pass of 100 ms
    };
    const Case cases[] = {
        {"the group at its threshold: the group's respawn time", 50, 600000, false, 20000},
        {"the group above its threshold: the member's own delay", 0, 30000, false, 30000},
        {"a quiet death comes back the same way", 50, 600000, true, 20000},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        StartFrames(Camp(test.threshold, test.memberDelay));
        drops.calls.clear();
        cMonster* rabbit = Monster(1001);
        ASSERT_NE(rabbit, nullptr);
        const std::uint32_t id = rabbit->GetObjectId();
        ASSERT_EQ(mAI->GetRegenGroupMap(0)->at(1001).aliveCount, 2u);
        if (test.quiet)
            rabbit->SetDie();
        else
            rabbit->KilledBy({eOBJECTTYPE_PLAYER, 7}, 0);
        const std::uint64_t died = mClock;
        Frame();
        // The group counts the death at once; the loot went out unless the death was quiet.
        EXPECT_EQ(mAI->GetRegenGroupMap(0)->at(1001).aliveCount, 1u);
        EXPECT_EQ(mAI->GetRegenMonster(1001), 0u);
        EXPECT_EQ(drops.calls.size(), test.quiet ? 0u : 2u);
        while (mClock + 16 <= died + 3000)
        {
            ASSERT_NE(mObjects->GetMonster(id), nullptr) << mClock - died;
            Frame();
        }
        Frame();
        EXPECT_EQ(mObjects->GetMonster(id), nullptr);
        EXPECT_EQ(mGrid.GetMonster(id), nullptr);
        RunFor(died + test.backAfter - 300 - mClock);
        EXPECT_EQ(mAI->GetRegenMonster(1001), 0u) << "back too early";
        RunFor(600);
        const std::uint32_t back = mAI->GetRegenMonster(1001);
        EXPECT_NE(back, 0u);
        EXPECT_NE(back, id);
        EXPECT_EQ(mAI->GetRegenGroupMap(0)->at(1001).aliveCount, 2u);
        TearDown();
    }
}
