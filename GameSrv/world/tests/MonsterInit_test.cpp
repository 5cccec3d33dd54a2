/*
 * Checks what Init makes of a monster kind and a zone entry, and the rules that hold afterwards
 * for its life countdown, action switches, derived figures and modes. The tests initialise
 * monsters of the fixture directly and step them with Update, so time passes in the amounts they
 * give. Random draws come from the values a test puts in randoms, and refusals are confirmed
 * through the captured log.
 */
#include <cmath>
#include <numbers>

#include "GameSrv/data/ModeAgent.h"
#include "GameSrv/world/monster/AIAction.h"
#include "GameSrv/world/tests/MonsterTestWorld.h"

namespace
{
// Entries 1001 (group spread 5, life 300 ms), 1002 (spread 6, life 301 ms), 1003 (spread 5).
constexpr const char* kZone = "1 {\t1\t0\t5\t15000\t0\t0\t0\n\t1001\t12000\t12000\t0\t0\t300\t0\t0\n}\n"
                              "2 {\t1\t0\t6\t15000\t0\t0\t0\n\t1001\t12000\t12000\t0\t0\t301\t0\t0\n}\n"
                              "3 {\t1\t0\t5\t15000\t0\t0\t0\n\t1001\t12000\t12000\t0\t0\t0\t0\t0\n}\n";

// Loads the zone above before each test. Its rows all carry the same 1001, but the entries are
// addressed as 1001, 1002 and 1003, one for each group.
class MonsterInit : public MonsterWorld
{
protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        LoadTestZone(kZone);
    }
};
} // namespace

TEST_F(MonsterInit, AScaleOfZeroRefusesTheMonster)
{
    cMonsterScript* record = MONSTERTABLE->GetMonsterScript(TEST_MONSTER);
    ASSERT_NE(record, nullptr);
    record->mScale = 0.0f;
    EXPECT_FALSE(monsters[0].Init(1, TEST_MONSTER, 1001, 0, TEST_ZONE));
    EXPECT_TRUE(Logged("cMonsterScript MonsterScale ERROR - 0"));
}

TEST_F(MonsterInit, AnUnknownKindIsRefused)
{
    EXPECT_FALSE(monsters[0].Init(1, 99999, 1001, 0, TEST_ZONE));
    EXPECT_TRUE(Logged("Monster::Init pMonsterScript[99999]"));
}

TEST_F(MonsterInit, ASpreadOfFiveTakesTheEntrysPoint)
{
    ASSERT_TRUE(monsters[0].Init(1, TEST_MONSTER, 1001, 0, TEST_ZONE));
    // A spread of 5 draws no random number, so the position is exactly the entry's.
    EXPECT_EQ(randomCalls, 0u);
    EXPECT_FLOAT_EQ(monsters[0].GetX(), 12000.0f);
    EXPECT_FLOAT_EQ(monsters[0].GetY(), 12000.0f);
    EXPECT_EQ(monsters[0].GetMapIndex(), 1);
    EXPECT_FLOAT_EQ(monsters[0].Movement().GetSpawnPoint().x, 12000.0f);
    EXPECT_EQ(monsters[0].GetHP(), 80u);
    EXPECT_FLOAT_EQ(monsters[0].GetObjectRadius(), 30.0f);
    EXPECT_EQ(monsters[0].GetSizePercent(), 100);
    EXPECT_EQ(monsters[0].GetCurrentAction()->GetType(), static_cast<std::uint32_t>(eMONSTER_ACTION_MOVE));
    EXPECT_EQ(monsters[0].GetLifeCountdown(), 300u);
}

TEST_F(MonsterInit, ASpreadOfSixTriesScatteredPointsFirst)
{
    // x = 12000 + (5 mod 6) - (0 mod 6), y likewise.
    randoms = {5, 0, 5, 0};
    ASSERT_TRUE(monsters[0].Init(1, TEST_MONSTER, 1002, 0, TEST_ZONE));
    // Two draws for each axis, four in all, so the first scattered point was accepted.
    EXPECT_EQ(randomCalls, 4u);
    EXPECT_FLOAT_EQ(monsters[0].GetX(), 12005.0f);
    EXPECT_FLOAT_EQ(monsters[0].GetY(), 12005.0f);
}

