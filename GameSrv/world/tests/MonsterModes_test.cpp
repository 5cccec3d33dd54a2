#include "GameSrv/services/pools/SummonPatternPool.h"
#include "GameSrv/data/ModeAgent.h"
#include "GameSrv/protocol/MonsterProtocol.h"
#include "GameSrv/world/tests/MonsterTestWorld.h"

namespace
{
// The goblin shaman: mode 0 at the fight's start, mode 1 (threat reset, a storm among its attacks) at half health.
constexpr std::uint32_t MODE_SHAMAN = 1006;
constexpr std::uint32_t STORM = 6;
constexpr ObjectKey PLAYER{eOBJECTTYPE_PLAYER, 11};

class MonsterModes : public MonsterWorld
{
protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        record = MONSTERTABLE->GetMonsterScript(MODE_SHAMAN);
        ASSERT_NE(record, nullptr);
        record->mMaxHP = 100;
        record->mEscapeRule = 0;
        ASSERT_TRUE(m().Init(1, MODE_SHAMAN, 0, 1, 0));
        m().SetPositionAndSpawn(12000.0f, 12000.0f);
        m().Movement().SetPathFinder(ai.GetPathFinder(1));
        ASSERT_TRUE(grid.AddMonster(&m()));
        mPlaced.push_back(&m());
        player = AddPlayer(11, 12100.0f, 12000.0f);
        ASSERT_NE(player, nullptr);
    }
    void TearDown() override
    {
        m().ClearCombatData(0); // the running patterns go back to their pool
        grid.RemovePlayer(player);
        MonsterWorld::TearDown();
    }

    // The modes told to those around, in order.
    std::vector<int> ModesShown() const
    {
        std::vector<int> modes;
        for (const Broadcast& sent : gBroadcasts)
            if (sent.payload.size() == sizeof(MsgMonsterMode) && sent.payload[1] == NM_MONSTER_MODE)
                modes.push_back(sent.payload[sizeof(MsgMonsterMode) - 1]);
        return modes;
    }
    std::int32_t ModeId() const { return m().Modes().GetCurrentMode() ? m().Modes().GetCurrentMode()->mModeId : -1; }
    cRecordingMonster& m() { return monsters[0]; }
    const cRecordingMonster& m() const { return monsters[0]; }
    cSummonPatternPool patterns;
    cMonsterScript* record = nullptr;
    cPlayer* player = nullptr;
};
} // namespace

TEST_F(MonsterModes, TheFightStartsModeZeroAndHalfHealthSwitchesToTheSecondWithItsSkill)
{
    m().AddTakeDamage(PLAYER, 0, 300, eTAKEDAMAGE_HIT); // into the fight, mode 0
    ASSERT_TRUE(m().IsInCombat());
    EXPECT_EQ(ModeId(), 0);
    m().HPDamage(PLAYER, 49, nullptr, 0, 0);
    m().Modes().ProcessMode(16, now);
    EXPECT_EQ(ModeId(), 0); // 51 %
    EXPECT_EQ(m().Combat().GetModeChosenAttack(), eMONSTERATTACK_MAX);

    m().HPDamage(PLAYER, 1, nullptr, 0, 0);
    m().Modes().ProcessMode(16, now);
    EXPECT_EQ(ModeId(), 1);
    EXPECT_EQ(ModesShown(), (std::vector<int>{0, 1}));
    EXPECT_EQ(m().Targets().GetThreat(11), 0); // the mode resets the threat
    EXPECT_EQ(m().Modes().GetTimeInMode(), 0u);

    // The second mode brings its storm into the attacks.
    randoms = {0};
    m().Modes().ProcessMode(16, now);
    EXPECT_EQ(m().Combat().GetModeChosenAttack(), STORM);
    EXPECT_EQ(m().Combat().GetAttackType(), STORM);
    EXPECT_EQ(m().Combat().SelectSkill(), STORM);
    EXPECT_EQ(m().Combat().GetCurrentAttackType(), STORM);

    // Leaving the fight ends the mode.
    m().LeaveCombat();
    EXPECT_EQ(ModeId(), -1);
    EXPECT_EQ(ModesShown().back(), 255);
}

