#include <gtest/gtest.h>

#include "GameSrv/player/Player.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/tests/AIWorld.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

namespace
{
// Group 1 (1001) is active only through its own link: its members come on their own delays (1,000 and 5,000 ms).
// Group 2 (1002) is active at start: both come at the first pass; the first respawns 20,000 ms after its death,
// the second (delay 0) never.
const char* const DELAYED = "1 { 0 0 0 600000 0 0 1 1\n"
                            "1001 12000 12000 0 1000 0 0 0\n"
                            "1001 12400 12300 90 1000 0 0 0\n"
                            "1002 15000 11000 45 5000 0 0 0\n"
                            "}\n"
                            "2 { 1 0 0 600000 0 0 0\n"
                            "1003 13000 15000 0 20000 0 0 0\n"
                            "1003 13300 15400 120 0 0 0 0\n"
                            "}\n";

// Switch 7 holds groups 3 and 4, announced to the other channels.
const char* const SWITCHED = "3 { 1 0 0 70000 7 1 0\n"
                             "1004 18000 16000 90 0 0 0 0\n"
                             "}\n"
                             "4 { 1 0 0 70000 7 1 0\n"
                             "1005 22000 20000 180 0 0 0 0\n"
                             "}\n";

// Family 1: a patterned wolf (its leader) and a second wolf; a rabbit outside the family.
const char* const FAMILY = "1 { 1 0 0 600000 0 0 0\n"
                           "1004 18000 16000 90 0 0 1 1\n"
                           "1004 18300 16200 90 0 0 1 0\n"
                           "1001 12000 12000 0 0 0 0 0\n"
                           "}\n";
const char* const PATTERN = "1 1 {\n 18000 16000 100 1 3\n 19500 16000 100 0 2\n}\n";

class AIRegenTest : public AIWorld
{
protected:
    cSendRecorder mSent;

    bool Spawned(const cAIManager& ai, std::uint32_t regenId) const
    {
        const std::uint32_t id = ai.GetRegenMonster(regenId);
        return id != 0 && mObjects->GetMonster(id) != nullptr && mGrid.GetMonster(id) != nullptr;
    }
};
} // namespace

TEST_F(AIRegenTest, MembersAppearWhenTheClockFirstPassesTheirDelay)
{
    Start(DELAYED);
    cAIManager& ai = AddChannel(1);
    // First pass: the active-at-start group comes whole; the delayed members wait.
    ai.Process(16, 50);
    EXPECT_TRUE(Spawned(ai, 1004));
    EXPECT_TRUE(Spawned(ai, 1005));
    EXPECT_FALSE(Spawned(ai, 1001));
    ai.Process(16, 1000);
    EXPECT_FALSE(Spawned(ai, 1001)) << "a delay of 1,000 ms is not passed at 1,000";
    // Regeneration runs every 100 ms: the next pass after 1,000 is past 1,100.
    ai.Process(16, 1100);
    EXPECT_FALSE(Spawned(ai, 1001));
    ai.Process(16, 1101);
    EXPECT_TRUE(Spawned(ai, 1001));
    EXPECT_TRUE(Spawned(ai, 1002));
    EXPECT_FALSE(Spawned(ai, 1003));
    ai.Process(16, 5000);
    EXPECT_FALSE(Spawned(ai, 1003));
    ai.Process(16, 5101);
    EXPECT_TRUE(Spawned(ai, 1003));
    const RegenGroupMap* groups = ai.GetRegenGroupMap(0);
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->at(1001).aliveCount, 3u);
    EXPECT_EQ(groups->at(1002).aliveCount, 2u);
}

TEST_F(AIRegenTest, ADeadMemberComesBackAfterItsDelayOnlyWhenItHasOne)
{
    Start(DELAYED);
    cAIManager& ai = AddChannel(1);
    ai.Process(16, 50);
    const std::uint32_t first = ai.GetRegenMonster(1004), second = ai.GetRegenMonster(1005);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ai.Process(16, 1000);
    for (std::uint32_t id : {first, second})
    {
        ai.InsertReadyMonster(id, id == first ? 1004 : 1005, 1002);
        mGrid.RemoveMonster(mObjects->GetMonster(id));
        mObjects->RemoveMonster(id);
    }
    EXPECT_EQ(ai.GetRegenMonster(1004), 0u);
    EXPECT_EQ(ai.GetRegenGroupMap(0)->at(1002).aliveCount, 0u);
    // The member of delay 0 has left the group; the other waits until 1,000 + 20,000.
    EXPECT_EQ(ai.GetRegenGroupMap(0)->at(1002).members.size(), 1u);
    ai.Process(16, 21000);
    EXPECT_FALSE(Spawned(ai, 1004));
    ai.Process(16, 21101);
    EXPECT_TRUE(Spawned(ai, 1004));
    EXPECT_NE(ai.GetRegenMonster(1004), first) << "ids are never reused";
    for (std::uint64_t clock = 21200; clock < 700000; clock += 5000)
        ai.Process(16, clock);
    EXPECT_FALSE(Spawned(ai, 1005));
}

