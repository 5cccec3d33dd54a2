// The combat formulas against a constant table of the tests' own.
#include "GameSrv/world/combat/DamageCalc.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "GameSrv/data/StatusTable.h"
#include "GameSrv/data/tests/TableFixture.h"
#include "GameSrv/services/GameLog.h"
#include "GameSrv/world/combat/CombatRandom.h"

namespace
{
// The attacker and target types the formulas tell apart; the hit chance test also passes 4, which
// is refused.
constexpr std::uint8_t PLAYER_KIND = 2;
constexpr std::uint8_t MONSTER_KIND = 3;

// Loads a test's own constants into a real status table and collects the log lines, since several
// formulas report bad input there and still return a number.
class DamageCalcTest : public TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        mPreviousSink = SetLogSink([this](std::string_view line) {
            log.emplace_back(line);
            return true;
        });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it has to be taken out before the fixture is
        // destroyed; a later log line would otherwise write into a dead vector.
        SetLogSink(std::move(mPreviousSink));
        TableFixture::TearDown();
    }
    // The constants of one test; the loader insists on 401 and 431.
    void Constants(const std::string& rows)
    {
        Write("DamageCalc.txt", "401 1\n431 1\n" + rows);
        // A failed ASSERT leaves just this helper, not the test that called it, so the test would
        // go on with an incomplete table.
        ASSERT_TRUE(table.LoadDamageCalc("./Script/Resource/DamageCalc.txt")) << table.GetLoadError();
    }

    cStatusTable table;
    // The calculator keeps a pointer to the table, so the table is declared first and outlives it.
    cDamageCalc calc{&table};
    std::vector<std::string> log;

private:
    LogSink mPreviousSink;
};

// The magic constants repeat the physical ones 30 numbers higher with equal values, so a
// difference between the two results comes from the formula and not from the table.
constexpr const char* HIT_CONSTANTS = "104 5\n105 2\n106 -40\n107 3\n108 1\n109 -40\n110 2\n111 10\n112 0.1\n"
                                      "134 5\n135 2\n136 -40\n137 3\n138 1\n139 -40\n140 2\n141 10\n142 0.1\n";