TEST_F(MonsterInit, ADirectionOf1000OrMoreIsRandom999IsKept)
{
    // The table hands out its entries as const; the cast lets the test set a direction before Init
    // reads it.
    auto* entry = const_cast<sRegenInfo*>(MONSTERTABLE->GetRegenInfo(TEST_ZONE, 1003));
    ASSERT_NE(entry, nullptr);
    entry->mDirection = 999.0f;
    ASSERT_TRUE(monsters[0].Init(1, TEST_MONSTER, 1003, 0, TEST_ZONE));
    // Below 1000 the value is taken unchanged, without conversion from degrees.
    EXPECT_FLOAT_EQ(monsters[0].GetDirection(), 999.0f);

    entry->mDirection = 1000.0f;
    randoms = {0}; // (0 mod 359) - 179 degrees
    ASSERT_TRUE(monsters[1].Init(2, TEST_MONSTER, 1003, 0, TEST_ZONE));
    // The drawn angle is in degrees and stored in radians: -179 becomes about -3.12.
    EXPECT_FLOAT_EQ(monsters[1].GetDirection(), -179.0f * std::numbers::pi_v<float> / 180.0f);
}

TEST_F(MonsterInit, ALifeCountdownEndsInTheFrameThatReachesIt)
{
    ASSERT_TRUE(monsters[0].Init(1, TEST_MONSTER, 1001, 0, TEST_ZONE)); // 300 ms
    ASSERT_TRUE(monsters[1].Init(2, TEST_MONSTER, 1002, 0, TEST_ZONE)); // 301 ms
    // The same step of 300 ms brings the first countdown to 0, which already kills, and leaves the
    // second at 1.
    monsters[0].Update(300, 0);
    monsters[1].Update(300, 0);
    EXPECT_TRUE(monsters[0].GetStateDie());
    EXPECT_TRUE(monsters[0].IsQuietDeath());
    EXPECT_FALSE(monsters[1].GetStateDie());
    EXPECT_EQ(monsters[1].GetLifeCountdown(), 1u);
    // A step larger than the remaining 1 ms must end the life as well, not wrap round below zero.
    monsters[1].Update(300, 0);
    EXPECT_TRUE(monsters[1].GetStateDie());
    // The death goes to the players around, the monster excluded.
    ASSERT_EQ(gBroadcasts.size(), 2u);
    EXPECT_EQ(gBroadcasts[0].scope, 'e');
    EXPECT_EQ(gBroadcasts[0].payload, (std::vector<std::uint8_t>{4, 14, 1, 0, 0, 0}));
}

TEST_F(MonsterInit, TheLifeCountdownRunsOnlyOutOfCombat)
{
    ASSERT_TRUE(monsters[0].Init(1, TEST_MONSTER, 1001, 0, TEST_ZONE));
    // In combat while wandering: an Attack without a target would end the fight in its first frame.
    monsters[0].EnterCombat();
    EXPECT_TRUE(monsters[0].IsInCombat());
    // More than three times the entry's 300 ms, yet the monster lives: in combat the time is added
    // to the combat clock instead.
    monsters[0].Update(1000, 0);
    EXPECT_FALSE(monsters[0].GetStateDie());
    EXPECT_EQ(monsters[0].GetTimeInCombat(), 1000u);
    // Going back to wandering ends the combat and starts the countdown afresh.
    ASSERT_TRUE(monsters[0].ChangeState(eMONSTER_ACTION_MOVE));
    EXPECT_FALSE(monsters[0].IsInCombat());
    EXPECT_EQ(monsters[0].GetLifeCountdown(), 300u); // the entry's life again
}

