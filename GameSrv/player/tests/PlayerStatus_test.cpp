// The status calculation against status tables of the tests' own.
#include "GameSrv/player/PlayerStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "GameSrv/services/GameLog.h"
#include "StatusTables.h"

namespace
{
// Checks the player status calculation by giving it small tables, a job, a level and item sums,
// then reading the results back through getters. SetUp loads the table texts after the calculator
// has been constructed; that works because the calculator was given the address of the table, and
// it needs the tables member declared before the status member. Tests either run CalcAll and
// Recalc for a subject or push single adds through ApplyStatusPlus. Log lines are caught in a
// vector, because the tests for absent table rows compare their exact text.
class PlayerStatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPreviousSink = SetLogSink([this](std::string_view line) {
            log.emplace_back(line);
            return true;
        });
        tables.Load(files);
    }
    // The installed sink writes to this fixture's log, so the previous one has to be back before
    // the fixture is destroyed; a later log line would otherwise reach a dead object.
    void TearDown() override { SetLogSink(std::move(mPreviousSink)); }

    // Fields other than job and level keep their defaults. Tests that need a bag end, influence
    // adds or a changed move speed set them on the returned subject.
    StatusSubject Subject(std::uint32_t job, std::uint8_t level) const
    {
        StatusSubject subject;
        subject.job = job;
        subject.level = level;
        return subject;
    }
    // Returns the stats as one vector so that a whole row compares in a single check. The
    // comparison is exact, which holds because the expected values are small whole numbers that a
    // float represents exactly.
    std::vector<float> BaseStats() const
    {
        std::vector<float> stats;
        for (std::size_t i = 0; i < BASE_STAT_COUNT; ++i)
            stats.push_back(status.BaseStat(i));
        return stats;
    }

    StatusTableFiles files;
    cTestStatusTables tables;
    cPlayerStatus status{&tables.table};
    ItemAbilityBlock block;
    std::vector<std::string> log;

private:
    LogSink mPreviousSink;
};

// Level 1 adds no row. Job 1100 starts at 10, gains 1 for each of 29 levels to reach 39 at level
// 30, then 2 a level: 41 at level 31, and 39 + 40 x 2 = 119 at level 70.
TEST_F(PlayerStatusTest, BaseStatsAddOneMultiplierRowPerLevelOfTheJobHeldThen)
{
    struct Case
    {
        std::uint32_t job;
        std::uint8_t level;
        std::vector<float> stats;
    } cases[] = {
        {1100, 1, {10, 8, 6, 5, 4}},
        {1000, 5, {14, 12, 10, 9, 8}},
        // 29 levels of the first job of the line.
        {1100, 30, {39, 37, 35, 34, 33}},
        // Then the second job's rows (the line has no second entry: the job itself).
        {1100, 31, {41, 39, 37, 36, 35}},
        {1100, 70, {119, 117, 115, 114, 113}},
    };
    for (const Case& c : cases)
    {
        status.CalcAll(Subject(c.job, c.level), block);
        EXPECT_EQ(BaseStats(), c.stats) << c.job << " level " << +c.level;
    }
    // An empty log shows that no case ran into an absent job or multiplier row.
    EXPECT_TRUE(log.empty());
}

// The calculation doesn't fail for an unknown job: the five stats read zero and exactly one line
// names the job.
TEST_F(PlayerStatusTest, AJobWithoutRowsHasNoBaseStats)
{
    status.CalcAll(Subject(1200, 10), block);
    EXPECT_EQ(BaseStats(), (std::vector<float>{0, 0, 0, 0, 0}));
    EXPECT_EQ(log, std::vector<std::string>{"cStatusCalc_Server::CalcPlayerStatus parantJob[1200] == NULL"});
}

TEST_F(PlayerStatusTest, AMissingMultiplierRowKeepsTheLevelsAddedSoFar)
{
    // Only the row of job 1000 is left, and it is loaded into a second table object, since the
    // fixture's own was already filled in SetUp.
    files.multipl = "1000 1 1 1 1 1\n";
    cTestStatusTables own;
    own.Load(files);
    cPlayerStatus partial{&own.table};
    partial.CalcAll(Subject(1100, 40), block);
    // 10 + 29 x 1 = 39 is the value at level 30. Levels 31 to 40 need the row of job 1100, so they
    // add nothing, and the log gets one line rather than one for each level.
    EXPECT_FLOAT_EQ(partial.BaseStat(0), 39.0f);
    EXPECT_EQ(log, std::vector<std::string>{"cStatusCalc_Server::CalcPlayerStatus pStatusMultipl[1100] == NULL"});
}

