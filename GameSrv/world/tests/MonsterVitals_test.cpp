/*
 * Checks a monster's HP and MP, the values derived from its statuses, and the rolls it makes
 * against a target. The fixture edits the sample monster's table record before placing the
 * monster, so that HP starts at 1000 and MP at 300 and percentages are easy to follow. Tests then
 * act on the monster directly and read the answer, the recorded broadcasts or the log line. Later
 * edits of the same record, such as the escape rule, affect monsters that are already initialised.
 */
#include <cstring>

#include "GameSrv/protocol/MonsterProtocol.h"
#include "GameSrv/world/tests/MonsterTestWorld.h"

namespace
{
class MonsterVitals : public MonsterWorld
{
protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        record = MONSTERTABLE->GetMonsterScript(TEST_MONSTER);
        ASSERT_NE(record, nullptr);
        record->mMaxHP = 1000;
        record->mMaxMP = 300;
        Place(monsters[0], 1, 12000.0f, 12000.0f);
        // Anything sent while the monster was being placed is dropped, so tests count their own
        // messages from zero.
        gBroadcasts.clear();
    }

    cMonster& m() { return monsters[0]; }
    std::uint32_t ActionType() { return m().GetCurrentAction()->GetType(); }
    cMonsterScript* record = nullptr;
};

constexpr ObjectKey PLAYER{eOBJECTTYPE_PLAYER, 11};
} // namespace

TEST_F(MonsterVitals, DerivedValuesRoundDownButTakeAlmostWholePointsAndNeverGoBelowZero)
{
    // A fraction just above 0.999 counts as a whole point, so 12.9991 gives 13 and 12.9989 gives
    // 12. A negative value ends at 0, which matters because the result is unsigned.
    const std::pair<float, std::uint32_t> cases[] = {{12.9989f, 12}, {12.9991f, 13}, {-3.5f, 0}, {40.0f, 40}};
    m().StatusPer()[0] = -100.0f; // leaves the flat part alone
    for (const auto& [flat, expected] : cases)
    {
        m().StatusPlus()[0] = flat;
        EXPECT_EQ(m().Combat().CalcPhyAttack(0), expected) << flat;
    }
}

TEST_F(MonsterVitals, CastSpeedRateIsBoundedToItsRange)
{
    // The rate is 1 + percent / 100 held between 0.1 and 1.9: -100 would give 0 and 150 would give
    // 2.5.
    const std::pair<float, float> cases[] = {{0.0f, 1.0f}, {-100.0f, 0.1f}, {150.0f, 1.9f}, {50.0f, 1.5f}};
    for (const auto& [percent, expected] : cases)
    {
        m().StatusPer()[15] = percent;
        EXPECT_FLOAT_EQ(m().Combat().GetCastSpeedRate(), expected) << percent;
    }
}

TEST_F(MonsterVitals, SkillReachGrowsByTheStatusOfItsRangeType)
{
    // Range type 1 reads index 17, here 100 + 50 %, and type 2 reads index 18, here 100 + 20. Type
    // 3 is unknown: the range comes back unchanged and a line is logged.
    m().StatusPer()[17] = 50.0f;
    m().StatusPlus()[18] = 20.0f;
    EXPECT_FLOAT_EQ(m().Combat().CalcStatusSkillRange(100.0f, 1), 150.0f);
    EXPECT_FLOAT_EQ(m().Combat().CalcStatusSkillRange(100.0f, 2), 120.0f);
    EXPECT_FLOAT_EQ(m().Combat().CalcStatusSkillRange(100.0f, 3), 100.0f);
    EXPECT_TRUE(Logged("cMonster::CalcStatusSkillRange mRangeType[3] Err"));
}

TEST_F(MonsterVitals, ADamagingHitLowersHPAndTellsThoseAround)
{
    // Starts at 9 so that the 0 expected below must have been written by the call.
    std::uint8_t died = 9;
    EXPECT_EQ(m().HPDamage(PLAYER, 150, &died, 1, 0), 150u);
    EXPECT_EQ(died, 0);
    EXPECT_EQ(m().GetHP(), 850u);
    EXPECT_EQ(m().Movement().GetCombatTimeout(), now + record->mCombatTime);
    ASSERT_EQ(gBroadcasts.size(), 1u);
    MsgMonsterHP sent{};
    ASSERT_EQ(gBroadcasts[0].payload.size(), sizeof(sent));
    // Copied into a message object because a byte vector promises no alignment for it; the size
    // was checked first.
    std::memcpy(&sent, gBroadcasts[0].payload.data(), sizeof(sent));
    EXPECT_EQ(sent.head.protocol, NM_MONSTER_HP);
    EXPECT_EQ(sent.hp, 850u);
    EXPECT_EQ(sent.maxHp, 1000u);

    gBroadcasts.clear();
    // The fourth argument decides whether the new HP is broadcast, and the died pointer may be
    // null.
    m().HPDamage(PLAYER, 10, nullptr, 0, 0);
    EXPECT_TRUE(gBroadcasts.empty());
}