TEST_F(MonsterInit, TheActionSwitchKeepsTheDeadDead)
{
    ASSERT_TRUE(monsters[0].Init(1, TEST_MONSTER, 1001, 0, TEST_ZONE));
    // Neither 2 nor 10 is accepted as an action, and the switch reports this by returning false.
    EXPECT_FALSE(monsters[0].ChangeState(2));
    EXPECT_FALSE(monsters[0].ChangeState(10));
    ASSERT_TRUE(monsters[0].ChangeState(eMONSTER_ACTION_DIE));
    // The death state must survive a switch to moving. Idle, tried after it, does become the
    // current action.
    monsters[0].ChangeState(eMONSTER_ACTION_MOVE);
    EXPECT_TRUE(monsters[0].GetStateDie());
    monsters[0].ChangeState(eMONSTER_ACTION_IDLE);
    EXPECT_EQ(monsters[0].GetCurrentAction()->GetType(), static_cast<std::uint32_t>(eMONSTER_ACTION_IDLE));
}

TEST_F(MonsterInit, DerivedSpeedHitPointsAndSize)
{
    ASSERT_TRUE(monsters[0].Init(1, TEST_MONSTER, 1001, 0, TEST_ZONE));
    EXPECT_EQ(monsters[0].SetMoveSpeed(120, 1), 120);
    // The percentage applies to the base speed and the flat bonus is added last, unscaled.
    monsters[0].StatusPer()[MONSTER_STATUS_MOVE_SPEED] = 50.0f;
    monsters[0].StatusPlus()[MONSTER_STATUS_MOVE_SPEED] = 5.0f;
    EXPECT_EQ(monsters[0].GetMoveSpeed(), 185); // 120 + 60 + 5
    // Slot 9 is the maximum of hit points and follows the same rule, from the record's 80.
    monsters[0].StatusPer()[9] = 50.0f;
    monsters[0].StatusPlus()[9] = 3.0f;
    EXPECT_EQ(monsters[0].GetMaxHP(), 123u); // 80 x 1.5 + 3

    log.clear();
    // -100 % leaves a size of 0, so the radius is held at 1 and the log tells of it. One percent
    // lower is logged as out of range too.
    monsters[0].GetFixedObjectSize(-100);
    EXPECT_FLOAT_EQ(monsters[0].GetObjectRadius(), 1.0f);
    EXPECT_TRUE(Logged("cMonster::GetFixedObjectSize() <= 0"));
    EXPECT_FALSE(Logged("sizePer < -100"));
    // Emptied so that the checks below see the messages of the next call alone.
    log.clear();
    monsters[0].GetFixedObjectSize(-101);
    EXPECT_TRUE(Logged("cMonster::GetFixedObjectSize() sizePer < -100"));
    EXPECT_TRUE(Logged("cMonster::GetFixedObjectSize() <= 0"));
    monsters[0].GetFixedObjectSize(50);
    // Reckoned from the original radius of 30, not from the 1 left by the calls before.
    EXPECT_FLOAT_EQ(monsters[0].GetObjectRadius(), 45.0f);
    EXPECT_EQ(monsters[0].GetSizePercent(), 150);
}

TEST_F(MonsterInit, AKindWithAModeFileGetsItsModes)
{
    ASSERT_TRUE(monsters[0].Init(1, 1006, 0, 1, 0));
    ASSERT_NE(monsters[0].Modes().GetModeAgent(), nullptr);
    EXPECT_NE(monsters[0].Modes().GetModeAgent()->GetMode(1), nullptr);
    // The modes are loaded with the kind, but none is current until a fight brings one.
    EXPECT_EQ(monsters[0].Modes().GetCurrentMode(), nullptr);
    ASSERT_TRUE(monsters[1].Init(2, TEST_MONSTER, 0, 1, 0));
    EXPECT_EQ(monsters[1].Modes().GetModeAgent(), nullptr);
}