TEST_F(PlayerStatusTest, DerivedValuesOfTheLevelAndJob)
{
    status.CalcAll(Subject(1000, 1), block);
    // Melee: level x 2 + (5 + STR 10 x 1).
    EXPECT_FLOAT_EQ(status.Attribute(ATTR_MELEE_MIN), 17.0f);
    EXPECT_FLOAT_EQ(status.Attribute(ATTR_MELEE_MAX), 17.0f);
    // Maximum HP: level x 10 + (100 + CON 5 x 10); the base maximum is the table's 100 alone.
    EXPECT_FLOAT_EQ(status.Attribute(ATTR_MAX_HP), 160.0f);
    EXPECT_EQ(status.BaseMaxHP(), 100u);
    // Maximum MP: 30 + WIS 4 x 2, also the base maximum.
    EXPECT_FLOAT_EQ(status.Attribute(ATTR_MAX_MP), 38.0f);
    EXPECT_EQ(status.BaseMaxMP(), 38u);
    // The same limit as a bag end of 57 gives in the carry limit test.
    EXPECT_FLOAT_EQ(status.Attribute(ATTR_CARRY_LIMIT), 500.0f);
    EXPECT_FLOAT_EQ(status.Attribute(ATTR_MOVE_SPEED), 300.0f);
    EXPECT_FLOAT_EQ(status.Attribute(ATTR_ATTACK_SPEED), 1.0f);
}

// The results start from the bare level 1 values of the test above. Three flat STR give 2 + 5 + 13
// = 20, and 50 percent STR gives 2 + 5 + 15 = 22. Fifty percent maximum HP acts on the whole 160,
// giving 240. For attack speed, 1.0 with -95 percent is 0.05 and stays, so 0.1 replaces the
// negative result but is not a general lower bound.
TEST_F(PlayerStatusTest, EquipmentAddsToTheDerivedValues)
{
    struct Case
    {
        const char* what;
        // An index equal to or above the array's count means that the case leaves that array
        // alone; the bounds checks in the loop rely on it.
        std::size_t b;    // item base value set (9: none)
        std::size_t a;    // ability sum set (104: none)
        float value;
        std::uint32_t attribute;
        float result;
    } cases[] = {
        {"+10 physical attack", 4, 104, 10, ATTR_MELEE_MIN, 27},
        {"+10 physical attack maximum", 5, 104, 10, ATTR_MELEE_MAX, 27},
        {"flat STR", 9, 0, 3, ATTR_MELEE_MIN, 20},
        {"STR percent", 9, 5, 50, ATTR_MELEE_MIN, 22},
        {"attack flat", 9, 10, 4, ATTR_RANGED_MAX, 4},
        {"maximum HP percent", 9, 60, 50, ATTR_MAX_HP, 240},
        {"move speed flat", 9, 22, 50, ATTR_MOVE_SPEED, 350},
        {"attack speed 2.0 is bounded", 3, 104, 100, ATTR_ATTACK_SPEED, 1.9f},
        {"attack speed -0.5 is raised", 3, 104, -150, ATTR_ATTACK_SPEED, 0.1f},
        {"attack speed 0.05 stays", 3, 104, -95, ATTR_ATTACK_SPEED, 0.05f},
    };
    for (const Case& c : cases)
    {
        // A new block for each case, so that the value of an earlier case is not added to the next
        // one.
        ItemAbilityBlock items;
        if (c.b < ITEM_BASE_COUNT)
            items.b[c.b] = c.value;
        if (c.a < ITEM_ABILITY_COUNT)
            items.a[c.a] = c.value;
        status.CalcAll(Subject(1000, 1), items);
        EXPECT_FLOAT_EQ(status.Attribute(c.attribute), c.result) << c.what;
    }
}

// The item raises WIS from 4 to 14, so the maximum becomes 30 + 14 x 2 = 58, while the base
// maximum still uses the table's 4 and stays at 38.
TEST_F(PlayerStatusTest, BaseMaximumMPTakesTheRawBaseStats)
{
    block.a[4] = 10; // WIS +10
    status.CalcAll(Subject(1000, 1), block);
    EXPECT_FLOAT_EQ(status.Attribute(ATTR_MAX_MP), 58.0f);
    EXPECT_EQ(status.BaseMaxMP(), 38u);
}