TEST_F(MonsterVitals, ALethalHitAnswersTheHPLeftRecordsTheKillerAndMakesTheMonsterDie)
{
    m().HPDamage(PLAYER, 700, nullptr, 0, 0);
    std::uint8_t died = 0;
    // The answer is the HP actually taken: 1000 - 700 leaves 300, however large the hit. The last
    // argument becomes the death kind.
    EXPECT_EQ(m().HPDamage(PLAYER, 5000, &died, 0, 2), 300u);
    EXPECT_EQ(died, 1);
    EXPECT_EQ(m().GetHP(), 0u);
    EXPECT_TRUE(m().GetStateDie());
    EXPECT_FALSE(m().IsInCombat());
    EXPECT_EQ(m().GetKiller(), 11u);
    EXPECT_EQ(m().GetDeathKind(), 2);

    died = 0;
    // Hitting a dead monster takes nothing but still reports it as dead; died was reset so that
    // this shows.
    EXPECT_EQ(m().HPDamage(PLAYER, 10, &died, 0, 0), 0u);
    EXPECT_EQ(died, 1);
}

TEST_F(MonsterVitals, EscapeRuleFleesOnlyWhenTheHitCrossesItsLine)
{
    struct Case
    {
        std::uint8_t rule;
        std::uint32_t first, second; // HP taken before, then by the hit tested
        bool escapes;
    };
    const Case cases[] = {
        {1, 400, 120, true},  // 60 % -> 48 %
        {1, 400, 60, false},  // 60 % -> 54 %
        {1, 500, 100, false}, // 50 % before: never under rule 1
        {2, 690, 20, true},   // 31 % -> 29 %
        {2, 600, 200, true},  // 40 % -> 20 %
        {2, 700, 20, false},  // 30 % before
        {3, 400, 120, false}, // no such rule
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rule " << int(c.rule) << " " << c.first << "+" << c.second);
        // Initialising again restores full HP and ends an escape left over from the previous row.
        ASSERT_TRUE(monsters[1].Init(2, TEST_MONSTER, 0, 1, 0));
        monsters[1].SetPositionAndSpawn(12000.0f, 12100.0f);
        monsters[1].Movement().SetPathFinder(ai.GetPathFinder(1));
        record->mEscapeRule = c.rule;
        record->mEscapeChance = 100;
        monsters[1].HPDamage(PLAYER, c.first, nullptr, 0, 0);
        // The first hit must not cause an escape by itself. This also fixes the edge: falling from
        // 100 % to exactly 50 % under rule 1, or exactly 30 % under rule 2, does not cross the
        // line.
        ASSERT_NE(monsters[1].GetCurrentAction()->GetType(), static_cast<std::uint32_t>(eMONSTER_ACTION_ESCAPE));
        monsters[1].HPDamage(PLAYER, c.second, nullptr, 0, 0);
        EXPECT_EQ(monsters[1].GetCurrentAction()->GetType() == eMONSTER_ACTION_ESCAPE, c.escapes);
    }
}

TEST_F(MonsterVitals, TheEscapeChanceIsRolled)
{
    record->mEscapeRule = 1;
    record->mEscapeChance = 30;
    m().HPDamage(PLAYER, 400, nullptr, 0, 0);
    // Queued right before the tested hit, so the earlier hit cannot use up the draw.
    randoms = {30}; // roll 31 > 30
    m().HPDamage(PLAYER, 120, nullptr, 0, 0);
    EXPECT_NE(ActionType(), static_cast<std::uint32_t>(eMONSTER_ACTION_ESCAPE));
}

TEST_F(MonsterVitals, ATrialMonsterLosesOnePointAHit)
{
    ASSERT_TRUE(monsters[1].Init(2, TEST_MONSTER, 0, 1, 0));
    monsters[1].InitSummoned(nullptr, 1, 12000.0f, 12200.0f, 0, 0, 0, 0, 1);
    // InitSummoned puts the monster into the grid without Place, so it is listed here for TearDown
    // to remove.
    mPlaced.push_back(&monsters[1]);
    const std::uint32_t before = monsters[1].GetHP();
    EXPECT_EQ(monsters[1].HPDamage(PLAYER, 500, nullptr, 0, 0), 1u);
    EXPECT_EQ(before, 9999u);
    EXPECT_EQ(monsters[1].GetHP(), before - 1);
}

