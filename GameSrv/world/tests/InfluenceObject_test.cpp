// One influence: its timing (pause, stacking), guards, over-time ticks with reduction, immunity and drain, the
// upkeep of a switch, the save row and the restore, and the map of unique indexes.
#include "GameSrv/world/influence/InfluenceObject.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "GameSrv/core/tests/LogCapture.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/influence/InfluenceMap.h"

namespace
{
// The set-up time in milliseconds. Tests give later moments as NOW plus the time passed, so the
// offset can be read directly against the script's duration.
constexpr std::uint32_t NOW = 50'000;

// A bearer or caster reduced to plain counters the tests can read and set. Losses stop at 0, while
// gains are not capped at the maximum. Running out of health does not make it dead: that is the
// separate flag `dead`.
class cFakeObject : public cBaseObject
{
public:
    cFakeObject(std::uint8_t type, std::uint32_t id) : cBaseObject(type) { SetObjectId(id); }
    bool GetStateDie() override { return dead; }
    // Returns what was really lost: 40 damage on 30 health takes and reports 30.
    std::uint32_t HPDamage(ObjectKey, std::uint32_t amount, std::uint8_t*, std::uint8_t, std::uint32_t) override
    {
        const std::uint32_t taken = amount < hp ? amount : hp;
        hp -= taken;
        return taken;
    }
    void HPUse(std::uint32_t amount, std::uint8_t) override { hp = amount < hp ? hp - amount : 0; }
    void MPUse(std::uint32_t amount, std::uint8_t) override { mp = amount < mp ? mp - amount : 0; }
    void HPAdd(std::uint32_t amount, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        hp += amount;
    }
    void MPDamage(std::uint32_t, std::uint32_t, std::uint32_t amount, std::uint32_t) override { MPUse(amount, 0); }
    void MPAdd(std::uint32_t amount, std::uint32_t) override { mp += amount; }
    std::uint32_t GetHP() override { return hp; }
    std::uint32_t GetMP() override { return mp; }
    std::uint32_t GetMaxHP() override { return 1000; }
    std::uint32_t GetMaxMP() override { return 500; }
    std::uint32_t GetBaseMaxMP() override { return baseMaxMp; }
    std::uint32_t GetConditionState(std::uint32_t index) override { return conditions[index]; }

    bool dead = false;
    std::uint32_t hp = 1000;
    std::uint32_t mp = 500;
    // Differs from the maximum of 500 on purpose of the upkeep test: 10 % gives 40 from this base
    // and would give 50 from the maximum.
    std::uint32_t baseMaxMp = 400;
    // Read by index without a range check, so a test or the influence must stay below
    // CONDITION_COUNT.
    std::uint32_t conditions[CONDITION_COUNT] = {};
};

// Keeps the notices in the order they were sent, without the second argument, which no test looks
// at.
class cEvents : public cInfluenceEvents
{
public:
    struct Notice
    {
        std::uint8_t protocol;
        ObjectKey object;
        std::int16_t amount;
    };
    void InfluenceNotice(std::uint8_t protocol, std::uint32_t, const ObjectKey& object, std::int16_t amount) override
    {
        notices.push_back({protocol, object, amount});
    }
    std::vector<Notice> notices;
};

// Builds a script with a duration and up to three entries of kind and value; a kind left at 0 is
// an unused entry. Intervals, death rule and damage type stay 0 until a test sets the fields
// itself. The third value is unsigned, unlike the first two.
sInfluenceInfo Script(std::uint32_t duration, std::uint16_t kind1 = 0, std::int32_t value1 = 0,
                      std::uint16_t kind2 = 0, std::int32_t value2 = 0, std::uint16_t kind3 = 0,
                      std::uint32_t value3 = 0)
{
    sInfluenceInfo s{};
    s.mInfluenceIdx = 500;
    s.mKind = eINFKIND_BUFF;
    s.mValueI = static_cast<std::int32_t>(duration);
    s.mCodeJ = kind1;
    s.mValueK = value1;
    s.mCodeL = kind2;
    s.mValueM = value2;
    s.mCodeN = kind3;
    s.mValue25 = value3;
    return s;
}

// One bearer, character 7, and one caster, character 8, with the events and log they produce.
// Tests make a new World per case, so health, counters and notices do not carry over.
struct World
{
    cFakeObject bearer{eOBJECTTYPE_PLAYER, 7};
    cFakeObject caster{eOBJECTTYPE_PLAYER, 8};
    cEvents events;
    cLogCapture log;

