#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GameSrv/player/Player.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/monster/MonsterClock.h"
#include "GameSrv/world/tests/AIWorld.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

namespace
{
// An aggressive wolf (1004: aggro range 600, bite reach 120, combat range 1,200, home range 900) and a peaceful
// rabbit (1001), spawned at the first pass.
const char* const CAMP = "1 { 1 0 0 600000 0 0 0\n"
                         "1004 13000 15000 0 30000 0 0 0\n"
                         "1001 12000 12000 0 30000 0 0 0\n"
                         "}\n";
constexpr std::uint32_t WOLF = 1001, RABBIT = 1002; // regen ids

class AIActionTest : public AIFrameWorld
{
protected:
    void SetUp() override
    {
        std::srand(7);
        StartFrames(CAMP);
    }
    static std::uint32_t ActionOf(cMonster* monster) { return monster->GetCurrentAction()->GetType(); }

    cPlayer* PlacePlayer(float x, float y)
    {
        cPlayer* player = mObjects->AddPlayer(70, 7, u"Aria", 0, 0, "127.0.0.1");
        EXPECT_NE(player, nullptr);
        player->SetPosition(x, y);
        EXPECT_TRUE(mGrid.AddPlayer(player));
        return player;
    }

    cSendRecorder mSent;
};
} // namespace

TEST_F(AIActionTest, AnEventTheTableRefusesChangesNothing)
{
    cMonster* wolf = Monster(WOLF);
    ASSERT_NE(wolf, nullptr);
    ASSERT_EQ(ActionOf(wolf), eMONSTER_ACTION_MOVE);
    mObjects->ProcessMonsterAI(wolf, eMONSTER_ACTION_MOVE, AI_EVENT_IN_REACH);
    EXPECT_EQ(ActionOf(wolf), eMONSTER_ACTION_MOVE);
    // Escape is asked for from Die, but a dying monster only leaves for Idle.
    ASSERT_TRUE(wolf->ChangeState(eMONSTER_ACTION_DIE));
    mObjects->ProcessMonsterAI(wolf, eMONSTER_ACTION_DIE, AI_EVENT_ESCAPE);
    EXPECT_EQ(ActionOf(wolf), eMONSTER_ACTION_DIE);
    mObjects->ProcessMonsterAI(wolf, eMONSTER_ACTION_DIE, AI_EVENT_DIE_SUMMONS);
    EXPECT_EQ(ActionOf(wolf), eMONSTER_ACTION_IDLE);
    mObjects->ProcessMonsterAI(nullptr, eMONSTER_ACTION_MOVE, AI_EVENT_TARGET_FOUND);
}

TEST_F(AIActionTest, NoAggressionForTheFirst5000MsAfterSpawn)
{
    cMonster* wolf = Monster(WOLF);
    ASSERT_NE(wolf, nullptr);
    const std::uint64_t spawned = mClock;
    PlacePlayer(wolf->GetX() + 100.0f, wolf->GetY());
    while (mClock < spawned + 5000)
    {
        Frame();
        ASSERT_EQ(ActionOf(wolf), eMONSTER_ACTION_MOVE) << "at " << mClock - spawned << " ms";
    }
    RunFor(600);
    EXPECT_EQ(ActionOf(wolf), eMONSTER_ACTION_FOLLOW);
    // The peaceful rabbit never noticed anyone.
    EXPECT_EQ(ActionOf(Monster(RABBIT)), eMONSTER_ACTION_MOVE);
}

TEST_F(AIActionTest, EscapeEndsWithin10000Ms)
{
    cMonster* wolf = Monster(WOLF);
    ASSERT_NE(wolf, nullptr);
    cPlayer* player = PlacePlayer(wolf->GetX() + 100.0f, wolf->GetY());
    wolf->AddTakeDamage(player->GetObjectKey(), 0, 0, eTAKEDAMAGE_THREAT);
    ASSERT_TRUE(wolf->ChangeState(eMONSTER_ACTION_ESCAPE));
    const std::uint64_t start = mClock;
    while (ActionOf(wolf) == eMONSTER_ACTION_ESCAPE)
    {
        ASSERT_LE(mClock - start, 10000u + 16u);
        Frame();
    }
    EXPECT_NE(ActionOf(wolf), eMONSTER_ACTION_ESCAPE);
}

TEST_F(AIActionTest, DeathWithoutSummonsQueuesTheRemovalAfter3000Ms)
{
    cMonster* rabbit = Monster(RABBIT);
    ASSERT_NE(rabbit, nullptr);
    const std::uint32_t id = rabbit->GetObjectId();
    ASSERT_TRUE(rabbit->ChangeState(eMONSTER_ACTION_DIE));
    const std::uint64_t died = mClock;
    // Frames up to and including 3,000 ms after the death keep the corpse; the next one removes it.
    while (mClock + 16 <= died + 3000)
    {
        Frame();
        ASSERT_NE(mObjects->GetMonster(id), nullptr) << "at " << mClock - died << " ms";
    }
    Frame();
    EXPECT_GT(mClock, died + 3000);
    EXPECT_EQ(mObjects->GetMonster(id), nullptr);
    EXPECT_EQ(mGrid.GetMonster(id), nullptr);
}

// The whole loop on the object manager's frame: a regeneration group spawns, its monsters wander, the aggressive
// one chases a player in range, and returns home when the player has gone.
TEST_F(AIActionTest, MonstersSpawnWanderChaseAndReturnHome)
{
    cMonster* wolf = Monster(WOLF);
    cMonster* rabbit = Monster(RABBIT);
    ASSERT_NE(wolf, nullptr);
    ASSERT_NE(rabbit, nullptr);
    const float homeX = wolf->GetX(), homeY = wolf->GetY();
    const float rabbitX = rabbit->GetX(), rabbitY = rabbit->GetY();

    // Wander: within a minute the rabbit has walked somewhere.
    bool wandered = false;
    for (int i = 0; i < 60 && !wandered; ++i)
    {
        RunFor(1000);
        wandered = std::hypot(rabbit->GetX() - rabbitX, rabbit->GetY() - rabbitY) > 10.0f;
    }
    EXPECT_TRUE(wandered);

    // Chase: a player 500 units away is noticed and run to, into the wolf's bite reach.
    cPlayer* player = PlacePlayer(wolf->GetX() + 500.0f, wolf->GetY());
    RunFor(1000);
    EXPECT_EQ(ActionOf(wolf), eMONSTER_ACTION_FOLLOW);
    RunFor(3000);
    EXPECT_LT(std::hypot(player->GetX() - wolf->GetX(), player->GetY() - wolf->GetY()), 250.0f);
    EXPECT_EQ(wolf->GetTarget(), player);

    // The player runs off: the wolf follows him to the edge of its combat range (1,200 from where the fight began),
    // gives up and walks back within its home range.
    player->SetPosition(homeX + 1600.0f, homeY);
    float farthest = 0.0f;
    bool home = false;
    for (int i = 0; i < 600 && !home; ++i)
    {
        RunFor(100);
        const float away = std::hypot(wolf->GetX() - homeX, wolf->GetY() - homeY);
        farthest = std::max(farthest, away);
        home = farthest > 1000.0f && ActionOf(wolf) == eMONSTER_ACTION_MOVE && !wolf->IsInCombat() && away < 900.0f;
    }
    EXPECT_GT(farthest, 1000.0f);
    EXPECT_TRUE(home);
}