TEST_F(PlayerStatusTest, TheCarryLimitGrowsWithTheBag)
{
    // Only the first element names std::pair; it fixes the element type for the bare braces that
    // follow. The bag end is deduced as int there, hence the cast to 16 bits below.
    for (const auto& [bagEnd, limit] : {std::pair{57, 500.0f}, {82, 700.0f}, {107, 1100.0f}, {132, 1900.0f}})
    {
        StatusSubject subject = Subject(1000, 1);
        subject.bagEnd = static_cast<std::uint16_t>(bagEnd);
        status.CalcAll(subject, block);
        EXPECT_FLOAT_EQ(status.Attribute(ATTR_CARRY_LIMIT), limit) << bagEnd;
    }
}

// The percent acts on the base alone and the flat part comes after it: 300 x 1.1 + 50 = 380.
// Recalc must give 380 again; starting from the previous result would give 468. With a base of 200
// the sum is 270.
TEST_F(PlayerStatusTest, MoveSpeedStartsFromTheBaseEveryTime)
{
    block.a[22] = 50;
    block.a[62] = 10;
    status.CalcAll(Subject(1000, 1), block);
    EXPECT_FLOAT_EQ(status.Attribute(ATTR_MOVE_SPEED), 380.0f);
    status.Recalc(Subject(1000, 1), block);
    EXPECT_FLOAT_EQ(status.Attribute(ATTR_MOVE_SPEED), 380.0f);
    // Changed into a monster: that monster's speed is the base.
    StatusSubject changed = Subject(1000, 1);
    changed.changedMoveSpeed = 200;
    status.Recalc(changed, block);
    EXPECT_FLOAT_EQ(status.Attribute(ATTR_MOVE_SPEED), 270.0f);
}

// The floor is applied at each add, so the order matters: -150 is held at -99 and +60 then gives
// -39, while +60 followed by -150 gives -90 and never meets the floor.
TEST_F(PlayerStatusTest, PercentAddsAreFlooredAsTheyArrive)
{
    // An influence of -150 first, then an item of +60.
    status.ApplyStatusPlus(201, -150.0f);
    status.ApplyStatusPlus(201, 60.0f);
    EXPECT_FLOAT_EQ(status.PercentAdd(0), -39.0f);
    // The other way round.
    status.ApplyStatusPlus(202, 60.0f);
    status.ApplyStatusPlus(202, -150.0f);
    EXPECT_FLOAT_EQ(status.PercentAdd(1), -90.0f);
    // Kinds that add to several indexes; a base-stat percent is not floored.
    status.ApplyStatusPlus(252, 5.0f);
    EXPECT_FLOAT_EQ(status.PercentAdd(2), 5.0f);
    EXPECT_FLOAT_EQ(status.PercentAdd(4), 5.0f);
    status.ApplyStatusPlus(162, 3.0f);
    EXPECT_FLOAT_EQ(status.FlatAdd(41), 3.0f);
    EXPECT_FLOAT_EQ(status.FlatAdd(42), 3.0f);
    // Index 60 is checked to stay at zero, so kind 162 reaches 41 and 42 without spilling over to
    // it.
    EXPECT_FLOAT_EQ(status.FlatAdd(60), 0.0f);
}

TEST_F(PlayerStatusTest, InfluenceAddsComeFirstAndAreTakenAgainAtEachRecalculation)
{
    StatusSubject subject = Subject(1000, 1);
    // The order of this list is part of the test: adding the two percents before flooring would
    // give -90, not the -39 expected below.
    subject.influenceAdds = {{201, -150.0f}, {201, 60.0f}, {101, 7.0f}};
    status.CalcAll(subject, block);
    EXPECT_FLOAT_EQ(status.PercentAdd(0), -39.0f);
    EXPECT_FLOAT_EQ(status.FlatAdd(0), 7.0f);
    // The influence ended: nothing of it is left.
    status.Recalc(Subject(1000, 1), block);
    EXPECT_FLOAT_EQ(status.PercentAdd(0), 0.0f);
    EXPECT_FLOAT_EQ(status.FlatAdd(0), 0.0f);
}