TEST_F(MonsterVitals, SpendingAndHealingStayWithinTheirBounds)
{
    // Spending cannot kill: asking for all 1000 points leaves 1 and logs a line. MP below may
    // reach 0 and logs nothing.
    m().HPUse(1000, 0);
    EXPECT_EQ(m().GetHP(), 1u);
    EXPECT_TRUE(Logged("cMonster::HPUse [1,1000,1000]"));
    m().HPAdd(5000, 0, 0, 0, 0, 0);
    EXPECT_EQ(m().GetHP(), 1000u);
    log.clear();
    m().MPUse(300, 0);
    EXPECT_EQ(m().GetMP(), 0u);
    EXPECT_TRUE(log.empty());
    m().MPAdd(5000, 0);
    EXPECT_EQ(m().GetMP(), 300u);
    m().MPDamage(eOBJECTTYPE_PLAYER, 11, 100, 1);
    EXPECT_EQ(m().GetMP(), 200u);
}

TEST_F(MonsterVitals, RollsRefuseWhatAMonsterCannotDoToItsTarget)
{
    // Only players take criticals and the damage of a monster's attack.
    EXPECT_FALSE(m().CriticalSuccess(eOBJECTTYPE_MONSTER, 1, 1, 0, 0, 0));
    // Refused calls answer 0 or false alike, so the logged text shows which check stopped each
    // one. Player 77 was not added to the world.
    EXPECT_EQ(m().DamageCalc(eOBJECTTYPE_MONSTER, 1, 0, 1, 1, 0, 0, 0, 0, 100), 0u);
    EXPECT_TRUE(Logged("cMonster::DamageCalc eATTRIBUTETYPE_PHYSICAL target.type[3,1,"));
    EXPECT_EQ(m().DamageCalc(eOBJECTTYPE_PLAYER, 77, 0, 1, 1, 0, 0, 0, 0, 100), 0u);
    EXPECT_TRUE(Logged("cMonster::DamageCalc eATTRIBUTETYPE_PHYSICAL pPlayer == NULL"));
    EXPECT_EQ(m().DamageCalc(eOBJECTTYPE_PLAYER, 77, 4, 1, 1, 0, 0, 0, 0, 100), 0u);
    EXPECT_TRUE(Logged("cMonster::DamageCalc pMonsterSkill[1001,1,4,1,1] == NULL"));
    EXPECT_FALSE(m().AttackSuccess(eOBJECTTYPE_PLAYER, 77, 1, 0, 0, 0));
    EXPECT_TRUE(Logged("cMonster::AttackSuccess pTargetPlayer[77] == NULL"));
    EXPECT_FALSE(m().AttackSuccess(eOBJECTTYPE_PLAYER, 77, 3, 0, 0, 0));
    EXPECT_TRUE(Logged("cMonster::AttackSuccess attributeType[3] ERROR"));
    EXPECT_EQ(m().DotDamageCalc(2, 10, 10, 10, 0, 0, 0, 0, 0), 0u);
    EXPECT_TRUE(Logged("cDamageCalc::DotDamageCalc dotType[0,1,1001] ERROR"));
    EXPECT_EQ(m().ConditionOdd(eOBJECTTYPE_PLAYER, 77, 50, 0), 0u);
    EXPECT_TRUE(Logged("cMonster::ConditionOdd pTarget == NULL[2,77,50,0]"));
}

TEST_F(MonsterVitals, DotDamageUsesTheFixedValueWhenMinimumAndMaximumAgree)
{
    // Same draws, same defence spread: the tick depends only on the value.
    randoms = {0};
    const std::uint32_t ten = m().DotDamageCalc(2, 10, 10, 10, 1, 0, 0, 10000, 1000);
    // With a range of 10 to 20 one draw picks the value, and 0 picks the minimum, the same 10 as
    // the fixed value above.
    randoms = {0, 0};
    EXPECT_EQ(m().DotDamageCalc(2, 10, 10, 20, 1, 0, 0, 10000, 1000), ten);
    // A refused call also answers 0, so two equal results would prove nothing without this.
    EXPECT_GT(ten, 0u);
}