TEST_F(MonsterModes, NoModeStepBeforeTheNextAttackTime)
{
    m().AddTakeDamage(PLAYER, 0, 300, eTAKEDAMAGE_HIT);
    m().HPDamage(PLAYER, 60, nullptr, 0, 0);
    m().Combat().SetAttackTime(now);
    m().Modes().ProcessMode(16, now);
    EXPECT_EQ(ModeId(), 0);
    EXPECT_EQ(m().Modes().GetTimeInMode(), 16u);
    m().Modes().ProcessMode(16, now + 500);
    EXPECT_EQ(ModeId(), 1);
}

TEST_F(MonsterModes, ConditionsByKind)
{
    m().AddTakeDamage(PLAYER, 0, 300, eTAKEDAMAGE_HIT);
    m().HPDamage(PLAYER, 40, nullptr, 0, 0); // 60 %
    m().Modes().ProcessMode(1000, now);      // 1 s in the mode
    struct Case
    {
        std::uint8_t kind;
        std::uint32_t value;
        bool holds;
    };
    const Case cases[] = {
        {0, 0, true},    {2, 1000, true}, {2, 1001, false}, {3, 60, true},
        {3, 59, false},  {4, 0, true},    {9, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m().Modes().CheckModeCondition(c.kind, c.value), c.holds) << int(c.kind) << " " << c.value;

    // An event is consumed by the first test that takes it.
    m().Modes().SetModeEvent(7);
    EXPECT_FALSE(m().Modes().CheckModeCondition(5, 6));
    EXPECT_TRUE(m().Modes().CheckModeCondition(5, 7));
    EXPECT_FALSE(m().Modes().CheckModeCondition(5, 7));
}

TEST_F(MonsterModes, TheModeDecidesWhichInfluencesTheMonsterRefuses)
{
    struct Case
    {
        std::uint8_t kind;
        std::uint16_t code;
        bool inModeZero, inModeOne;
    };
    const Case cases[] = {
        {2, 2, false, true},     // named by the second mode
        {1, 551, false, true},   // covered by its general immunity
        {2, 569, false, true},
        {2, 553, false, false},  // not covered
        {2, 0, false, false},
    };
    m().AddTakeDamage(PLAYER, 0, 300, eTAKEDAMAGE_HIT);
    for (const Case& c : cases)
        EXPECT_EQ(m().IsImmuneByKind(c.kind, c.code), c.inModeZero) << c.code;
    m().HPDamage(PLAYER, 60, nullptr, 0, 0);
    m().Modes().ProcessMode(16, now);
    ASSERT_EQ(ModeId(), 1);
    for (const Case& c : cases)
        EXPECT_EQ(m().IsImmuneByKind(c.kind, c.code), c.inModeOne) << c.code;
    EXPECT_FALSE(m().HasImmuneEntry(0));
    EXPECT_FALSE(m().HasImmuneEntry(7));
}

TEST_F(MonsterModes, AGenerationPatternLaysItsSummonsStepByStep)
{
    // The second mode's pattern: one scout 200 to 399 units away at -90, 0 and 90 degrees from the shaman's
    // facing, the steps 0, 500 and 1,000 ms apart.
    m().SetDirection(0.0f); // facing -y
    m().AddTakeDamage(PLAYER, 0, 300, eTAKEDAMAGE_HIT);
    m().HPDamage(PLAYER, 60, nullptr, 0, 0);
    m().Modes().ProcessMode(16, now);
    ASSERT_EQ(ModeId(), 1);
    ASSERT_EQ(m().Modes().GetSummonPatternList().count, 1u);

    struct Step
    {
        std::uint64_t at;
        std::size_t summoned; // summons of the mode after the run
    };
    const Step steps[] = {{now, 1}, {now + 499, 1}, {now + 500, 2}, {now + 1499, 2}, {now + 1500, 3}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.at - now);
        randoms = {50}; // 250 units away
        m().Modes().ProcessSummonPatterns(step.at);
        ASSERT_EQ(m().GetSummonListSet()[1].size(), step.summoned);
        // The shaman walks off: the pattern keeps the place it started from.
        m().SetPosition(12600.0f, 12600.0f);
    }
    EXPECT_EQ(m().Modes().GetSummonPatternList().count, 0u); // ended after its last step
}