// Hit less dodge plus skill hit is scaled by the percent bonus: (50 - 20 + 10) x 1.5 = 60. The
// flat bonus is weighted by constant 112, so 9 adds 0.9 and 99.9 is cut to 99. The result is held
// between 35 and 100.
TEST_F(DamageCalcTest, HitChanceClampsTruncatesAndWeighsTheLevelGap)
{
    Constants(HIT_CONSTANTS);
    struct Case
    {
        const char* what;
        // Both are unsigned, so 10 - 5000 would wrap to a huge number if subtracted as they are;
        // the third case guards against that.
        std::uint32_t hit, dodge;
        std::int32_t skillHit;
        std::uint8_t type, attackerLv, targetLv;
        std::uint32_t flat, percent;
        std::int32_t physical, magic;
    } cases[] = {
        {"plain", 60, 10, 0, PLAYER_KIND, 10, 10, 0, 0, 50, 50},
        {"below 35", 10, 50, 0, PLAYER_KIND, 10, 10, 0, 0, 35, 35},
        {"dodge far above the hit never wraps to a hit", 10, 5000, 0, PLAYER_KIND, 10, 10, 0, 0, 35, 35},
        {"above 100", 200, 0, 0, PLAYER_KIND, 10, 10, 0, 0, 100, 100},
        {"99.9 truncates", 99, 0, 0, PLAYER_KIND, 10, 10, 9, 0, 99, 99},
        {"skill hit and percent", 50, 20, 10, PLAYER_KIND, 10, 10, 0, 50, 60, 60},
        // (2 x 5)^2 = 100, bounded at -40; the magic penalty is a hundredth: -1.
        {"player two levels below", 100, 0, 0, PLAYER_KIND, 10, 12, 0, 0, 60, 99},
        // 2 x 3 = 6, and 6 / 100 for magic.
        {"monster two levels below", 100, 0, 0, MONSTER_KIND, 10, 12, 0, 0, 94, 99},
        {"three levels above", 60, 0, 0, PLAYER_KIND, 13, 10, 0, 0, 66, 66},
        {"bonus bounded", 60, 0, 0, PLAYER_KIND, 30, 10, 0, 0, 70, 70},
        {"bad attacker type", 60, 0, 0, 4, 10, 10, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(calc.PhyAttackSuccess100(c.hit, c.dodge, c.skillHit, c.type, c.attackerLv, c.targetLv, c.flat,
                                           c.percent),
                  c.physical)
            << c.what;
        EXPECT_EQ(calc.MagAttackSuccess130(c.hit, c.dodge, c.skillHit, c.type, c.attackerLv, c.targetLv, c.flat,
                                           c.percent),
                  c.magic)
            << c.what;
    }
    // One line from each function for the bad type, and none from the other cases.
    EXPECT_EQ(log, (std::vector<std::string>{"cDamageCalc::PhyAttackSuccess100 attackerType[4] ERROR",
                                             "cDamageCalc::MagAttackSuccess130 attackerType[4] ERROR"}));
}

TEST_F(DamageCalcTest, EqualLevelsTakeTheAttackerAtOrAboveBranch)
{
    // A negative bound of the bonus shows which branch ran: the penalty branch would give 0 at a gap of 0.
    Constants("104 1\n105 1\n106 -40\n110 2\n111 -5\n112 1\n");
    // The bonus is the smaller of 0 and -5, which gives 60 - 5 = 55; the penalty branch would
    // leave 60.
    EXPECT_EQ(calc.PhyAttackSuccess100(60, 0, 0, PLAYER_KIND, 20, 20, 0, 0), 55);
}

// A value just short of a whole number counts as that number: 12.9991 gives 13, while 12.998 is
// cut to 12. The percent bonus is applied before the flat one: 10 x 1.5 + 2 = 17.
TEST_F(DamageCalcTest, CriticalRoundsNearlyWholeValuesAndBoundsTheLevelFactor)
{
    Constants("201 1\n202 1\n205 2\n206 1\n207 0.2\n208 1\n209 20\n210 1.2\n211 1\n"
              "231 1\n232 1\n235 2\n236 1\n237 0.2\n238 1\n239 20\n240 1.8\n241 1\n");
    struct Case
    {
        const char* what;
        float base;
        std::uint8_t attackerLv, targetLv;
        std::int32_t flat, itemFlat;
        float resist;
        std::uint32_t flatBonus, percentBonus;
        // At equal levels magic matches physical and is not raised to the 1.8 minimum, so equal
        // levels do not take the attacker-above branch here, unlike in the hit chance.
        std::int32_t physical, magic;
    } cases[] = {
        {"12.9991 rounds up", 12.9991f, 10, 10, 0, 0, 0.0f, 0, 0, 13, 13},
        {"12.998 truncates", 12.998f, 10, 10, 0, 0, 0.0f, 0, 0, 12, 12},
        {"negative floors at 0", 10.0f, 10, 10, 0, 0, 50.0f, 0, 0, 0, 0},
        {"flats add", 10.0f, 10, 10, 2, 3, 0.0f, 0, 0, 15, 15},
        // 10 / 20 + 1 = 1.5: at most 1.2 physical, at least 1.8 magic.
        {"attacker ten levels above", 10.0f, 20, 10, 0, 0, 0.0f, 0, 0, 12, 18},
        // (100 - 5 x 2) / 100 = 0.9.
        {"target five levels above", 10.0f, 10, 15, 0, 0, 0.0f, 0, 0, 9, 9},
        {"bonuses", 10.0f, 10, 10, 0, 0, 0.0f, 2, 50, 17, 17},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(calc.PhyCritical(c.base, 0, c.attackerLv, c.targetLv, 0.0f, 0.0f, c.flat, c.itemFlat, c.resist,
                                   c.flatBonus, c.percentBonus),
                  c.physical)
            << c.what;
        EXPECT_EQ(calc.MagCritical(c.base, 0, c.attackerLv, c.targetLv, 0.0f, 0.0f, c.flat, c.itemFlat, c.resist,
                                   c.flatBonus, c.percentBonus),
                  c.magic)
            << c.what;
    }
}

TEST_F(DamageCalcTest, MonsterCritical)
{
    Constants("261 1\n264 2\n265 1\n266 0.2\n267 1\n268 20\n269 1\n");
    // 10 x 1.5 + 2 = 17.
    EXPECT_EQ(calc.MonsterCritical(10, 10, 10, 50, 2, 0.0f), 17);
    // x (10 / 20 + 1).
    EXPECT_EQ(calc.MonsterCritical(10, 20, 10, 50, 2, 0.0f), 25);
    // The last argument is subtracted like a resistance, and 10 - 30 is floored at 0.
    EXPECT_EQ(calc.MonsterCritical(10, 10, 10, 0, 0, 30.0f), 0);
}

// Defence factor 1 - def / (def + 100); the level factors of a player below a player (20, 1, 0.2) and below a
// monster (10, 1, 0.2); 1 otherwise. Magic: the same but 0.5 otherwise.
constexpr const char* DAMAGE_CONSTANTS =
    "501 1\n502 1\n503 1\n504 1\n505 1\n506 100\n509 20\n510 1\n511 0.2\n512 10\n513 1\n514 0.2\n515 1\n"
    "531 1\n532 1\n533 1\n534 1\n535 1\n536 100\n539 20\n540 1\n541 0.2\n542 10\n543 1\n544 0.2\n545 0.5\n"
    "601 1\n602 1\n603 1\n604 1\n605 1\n606 100\n615 1\n"
    "631 1\n632 1\n633 1\n634 1\n635 1\n636 100\n645 2\n";

// Percent applies to the attack and not to the flat part: 200 x 1.5 + 20 = 320. Of the skill terms
// the factor comes first and the addition after it: 100 x 1.5 + 10 = 160.
TEST_F(DamageCalcTest, DamageOfOneHit)
{
    Constants(DAMAGE_CONSTANTS);
    struct Case
    {
        const char* what;
        std::uint8_t attackerType, attackerLv, targetType, targetLv;
        std::uint32_t attack;
        std::int32_t flat, percent;
        std::uint32_t defence;
        // A raw result below 1 returns 1 at once and skips both skill terms. That is why raw 0.5
        // ignores a factor of 1000, while raw 1.5 is multiplied by 0 and gives 0.
        float add, factor;
        std::int32_t physical, magic;
    } cases[] = {
        {"no defence", PLAYER_KIND, 10, MONSTER_KIND, 10, 200, 0, 0, 0, 0.0f, 1.0f, 200, 100},
        {"defence halves", PLAYER_KIND, 10, MONSTER_KIND, 10, 200, 0, 0, 100, 0.0f, 1.0f, 100, 50},
        {"skill terms", PLAYER_KIND, 10, MONSTER_KIND, 10, 200, 0, 0, 100, 10.0f, 1.5f, 160, 85},
        {"flat and percent", PLAYER_KIND, 10, MONSTER_KIND, 10, 200, 20, 50, 0, 0.0f, 1.0f, 320, 160},
        {"raw 0.5 gives 1 whatever the factor", PLAYER_KIND, 10, MONSTER_KIND, 10, 1, 0, -50, 0, 100.0f, 1000.0f, 1, 1},
        {"raw 1.5 with factor 0", PLAYER_KIND, 10, MONSTER_KIND, 10, 3, 0, -50, 0, 0.0f, 0.0f, 0, 1},
        {"player five below a monster", PLAYER_KIND, 10, MONSTER_KIND, 15, 200, 0, 0, 0, 0.0f, 1.0f, 100, 100},
        {"player five below a player", PLAYER_KIND, 10, PLAYER_KIND, 15, 200, 0, 0, 0, 0.0f, 1.0f, 40, 40},
        {"monster below keeps the plain factor", MONSTER_KIND, 10, PLAYER_KIND, 15, 200, 0, 0, 0, 0.0f, 1.0f, 200, 100},
    };
    // Five levels below a monster the factor is (100 - 5 x 10) / 100 = 0.5. Below a player (100 -
    // 5 x 20) / 100 is 0, so the floor of 0.2 holds and 200 becomes 40.
    for (const Case& c : cases)
    {
        EXPECT_EQ(calc.PhyDamage(c.attackerType, c.attackerLv, c.targetType, c.targetLv, c.attack, c.flat, c.percent,
                                 c.defence, c.add, c.factor),
                  c.physical)
            << c.what;
        // Below a higher target the level factor replaces the usual 0.5 of magic and does not
        // multiply it, so both kinds give 100 against the monster.
        EXPECT_EQ(calc.MagDamage(c.attackerType, c.attackerLv, c.targetType, c.targetLv, c.attack, c.flat, c.percent,
                                 c.defence, c.add, c.factor),
                  c.magic)
            << c.what;
    }
}

// The count keeps its fraction: 10,000 / 3,000 is 3.33, so 1000 gives 300 per tick. The flat part
// is added after the division, 1000 x 0.5 / 2 + 10 = 260, and the magic constant 645 then doubles
// the sum to 520.
TEST_F(DamageCalcTest, DamageOverTimeDividesByTheTickCountAsAFraction)
{
    Constants(DAMAGE_CONSTANTS);
    struct Case
    {
        const char* what;
        std::uint32_t attack;
        std::int32_t flat;
        std::uint32_t defence, total, tick;
        std::int32_t physical, magic;
        // Without one full tick the damage is not divided at all, and the case is logged.
        bool logged;
    } cases[] = {
        {"10,000 over 3,000 divides by 3.33", 1000, 0, 0, 10'000, 3'000, 300, 600, false},
        {"flat per tick after the defence", 1000, 10, 100, 4'000, 2'000, 260, 520, false},
        {"shorter than one tick", 1000, 0, 0, 2'000, 3'000, 1000, 2000, true},
        {"no tick time", 1000, 0, 0, 2'000, 0, 1000, 2000, true},
        {"at least 1", 0, 0, 0, 10'000, 3'000, 1, 1, false},
    };
    for (const Case& c : cases)
    {
        log.clear();
        EXPECT_EQ(calc.PhyDotDamage600(PLAYER_KIND, 10, MONSTER_KIND, 10, c.attack, c.flat, 0, c.defence, c.total,
                                       c.tick),
                  c.physical)
            << c.what;
        EXPECT_EQ(calc.MagDotDamage630(PLAYER_KIND, 10, MONSTER_KIND, 10, c.attack, c.flat, 0, c.defence, c.total,
                                       c.tick),
                  c.magic)
            << c.what;
        // Two lines, one from the physical and one from the magic function.
        EXPECT_EQ(log.size(), c.logged ? 2u : 0u) << c.what;
    }
    log.clear();
    calc.PhyDotDamage600(PLAYER_KIND, 10, MONSTER_KIND, 12, 1000, 5, 7, 0, 2'000, 3'000);
    // The line lists the total and tick times first, then the remaining arguments in call order.
    EXPECT_EQ(log,
              std::vector<std::string>{"cDamageCalc::PhyDotDamage600 valueG == 0 [2000,3000][2,10,3,12,1000,5,7,0]"});
}

// Each level the target is above takes a tenth, down to a factor of 0.1: five levels make 30 into
// 15, twenty make it 3. Each level the attacker is above adds a tenth up to 1.5, so both 5 and 20
// levels give 45.
TEST_F(DamageCalcTest, ConditionOdds)
{
    Constants("901 10\n902 1\n903 0.1\n904 10\n905 1.5\n931 10\n932 1\n933 0.1\n934 10\n935 1.5\n");
    struct Case
    {
        std::int32_t odds;
        std::uint8_t attackerLv, targetLv;
        std::int32_t result;
    } cases[] = {
        {30, 10, 10, 30}, {30, 10, 15, 15}, {30, 10, 30, 3}, {30, 15, 10, 45}, {30, 30, 10, 45}, {-10, 10, 10, 0},
    };
    for (const Case& c : cases)
    {
        // The plus sign prints the level as a number; an 8-bit value would come out as a
        // character.
        EXPECT_EQ(calc.PhyConditionOdd900(c.odds, c.attackerLv, c.targetLv), c.result) << c.odds << " " << +c.targetLv;
        EXPECT_EQ(calc.MagConditionOdd930(c.odds, c.attackerLv, c.targetLv), c.result) << c.odds << " " << +c.targetLv;
    }
    // Just the negative odds are logged, once by each function, and they count as 0.
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(DamageCalcTest, Heals)
{
    Constants("");
    // The percent applies to the base alone: 100 x 1.5 + 10 = 160.
    EXPECT_EQ(calc.HealHP1200(100, 10, 50, 0, 0, 0, 0), 160);
    // 160 x 1.5 + 5 + 5.
    EXPECT_EQ(calc.HealHP1200(100, 10, 50, 5, 20, 5, 30), 250);
    EXPECT_EQ(calc.HealHP1200(100, -200, 0, 0, 0, 0, 0), 0);
    // 900 is divided by the fractional tick count 3.33, which gives 270.
    EXPECT_EQ(calc.DotHealHP1230(900, 0, 0, 10'000, 3'000), 270);
    // With no total time there is nothing to divide by, so the full 900 + 5 is returned and
    // logged.
    EXPECT_EQ(calc.DotHealHP1230(900, 5, 0, 0, 3'000), 905);
    // 900 / 2 - 1000 = -550 is floored at 0 and logged, so a heal cannot turn into damage.
    EXPECT_EQ(calc.DotHealHP1230(900, -1000, 0, 10'000, 5'000), 0);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "cDamageCalc::HealHP1200 valueC < 0.0f[-100.000000][100,-200,0,0,0,0,0]",
                       "cDamageCalc::DotHealHP1230 dotTotalTime == 0[900,5,0,0,3000]",
                       "cDamageCalc::DotHealHP1230 valueD < 0.0f[-550.000000,900,-1000,0,10000,5000]"}));
}

TEST_F(DamageCalcTest, MissingConstantsReadZeroAndNeverMakeAnUndefinedResult)
{
    Constants("");
    EXPECT_FLOAT_EQ(calc.Constant(999), 0.0f);
    // Divisor constants of 0 give an infinite level factor: the results saturate or floor instead.
    EXPECT_EQ(calc.PhyCritical(10.0f, 0, 50, 10, 0.0f, 0.0f, 0, 0, 0.0f, 0, 0), 0);
    EXPECT_EQ(calc.PhyConditionOdd900(10, 50, 10), 0);
    // With all its constants at 0 a hit still deals the minimum of 1.
    EXPECT_EQ(calc.PhyDamage(PLAYER_KIND, 10, MONSTER_KIND, 10, 200, 0, 0, 0, 0.0f, 1.0f), 1);
}

TEST(CombatRandom, ASeedReproducesTheRolls)
{
    cCombatRandom a(7);
    cCombatRandom b(7);
    for (int i = 0; i < 100; ++i)
    {
        const std::uint32_t percent = a.Percent();
        EXPECT_EQ(percent, b.Percent());
        EXPECT_GE(percent, 1u);
        EXPECT_LE(percent, 100u);
        const std::int32_t roll = a.Between(40, 45);
        EXPECT_EQ(roll, b.Between(40, 45));
        EXPECT_GE(roll, 40);
        EXPECT_LE(roll, 45);
        EXPECT_LE(a.Next15(), 32'767u);
        // The twin has to make the same draw, or the comparisons of the next round would be out of
        // step.
        b.Next15();
    }
    EXPECT_EQ(a.Between(9, 9), 9);
    // Bounds in the wrong order return the first one.
    EXPECT_EQ(a.Between(9, 3), 9);
}
} // namespace