// Recalculation drops the immunities along with the other adds, so an ended influence needs no
// removal step of its own. Kinds 1 and 2 are kept apart: 405 is refused for kind 1 only and 414
// for kind 2 only.
TEST_F(PlayerStatusTest, ImmunitiesAreHeldUntilTheNextCalculation)
{
    StatusSubject subject = Subject(1000, 1);
    // 585 names a buff code, 567 a debuff code (truncated), 566 a dispel group; another kind's value holds nothing.
    subject.influenceAdds = {{585, 405.9f}, {567, 414.0f}, {566, 406.0f}, {101, 551.0f}};
    status.CalcAll(subject, block);
    const InfluenceImmunities& immune = status.Immunities();
    struct Case
    {
        std::uint8_t kind;
        std::uint16_t code;
        bool refused;
    } cases[] = {{1, 405, true}, {2, 405, false}, {2, 414, true}, {1, 414, false},
                 {1, 406, false}, {1, 551, false}, {1, 0, false},   {3, 405, false}};
    for (const Case& c : cases)
        EXPECT_EQ(immune.IsImmuneByKind(c.kind, c.code), c.refused) << int{c.kind} << " " << c.code;
    EXPECT_TRUE(immune.HasImmuneEntry(406));
    EXPECT_FALSE(immune.HasImmuneEntry(405));
    // Code 0 must not match, or unused entries would count as an immunity.
    EXPECT_FALSE(immune.HasImmuneEntry(0));
    // A hit reaction of either kind's code is resisted.
    EXPECT_TRUE(status.HoldsItemSkill(405));
    EXPECT_TRUE(status.HoldsItemSkill(414));
    EXPECT_FALSE(status.HoldsItemSkill(406));
    status.Recalc(Subject(1000, 1), block);
    EXPECT_FALSE(status.HoldsItemSkill(405));
    EXPECT_FALSE(status.Immunities().HasImmuneEntry(406));
}

// Extras have different bounds: index 7 is capped at 100, index 6 is held at 0, index 0 stops at
// -99, and index 1 takes -120 unchanged.
TEST_F(PlayerStatusTest, ExtraValuesAndConditionCounters)
{
    status.ApplyStatusPlus(308, 150.0f);
    status.ApplyStatusPlus(307, -5.0f);
    status.ApplyStatusPlus(301, -120.0f);
    status.ApplyStatusPlus(302, -120.0f);
    EXPECT_FLOAT_EQ(status.Extra(7), 100.0f);
    EXPECT_FLOAT_EQ(status.Extra(6), 0.0f);
    EXPECT_FLOAT_EQ(status.Extra(0), -99.0f);
    EXPECT_FLOAT_EQ(status.Extra(1), -120.0f);
    status.ApplyStatusPlus(552, 9.0f);
    status.ApplyStatusPlus(564, 7.9f);
    status.ApplyStatusPlus(570, 1.0f);
    // The reference to an array of this exact size makes the test stop compiling if the number of
    // conditions returned by the calculator differs.
    const std::int32_t (&counters)[STATUS_CONDITION_COUNT] = status.Conditions();
    EXPECT_EQ(counters[1], 1);
    EXPECT_EQ(counters[2], 1);
    // This counter takes the value itself, truncated from 7.9 to 7, whereas the 9 given with kind
    // 552 leaves only ones in counters 1 and 2.
    EXPECT_EQ(counters[5], 7);
    EXPECT_EQ(counters[0], 0);
    // The size percent is not plainly truncated, which would give 20 here.
    status.ApplyStatusPlus(1001, 20.9996f);
    EXPECT_EQ(status.SizePercentAdd(), 21);
}

// The percent applies to the base value and the flat part is added afterwards: 100 x 0.5 + 10 =
// 60. A cost may fall to 0, but a cast time that started above zero stays at 1 or more, and one
// that started at 0 remains 0 even with a flat 50.
TEST(SkillCosts, ManaCostAndCastTimeAdds)
{
    struct Case
    {
        std::uint32_t value;
        float flat, percent;
        std::uint32_t cost, time;
    } cases[] = {
        {100, 0, -150, 0, 1}, {100, 0, -100, 0, 1}, {100, 10, -50, 60, 60}, {0, 50, 0, 50, 0}, {100, -200, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AdjustSkillCost(c.value, c.flat, c.percent), c.cost) << c.value << " " << c.percent;
        EXPECT_EQ(AdjustCastTime(c.value, c.flat, c.percent), c.time) << c.value << " " << c.percent;
    }
}
} // namespace