    // Starts the influence at NOW with unique index 3 and passes on whether the script was
    // accepted. `remain` points to time carried over from an earlier influence; the set-up may
    // write to it.
    bool Init(cInfluenceObject& influence, const sInfluenceInfo& script, std::uint32_t* remain = nullptr,
              std::uint32_t mode = eINFMODE_TIMED)
    {
        cInfluenceObject::Setup setup;
        setup.attacker = caster.GetObjectKey();
        setup.target = bearer.GetObjectKey();
        setup.uniqueIdx = 3;
        setup.influenceIdx = script.mInfluenceIdx;
        setup.mode = mode;
        setup.remainTime = remain;
        return influence.Init(script, setup, bearer, &caster, InfluenceCasterSnapshot{}, NOW);
    }
};
} // namespace

// Pausing after 4,000 of 10,000 ms keeps 6,000. Resumed at +100,000, the influence runs to
// +106,000: it is still there one millisecond earlier and ends exactly on that time.
TEST(InfluenceObject, PauseKeepsTheRunningTimeLeftAndResumeEndsItThatMuchLater)
{
    World w;
    const sInfluenceInfo script = Script(10'000, 101, 5);
    cInfluenceObject influence;
    ASSERT_TRUE(w.Init(influence, script));
    influence.PauseInfluenceTime(NOW + 4'000);
    EXPECT_EQ(influence.GetRemainTime(), 6'000u);
    // Paused time does not run out.
    EXPECT_TRUE(influence.Process(script, NOW + 60'000, &w.bearer, &w.caster, w.events));
    influence.ResetInfluenceTime(script, NOW + 100'000);
    EXPECT_TRUE(influence.Process(script, NOW + 105'999, &w.bearer, &w.caster, w.events));
    EXPECT_FALSE(influence.Process(script, NOW + 106'000, &w.bearer, &w.caster, w.events));
}

// For the two stacking kinds 10,000 + 3,000 = 13,000, and the caller's 3,000 is left as it was.
// For another kind the set-up writes 0 through the pointer, so the carried time cannot be used
// again.
TEST(InfluenceObject, StackingKindsAddTheCarriedTimeOthersZeroIt)
{
    struct Case
    {
        const char* name;
        std::uint16_t kind;
        std::uint32_t remainTime;   // after the set-up
        std::uint32_t carriedAfter; // the caller's carried time after the set-up
    } cases[] = {
        {"554 stacks", 554, 13'000, 3'000},
        {"555 stacks", 555, 13'000, 3'000},
        {"another kind starts afresh", 101, 10'000, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World w;
        cInfluenceObject influence;
        std::uint32_t carried = 3'000;
        ASSERT_TRUE(w.Init(influence, Script(10'000, c.kind, 1), &carried));
        EXPECT_EQ(influence.GetRemainTime(), c.remainTime);
        EXPECT_EQ(carried, c.carriedAfter);
    }
}

TEST(InfluenceObject, EndlessTimedInfluenceBecomesASwitch)
{
    World w;
    cInfluenceObject influence;
    // World::Init asks for the timed mode by default, so the switch found below is the set-up's
    // own doing.
    ASSERT_TRUE(w.Init(influence, Script(INFLUENCE_ENDLESS, 101, 1)));
    EXPECT_EQ(influence.GetInfluenceKind(), eINFMODE_SWITCH);
}

// The first pair sets the guard's value, 500, the second its uses, 3. A hit of another attack type
// passes through unchanged and costs no use.
TEST(InfluenceObject, GuardAbsorbsItsAttackTypeAndCountsUses)
{
    World w;
    cInfluenceObject influence;
    ASSERT_TRUE(w.Init(influence, Script(10'000, 573, 500, 574, 3)));
    EXPECT_EQ(influence.GetGuardType(), eINFGUARDTYPE_PHYSICAL);
    std::uint32_t magic = 200;
    EXPECT_FALSE(influence.AbsorbDamage(2, magic));
    EXPECT_EQ(magic, 200u);
    std::uint32_t physical = 200;
    // The damage is passed by reference and comes back as what got through: 200 is absorbed whole,
    // leaving 300 and 2 uses.
    EXPECT_TRUE(influence.AbsorbDamage(1, physical));
    EXPECT_EQ(physical, 0u);
    EXPECT_EQ(influence.GetGuardValue(), 300u);
    EXPECT_EQ(influence.GetGuardCount(), 2u);
    std::uint32_t big = 450;
    // Only 300 are left for a hit of 450, so 150 get through. The call still returns true, because
    // the guard took part of it.
    EXPECT_TRUE(influence.AbsorbDamage(1, big));
    EXPECT_EQ(big, 150u);
    EXPECT_EQ(influence.GetGuardValue(), 0u);
}

// A guard needs one attack type and both a value and a count; the count guard of kind 2101 must
// stand alone. A null log in the table means that no message is checked.
TEST(InfluenceObject, GuardSetUpRefusals)
{
    struct Case
    {
        const char* name;
        sInfluenceInfo script;
        bool accepted;
        const char* log;
    } cases[] = {
        {"physical value and magic value", Script(10'000, 573, 500, 575, 500), false, "mGuardType ERROR4"},
        {"value without count", Script(10'000, 573, 500), false, "!= eINFGUARDTYPE_NONE"},
        {"count guard after a sub-type", Script(10'000, 570, 30, 2101, 5), false, "CASHEXPGUARDCNT"},
        {"count guard alone", Script(10'000, 2101, 5), true, nullptr},
        {"both kinds with value and count", Script(10'000, 577, 100, 578, 1), true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World w;
        cInfluenceObject influence;
        EXPECT_EQ(w.Init(influence, c.script), c.accepted);
        if (c.log != nullptr)
        {
            EXPECT_TRUE(w.log.Has(c.log));
        }
    }
    cInfluenceObject counted;
    World w;
    ASSERT_TRUE(w.Init(counted, Script(10'000, 2101, 2)));
    // A guard with a count but no value is used up through UseGuardCount, 2 to 1; it does not
    // absorb damage.
    EXPECT_TRUE(counted.UseGuardCount());
    EXPECT_EQ(counted.GetGuardCount(), 1u);
    std::uint32_t damage = 10;
    EXPECT_FALSE(counted.AbsorbDamage(1, damage));
}

// Reduction is capped at 100 % and the tick is then raised to at least 1, so a full reduction
// still costs one point. Immunity goes past that minimum and makes it 0. Reflecting a quarter of
// 40 takes 10 off the bearer's loss, which leaves 30.
TEST(InfluenceObject, DamageTickIsReducedButDealsAtLeastOneUnlessImmune)
{
    struct Case
    {
        const char* name;
        std::uint8_t dotType;
        std::uint32_t reduce;  // counter 7 (physical) or 8 (magic)
        std::uint32_t immune;  // counter 9 or 10
        std::uint32_t reflect; // counter 5 or 6
        std::uint32_t lost;
    } cases[] = {
        {"plain", 1, 0, 0, 0, 40},
        {"half reduced", 1, 50, 0, 0, 20},
        {"fully reduced still 1", 1, 100, 0, 0, 1},
        {"over 100 counts as 100", 2, 250, 0, 0, 1},
        {"immune", 1, 100, 1, 0, 0},
        {"magic reduced", 3, 100, 0, 0, 1},
        {"a quarter reflected", 1, 0, 0, 25, 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World w;
        // A negative value is a loss. The interval set next makes the first tick fall due at NOW +
        // 1,000, the one time that is processed below.
        sInfluenceInfo script = Script(10'000, 601, -40);
        script.mValue19 = 1'000;
        script.mFlagF = c.dotType;
        // Types 1 and 2 read the physical counters, type 3 the magic ones; each magic counter
        // follows directly after its physical partner.
        const bool magic = c.dotType == 3;
        w.bearer.conditions[magic ? 8 : 7] = c.reduce;
        w.bearer.conditions[magic ? 10 : 9] = c.immune;
        w.bearer.conditions[magic ? 6 : 5] = c.reflect;
        cInfluenceObject influence;
        ASSERT_TRUE(w.Init(influence, script));
        EXPECT_TRUE(influence.Process(script, NOW + 1'000, &w.bearer, &w.caster, w.events));
        EXPECT_EQ(w.bearer.hp, 1000 - c.lost);
        // A notice is expected for the immune bearer too, with an amount of 0.
        ASSERT_FALSE(w.events.notices.empty());
        EXPECT_EQ(w.events.notices[0].protocol, 72);
        EXPECT_EQ(w.events.notices[0].amount, -static_cast<std::int16_t>(c.lost));
    }
}

// The drain is a share of the 40 damage dealt: half gives the caster 20, and 300 counts as 100 %
// and gives 40.
TEST(InfluenceObject, DrainCountersAreClampedToHundredAndNegativeDrainsNothing)
{
    struct Case
    {
        const char* name;
        std::int32_t drain;
        std::uint32_t casterHp;
    } cases[] = {
        {"half", 50, 520},
        {"above 100 counts as 100", 300, 540},
        {"negative drains nothing", -5, 500},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World w;
        w.caster.hp = 500;
        // Counters are unsigned, so -5 is stored as a huge number. It must be read back as signed,
        // or the clamp would turn it into a full drain of 40.
        w.caster.conditions[11] = static_cast<std::uint32_t>(c.drain);
        sInfluenceInfo script = Script(10'000, 601, -40);
        script.mValue19 = 1'000;
        script.mFlagF = 1;
        cInfluenceObject influence;
        ASSERT_TRUE(w.Init(influence, script));
        influence.Process(script, NOW + 1'000, &w.bearer, &w.caster, w.events);
        EXPECT_EQ(w.caster.hp, c.casterHp);
    }
}

// The value 10 is a percentage: 10 % of 1,000 heals 100 at each tick. One millisecond before the
// interval ends, nothing has been healed yet.
TEST(InfluenceObject, HealTickAndPercentOfMaximumAtSetUp)
{
    World w;
    w.bearer.hp = 100;
    sInfluenceInfo script = Script(10'000, 602, 10);
    script.mValue19 = 2'000;
    cInfluenceObject influence;
    ASSERT_TRUE(w.Init(influence, script));
    EXPECT_TRUE(influence.Process(script, NOW + 1'999, &w.bearer, &w.caster, w.events));
    EXPECT_EQ(w.bearer.hp, 100u);
    EXPECT_TRUE(influence.Process(script, NOW + 2'000, &w.bearer, &w.caster, w.events));
    EXPECT_EQ(w.bearer.hp, 200u); // 10 % of the maximum 1,000
}

// The mana goes 90, 50, 10. At the third due time 10 cannot cover the 40, so the rest is taken and
// Process returns false, which ends the switch.
TEST(InfluenceObject, SwitchUpkeepTakesPercentOfBaseManaUntilEmpty)
{
    World w;
    w.bearer.mp = 90;
    sInfluenceInfo script = Script(INFLUENCE_ENDLESS);
    script.mFlagF = 12;
    script.mValue8 = 10; // 10 % of 400 = 40 every 5,000 ms
    cInfluenceObject influence;
    ASSERT_TRUE(w.Init(influence, script, nullptr, eINFMODE_SWITCH));
    EXPECT_TRUE(influence.Process(script, NOW + 4'999, &w.bearer, &w.caster, w.events));
    EXPECT_EQ(w.bearer.mp, 90u);
    EXPECT_TRUE(influence.Process(script, NOW + 5'000, &w.bearer, &w.caster, w.events));
    EXPECT_EQ(w.bearer.mp, 50u);
    EXPECT_TRUE(influence.Process(script, NOW + 10'000, &w.bearer, &w.caster, w.events));
    EXPECT_FALSE(influence.Process(script, NOW + 15'000, &w.bearer, &w.caster, w.events));
    EXPECT_EQ(w.bearer.mp, 0u);
}

// Rule 1 alone keeps the influence on a dead bearer; 0 and 2 both end it at the next Process,
// though nearly the whole duration is left.
TEST(InfluenceObject, DeadBearerEndsItUnlessTheDeathRuleKeepsIt)
{
    for (std::uint8_t rule : {0, 1, 2})
    {
        World w;
        sInfluenceInfo script = Script(10'000, 101, 1);
        script.mValue10 = rule;
        cInfluenceObject influence;
        ASSERT_TRUE(w.Init(influence, script));
        w.bearer.dead = true;
        // The rule is printed as an int, since a std::uint8_t would come out as a character.
        EXPECT_EQ(influence.Process(script, NOW + 1, &w.bearer, &w.caster, w.events), rule == 1) << int(rule);
    }
}

// A database index of 0 means there is no row yet. A finished influence is a target only if it has
// one, and the periodic save takes only paid influences that have one. The fixed kind and the five
// listed indexes are left out whatever else holds, and an endless one counts only when paid.
TEST(InfluenceObject, SaveTargets)
{
    struct Case
    {
        const char* name;
        std::uint32_t influenceIdx;
        std::uint8_t kind;
        std::uint32_t duration;
        std::int32_t dbIndex;
        bool finished;
        bool periodic;
        bool saved;
    } cases[] = {
        {"timed buff", 500, eINFKIND_BUFF, 10'000, 0, false, false, true},
        {"finished buff never saved", 500, eINFKIND_BUFF, 10'000, 0, true, false, false},
        {"finished buff with a row", 500, eINFKIND_BUFF, 10'000, 9, true, false, true},
        {"fixed never", 500, eINFKIND_FIXED, 10'000, 9, false, false, false},
        {"excluded 100001", 100001, eINFKIND_PAID, 10'000, 9, false, false, false},
        {"excluded 100002", 100002, eINFKIND_BUFF, 10'000, 0, false, false, false},
        {"excluded 100008", 100008, eINFKIND_BUFF, 10'000, 0, false, false, false},
        {"excluded 100009", 100009, eINFKIND_BUFF, 10'000, 0, false, false, false},
        {"excluded 100010", 100010, eINFKIND_BUFF, 10'000, 0, false, false, false},
        {"switch only when paid", 500, eINFKIND_BUFF, INFLUENCE_ENDLESS, 0, false, false, false},
        {"paid switch", 500, eINFKIND_PAID, INFLUENCE_ENDLESS, 0, false, false, true},
        {"periodic: paid with a row", 500, eINFKIND_PAID, 10'000, 9, false, true, true},
        {"periodic: paid without a row", 500, eINFKIND_PAID, 10'000, 0, false, true, false},
        {"periodic: buff", 500, eINFKIND_BUFF, 10'000, 9, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World w;
        sInfluenceInfo script = Script(c.duration, 101, 1);
        script.mInfluenceIdx = c.influenceIdx;
        script.mKind = c.kind;
        cInfluenceObject influence;
        ASSERT_TRUE(w.Init(influence, script));
        if (c.dbIndex != 0)
        {
            // Given before the influence is finished, as the row index is part of what the
            // decision looks at.
            EXPECT_TRUE(influence.SetDbIndex(c.dbIndex));
        }
        if (c.finished)
            influence.SetFinished();
        EXPECT_EQ(influence.IsSaveTarget(&script, c.periodic), c.saved);
    }
    cInfluenceObject influence;
    // Without a script there is nothing to decide by, so the answer is no.
    EXPECT_FALSE(influence.IsSaveTarget(nullptr, false));
    EXPECT_TRUE(influence.SetDbIndex(4));
    // The row index is set once: the second call is refused and 4 stays.
    EXPECT_FALSE(influence.SetDbIndex(5));
    EXPECT_EQ(influence.GetDbIndex(), 4);
}

// Checks the row byte by byte, because its layout is fixed and a field moved or padded would shift
// what follows. The three entries are a guard value, a loss with an interval, and the guard's
// count.
TEST(InfluenceObject, SaveRowCarriesTheTimesAndTheGuardAtItsOffsets)
{
    World w;
    sInfluenceInfo script = Script(10'000, 573, 500, 601, -20, 574, 3);
    script.mValue22 = 1'000;
    script.mFlagF = 1;
    cInfluenceObject influence;
    ASSERT_TRUE(w.Init(influence, script));
    ASSERT_TRUE(influence.SetDbIndex(77));
    std::uint32_t damage = 120;
    // Changes the guard before saving: 500 - 120 = 380 and 3 - 1 = 2, so the row must show the
    // current state and not the script's.
    influence.AbsorbDamage(1, damage);
    InfluenceSaveRow row{};
    // Saved 400 ms after the start: 10,000 - 400 = 9,600 left of the duration, and 1,000 - 400 =
    // 600 until the second entry's next tick.
    influence.SetDBRecord(script, row, NOW + 400);
    std::uint8_t bytes[sizeof row];
    std::memcpy(bytes, &row, sizeof row);
    // Copies the four bytes out, since fields such as those at 13 and 18 are not aligned for a
    // direct read.
    auto u32 = [&bytes](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    };
    EXPECT_EQ(u32(0), 3u);
    EXPECT_EQ(u32(4), 77u);
    EXPECT_EQ(u32(8), 500u);
    EXPECT_EQ(bytes[12], eOBJECTTYPE_PLAYER);
    EXPECT_EQ(u32(13), 8u);
    EXPECT_EQ(bytes[17], 0);
    EXPECT_EQ(u32(18), 9'600u);
    EXPECT_EQ(u32(38), 0u);             // entry 1 has no interval
    EXPECT_EQ(u32(42), 600u);           // entry 2 ticks 600 ms later
    EXPECT_EQ(static_cast<std::int32_t>(u32(50)), -20);
    EXPECT_EQ(bytes[54], 1);
    EXPECT_EQ(bytes[68], 2);
    // Two bytes, low one first: 124 + 1 x 256 = 380. The shift binds tighter than the |.
    EXPECT_EQ(bytes[69] | bytes[70] << 8, 380);
    EXPECT_EQ(bytes[71], 0);
}

// The time and guard come from the row and not from the script: 6,000 ms instead of 10,000 and a
// guard of 300 instead of 500. The influence does not run until ResetInfluenceTime starts it.
TEST(InfluenceObject, RestoredInfluenceWaitsPausedWithItsSavedTimeAndGuard)
{
    World w;
    const sInfluenceInfo script = Script(10'000, 573, 500, 574, 3);
    InfluenceSaveRow row{};
    row.dbIndex = 12;
    row.influenceIdx = 500;
    row.attacker = ObjectKey{eOBJECTTYPE_PLAYER, 8};
    row.remainTime = 6'000;
    row.guardCount = 2;
    row.guardValue = 300;
    cInfluenceObject influence;
    ASSERT_TRUE(influence.RestorePlayerInfluence(script, 7, 40, row, NOW));
    EXPECT_FALSE(influence.IsRun());
    EXPECT_EQ(influence.GetUniqueIdx(), 40u);
    EXPECT_EQ(influence.GetDbIndex(), 12);
    EXPECT_EQ(influence.GetTarget(), (ObjectKey{eOBJECTTYPE_PLAYER, 7}));
    EXPECT_EQ(influence.GetGuardType(), eINFGUARDTYPE_PHYSICAL);
    EXPECT_EQ(influence.GetGuardValue(), 300u);
    // The saved time does not pass while it waits, so it survives 100,000 ms. Started at +200,000,
    // it ends 6,000 ms later.
    EXPECT_TRUE(influence.Process(script, NOW + 100'000, &w.bearer, &w.caster, w.events));
    influence.ResetInfluenceTime(script, NOW + 200'000);
    EXPECT_FALSE(influence.Process(script, NOW + 206'000, &w.bearer, &w.caster, w.events));

    row.guardValue = 0; // a used-up guard is not brought back
    cInfluenceObject spent;
    EXPECT_FALSE(spent.RestorePlayerInfluence(script, 7, 41, row, NOW));
}

// The lowest free index is drawn first. After 1 is erased the next draws give 1 and then 3, as 2
// is still held.
TEST(InfluenceMap, UniqueIndexesCountUpAndComeBackWhenDestroyed)
{
    cInfluenceMap map;
    // Draws an index and builds an influence that carries it. The World ends with the call, so the
    // influence afterwards serves for its index alone and is not processed.
    auto make = [&map]() {
        auto influence = std::make_unique<cInfluenceObject>();
        World w;
        cInfluenceObject::Setup setup;
        setup.target = w.bearer.GetObjectKey();
        setup.uniqueIdx = map.AllocUniqueIdx();
        influence->Init(Script(1'000, 101, 1), setup, w.bearer, nullptr, {}, NOW);
        return influence;
    };
    auto first = make();
    auto second = make();
    EXPECT_EQ(first->GetUniqueIdx(), 1u);
    EXPECT_EQ(second->GetUniqueIdx(), 2u);
    // The map takes over ownership; first and second are empty from here on and must not be used.
    EXPECT_TRUE(map.Insert(std::move(first)));
    EXPECT_TRUE(map.Insert(std::move(second)));
    EXPECT_NE(map.Find(1), nullptr);
    map.Erase(1);
    EXPECT_EQ(map.Find(1), nullptr);
    EXPECT_EQ(map.AllocUniqueIdx(), 1u);
    EXPECT_EQ(map.AllocUniqueIdx(), 3u);
    map.Erase(99); // never drawn: nothing to free
    EXPECT_EQ(map.AllocUniqueIdx(), 4u);
}