TEST_F(AIRegenTest, TwoChannelsTheLowerSpawnsTheSwitchTheHigherRetimes)
{
    Start(SWITCHED);
    cChannelAI& lower = AddChannel(1);
    cChannelAI& higher = AddChannel(2);
    // Both pick the switch's first group and time it for 70,000 ms.
    EXPECT_EQ(lower.GetRegenSwitchMap(0)->at(7).nextSpawnTime, 70000u);
    EXPECT_EQ(higher.GetRegenSwitchMap(0)->at(7).nextSpawnTime, 70000u);
    const std::uint32_t lowerOrigin = 1 << 16 | 1, higherOrigin = 1 << 16 | 2;
    for (std::uint64_t clock = 100; clock <= 80000; clock += 100)
    {
        lower.Process(16, clock);
        higher.Process(16, clock);
        // The announcements cross until both outboxes are empty.
        while (!lower.outbox.empty() || !higher.outbox.empty())
        {
            auto fromLower = std::move(lower.outbox);
            auto fromHigher = std::move(higher.outbox);
            lower.outbox.clear();
            higher.outbox.clear();
            for (auto [zone, switchId] : fromLower)
                higher.SyncRegenSwitch(zone, lowerOrigin, switchId);
            for (auto [zone, switchId] : fromHigher)
                lower.SyncRegenSwitch(zone, higherOrigin, switchId);
        }
    }
    const RegenSwitchState& spawned = lower.GetRegenSwitchMap(0)->at(7);
    EXPECT_EQ(spawned.currentGroup, 1003u);
    EXPECT_EQ(spawned.spawned, 1);
    EXPECT_TRUE(Spawned(lower, 1001));
    // The higher channel never spawned: each announcement of the lower one timed it again, clock + 70,000.
    const RegenSwitchState& waiting = higher.GetRegenSwitchMap(0)->at(7);
    EXPECT_EQ(waiting.currentGroup, 0u);
    EXPECT_EQ(waiting.spawned, 0);
    EXPECT_GE(waiting.nextSpawnTime, 73000u + 70000u);
    EXPECT_EQ(higher.GetRegenMonster(1001), 0u);
    EXPECT_EQ(higher.GetRegenMonster(1002), 0u);
}

TEST_F(AIRegenTest, ARetimedSwitchWaitsAtMost32767MsBeyondTheGroupsRespawn)
{
    Start(SWITCHED);
    cChannelAI& ai = AddChannel(2);
    ai.Process(16, 100);
    for (std::uint32_t random : {0u, 32767u})
    {
        ai.random = random;
        ai.SyncRegenSwitch(0, 1 << 16 | 1, 7);
        const RegenSwitchState& state = ai.GetRegenSwitchMap(0)->at(7);
        EXPECT_EQ(state.nextSpawnTime, 100u + random % 57000 + 70000u);
        EXPECT_EQ(state.noticeSent, 0);
    }
    // An unknown switch changes nothing.
    ai.SyncRegenSwitch(0, 1 << 16 | 1, 8);
    EXPECT_EQ(ai.GetRegenSwitchMap(0)->size(), 1u);
}

TEST_F(AIRegenTest, AFamilySharesItsThreatAndFollowsItsLeader)
{
    Start(FAMILY, PATTERN);
    cAIManager& ai = AddChannel(1);
    ai.Process(16, 50);
    cMonster* leader = mObjects->GetMonster(ai.GetRegenMonster(1001));
    cMonster* second = mObjects->GetMonster(ai.GetRegenMonster(1002));
    cMonster* rabbit = mObjects->GetMonster(ai.GetRegenMonster(1003));
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(rabbit, nullptr);
    // The family set out on its pattern together at the first pass.
    EXPECT_EQ(leader->Movement().GetPathMode(), PATH_MODE_RELEASED);
    cPlayer* player = mObjects->AddPlayer(70, 77, u"Aria", 0, 0, "127.0.0.1");
    ASSERT_NE(player, nullptr);
    player->SetPosition(18100.0f, 16100.0f);
    ASSERT_TRUE(mGrid.AddPlayer(player));
    ai.AlarmFamily(leader->GetObjectId(), 1, player->GetObjectKey());
    EXPECT_EQ(second->Targets().GetTakeDamageCount(), 1u);
    EXPECT_EQ(leader->Targets().GetTakeDamageCount(), 0u) << "the alarming monster keeps its own threat";
    EXPECT_EQ(rabbit->Targets().GetTakeDamageCount(), 0u);
    // The first patterned member leads: 500 units from it is near, 501 far; an unknown family has no leader.
    EXPECT_FALSE(ai.IsFarFromFamilyLeader(0, 1, leader->GetX() + 500.0f, leader->GetY()));
    EXPECT_TRUE(ai.IsFarFromFamilyLeader(0, 1, leader->GetX() + 501.0f, leader->GetY()));
    EXPECT_FALSE(ai.IsFarFromFamilyLeader(0, 2, leader->GetX() + 5000.0f, leader->GetY()));
    std::uint32_t point = 99;
    std::int8_t direction = 0;
    ASSERT_TRUE(ai.GetFamilyPatternPoint(0, 1, point, direction));
    EXPECT_EQ(point, leader->Movement().GetPatternPointIndex());
    EXPECT_EQ(direction, leader->Movement().GetPatternDirection());
    EXPECT_FALSE(ai.GetFamilyPatternPoint(0, 2, point, direction));
}
