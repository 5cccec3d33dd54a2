// One hit of a damaging skill: criticals, immunity, guards, resistance with its clamp and flat reduction, the
// least damage, one-point targets, reflection, drains and the share mana takes. Before the hits: the kind and
// player bonuses of the apply codes, the attacker's item bonuses by the target's kind and grade, a player target's
// own reductions, the one-point rule both ways, and the hit reaction a target withstands.
#include "GameSrv/skill/SkillHit.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/ObjectConditions.h"

namespace
{
// One row of the hit table. The last three fields default to 0, so a row without reflection or
// drains leaves them out and still has them checked.
struct Case
{
    const char* name;
    SkillHitRoll roll;
    SkillHitDefence defence;
    std::uint32_t guardLeaves; // of 1000 percent: 1000 leaves all
    std::int64_t hpShare;      // the split's answer; -1 all
    // The damage reported, which need not equal hp plus mp: the halved mana skill shows 100 but
    // takes only 50 mana.
    std::uint32_t shown;
    std::uint8_t result;
    std::int32_t hp;
    std::int32_t mp;
    std::int32_t reflect = 0;
    std::int32_t hpDrain = 0;
    std::int32_t mpDrain = 0;
};

// Builds a landed hit and leaves the rate and the choice of hit points or mana at their defaults.
// The plain row relies on these: a base of 100 must arrive as 100 hit points.
SkillHitRoll Hit(std::uint32_t base, bool critical = false)
{
    SkillHitRoll roll;
    roll.landed = true;
    roll.critical = critical;
    roll.base = base;
    return roll;
}

TEST(SkillHitTest, EachStepOfTheHitInOrder)
{
    SkillHitRoll missed = Hit(100);
    missed.landed = false;
    // One drain fits and one does not: 10 passes unchanged, while -150 is cut to -100, the size of
    // the damage done, with its sign kept.
    SkillHitRoll drains = Hit(100);
    drains.hpDrain = 10;
    drains.mpDrain = -150;
    SkillHitRoll mana = Hit(100);
    mana.toHP = false;
    // 1 * 0.4 is below one point and would be lost as a whole number, yet the hit must still do 1.
    // That floor does not lift a hit which immunity, a guard or full resistance has brought to 0.
    SkillHitRoll tiny = Hit(1);
    tiny.rate = 0.4f;
    SkillHitRoll share = Hit(200);
    share.rate = 0.5f;

    // After the defence come guardLeaves, hpShare, shown, result, hp and mp. The rows expect
    // result 5 for a miss, 1 for a landed hit, 2 for a critical and 3 when the damage goes to mana
    // alone. A critical gives 100 * 1.5 = 150. Resistances add up before the clamp: 30 + 80 = 110
    // becomes 100, and the flat 5 cannot push the 0 below zero. The flat part comes last: 100 less
    // 20 percent is 80, less 30 is 50. Reflection moves 20 percent out of the damage, 80 dealt and
    // 20 returned.
    const Case cases[] = {
        {"miss", missed, {}, 1000, -1, 0, 5, 0, 0},
        {"plain", Hit(100), {}, 1000, -1, 100, 1, 100, 0},
        {"critical", Hit(100, true), {}, 1000, -1, 150, 2, 150, 0},
        {"share of the damage", share, {}, 1000, -1, 100, 1, 100, 0},
        {"resist 30 and ranged 80 clamp to 100, flat leaves 0", Hit(100), {30, 80, 5}, 1000, -1, 0, 1, 0, 0},
        {"the same critical", Hit(100, true), {30, 80, 5}, 1000, -1, 0, 2, 0, 0},
        {"resist -50 adds half", Hit(100), {-50}, 1000, -1, 150, 1, 150, 0},
        {"flat after resistance", Hit(100), {20, 0, 30}, 1000, -1, 50, 1, 50, 0},
        {"immune", Hit(100), {.immune = true}, 1000, -1, 0, 1, 0, 0},
        {"guard absorbs all", Hit(100), {}, 0, -1, 0, 1, 0, 0},
        {"guard absorbs half", Hit(100), {}, 500, -1, 50, 1, 50, 0},
        {"an unblocked 0.4 does 1", tiny, {}, 1000, -1, 1, 1, 1, 0},
        {"one point, critical", Hit(100, true), {.onePoint = true}, 1000, -1, 1, 2, 1, 0},
        {"reflection", Hit(100), {.reflect = 20}, 1000, -1, 80, 1, 80, 0, 20},
        {"drains, clamped", drains, {}, 1000, -1, 100, 1, 100, 0, 0, 10, -100},
        {"hit points take none: all on mana", Hit(100), {}, 1000, 0, 100, 3, 0, 100},
        {"hit points take 60", Hit(100), {}, 1000, 60, 100, 1, 60, 40},
        {"a mana skill", mana, {}, 1000, -1, 100, 3, 0, 100},
        {"a mana skill the split halves", mana, {}, 1000, 50, 100, 3, 0, 50},
    };
    for (const Case& c : cases)
    {
        // Multiplies before dividing, since these are whole numbers: 100 * 500 / 1000 is 50, while
        // 500 / 1000 first would give 0.
        const auto guard = [&c](std::uint32_t damage) { return damage * c.guardLeaves / 1000; };
        // Answers a fixed amount whatever the damage is, or all of it for -1. For an ordinary
        // skill the answer is the hit points' part and the rest goes to mana; for a mana skill it
        // is what the mana loses.
        const auto split = [&c](std::uint32_t damage) {
            return c.hpShare < 0 ? damage : static_cast<std::uint32_t>(c.hpShare);
        };
        const SkillHitResult out = ComputeSkillHit(c.roll, c.defence, guard, split);
        EXPECT_EQ(c.shown, out.shown) << c.name;
        EXPECT_EQ(c.result, out.detail.result) << c.name;
        EXPECT_EQ(c.hp, out.detail.hp) << c.name;
        EXPECT_EQ(c.mp, out.detail.mp) << c.name;
        EXPECT_EQ(c.reflect, out.detail.reflect) << c.name;
        EXPECT_EQ(c.hpDrain, out.detail.hpDrain) << c.name;
        EXPECT_EQ(c.mpDrain, out.detail.mpDrain) << c.name;
    }
}

// A player whose derived adds are the given ones (by calculation index).
SkillSide Player(std::map<std::size_t, float> flat = {}, std::map<std::size_t, float> percent = {})
{
    SkillSide side;
    side.player = true;
    // The maps are captured by value because the function outlives this call; a reference would
    // dangle once Player returns. An index without an entry answers 0, which means no add.
    side.flatAdd = [flat](std::size_t i) { return flat.contains(i) ? flat.at(i) : 0.0f; };
    side.percentAdd = [percent](std::size_t i) { return percent.contains(i) ? percent.at(i) : 0.0f; };
    return side;
}

// Takes the side by value, so the player passed in stays as he was. The result is still a player
// with his adds, but now also has a kind and a grade to be matched like a monster's.
SkillSide InForm(SkillSide player, std::uint8_t kind, std::uint8_t grade)
{
    player.monsterForm = true;
    player.hasRecord = true;
    player.kind = kind;
    player.grade = grade;
    return player;
}

// The default grade 4 has no entry in the item table below, so rows that leave it out test the
// kind alone.
SkillSide Monster(std::uint8_t kind, std::uint8_t grade = 4, bool onePoint = false)
{
    SkillSide side;
    side.hasRecord = true;
    side.kind = kind;
    side.grade = grade;
    side.onePoint = onePoint;
    return side;
}

TEST(SkillDamageStepsTest, KindGradeAndPlayerBonuses)
{
    // Item adds: kind 1 (index 28), grade 2 (38), players (40).
    const SkillSide items = Player({{28, 5.0f}, {38, 7.0f}, {40, 3.0f}}, {{28, 10.0f}, {38, 20.0f}, {40, 30.0f}});
    const SkillSide bare = Player();
    // One use with two apply codes. A code of 0 is an empty slot, which ApplySkillCode must accept
    // without changing anything.
    struct Case
    {
        const char* name;
        SkillSide attacker;
        SkillSide target;
        std::uint16_t codes[2];
        std::uint32_t values[2];
        float factor;
        float add;
    };
    // Percentages are summed onto a factor that starts at 1, not multiplied: 20 and 30 give 1.5,
    // where a product would give 1.56. Items join the same sum: kind 1 and grade 2 give 1 + 0.10 +
    // 0.20 = 1.3 and 5 + 7 = 12 flat, and 416 with the kind 1 item gives 1 + 0.20 + 0.10 = 1.3.
    const Case cases[] = {
        {"416 against its kind 1", bare, Monster(1), {416, 0}, {20, 0}, 1.2f, 0.0f},
        {"416 against kind 2", bare, Monster(2), {416, 0}, {20, 0}, 1.0f, 0.0f},
        {"slot 2's 416 adds on slot 1's", bare, Monster(1), {416, 416}, {20, 30}, 1.5f, 0.0f},
        {"431 is kind 8's flat", bare, Monster(8), {431, 0}, {15, 0}, 1.0f, 15.0f},
        {"433 is kind 0's flat", bare, Monster(0), {433, 0}, {15, 0}, 1.0f, 15.0f},
        {"438 is kind 3's factor", bare, Monster(3), {438, 0}, {50, 0}, 1.5f, 0.0f},
        {"a monster's use against a monster has none", Monster(5), Monster(1), {416, 0}, {20, 0}, 1.0f, 0.0f},
        {"a monster's use against a form of kind 1", Monster(5), InForm(bare, 1, 4), {416, 0}, {20, 0}, 1.2f, 0.0f},
        {"a player in his own form has no kind", bare, bare, {416, 417}, {20, 9}, 1.0f, 0.0f},
        {"441 and 442 against a player", bare, bare, {441, 442}, {10, 4}, 1.1f, 4.0f},
        {"441 against a player in a form", bare, InForm(bare, 1, 4), {441, 0}, {10, 0}, 1.0f, 0.0f},
        {"items: kind 1", items, Monster(1), {0, 0}, {0, 0}, 1.1f, 5.0f},
        {"items: kind 1 and grade 2", items, Monster(1, 2), {0, 0}, {0, 0}, 1.3f, 12.0f},
        {"items: kind 2 has no add", items, Monster(2), {0, 0}, {0, 0}, 1.0f, 0.0f},
        {"items: kind 10 none, grade 2", items, Monster(10, 2), {0, 0}, {0, 0}, 1.2f, 7.0f},
        {"items: a player counts as kind 9", items, bare, {0, 0}, {0, 0}, 1.3f, 3.0f},
        {"items: a player in a form counts as his form", items, InForm(bare, 1, 4), {0, 0}, {0, 0}, 1.1f, 5.0f},
        {"items on top of 416", items, Monster(1), {416, 0}, {20, 0}, 1.3f, 5.0f},
        {"a monster has no items", Monster(5), bare, {0, 0}, {0, 0}, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Both slots and the items add to the same working values, so each row needs its own.
        SkillWorking w;
        for (int slot = 0; slot < 2; ++slot)
            EXPECT_TRUE(ApplySkillCode(w, slot == 0, c.codes[slot], c.values[slot], c.attacker, c.target)) << c.name;
        AddItemBonuses(w, c.attacker, c.target);
        EXPECT_FLOAT_EQ(c.factor, w.damageFactor) << c.name;
        EXPECT_FLOAT_EQ(c.add, w.damageAdd) << c.name;
    }
    // These codes are not taken here, and the false answer tells the caller so. The working values
    // are shared by the five calls because only the answer is checked.
    SkillWorking w;
    for (const std::uint16_t code : {411, 412, 413, 440, 443})
        EXPECT_FALSE(ApplySkillCode(w, true, code, 1, bare, Monster(1))) << code;
}

// A monster whose conditions come from a map. TargetDefence takes the resistances from the object,
// not from the SkillSide, so the test needs a real object to ask.
class cTarget : public cBaseObject
{
public:
    explicit cTarget(std::map<std::uint32_t, std::uint32_t> conditions)
        : cBaseObject(eOBJECTTYPE_MONSTER), mConditions(std::move(conditions))
    {
    }
    std::uint32_t GetConditionState(std::uint32_t index) override
    {
        return mConditions.contains(index) ? mConditions.at(index) : 0;
    }

private:
    std::map<std::uint32_t, std::uint32_t> mConditions;
};

TEST(SkillDamageStepsTest, PlayerReductionsAndTheOnePointRule)
{
    // Index 41 holds the physical reductions and 42 the magic ones. The fractions show that both
    // parts are cut to whole numbers: 100 less 20 percent less 10 is 70, while 20.7 and 10.9 kept
    // whole would leave 68.4.
    const SkillSide reducing = Player({{41, 10.9f}, {42, 4.0f}}, {{41, 20.7f}, {42, 50.0f}});
    struct Case
    {
        const char* name;
        SkillSide attacker;
        SkillSide target;
        std::map<std::uint32_t, std::uint32_t> conditions;
        bool physical;
        bool critical;
        std::uint32_t shown;
        std::uint8_t result;
    };
    // The percent reduction is added to the resistance before it is applied: 30 + 20 = 50 percent
    // leaves 50, and the flat 10 leaves 40. The one-point rule overrides the reductions, even one
    // of 100 percent, but a critical keeps its result 2.
    const Case cases[] = {
        {"a player's physical reductions: 20 percent, then 10", Player(), reducing, {}, true, false, 70, 1},
        {"his magic ones: 50 percent, then 4", Player(), reducing, {}, false, false, 46, 1},
        {"on top of his resistance", Player(), reducing, {{CONDITION_RESIST_PHYSICAL, 30}}, true, false, 40, 1},
        {"a monster has no flat reduction", Player(), Monster(1), {}, true, false, 100, 1},
        {"a one-point monster takes 1", Player(), Monster(1, 4, true), {}, true, false, 1, 1},
        {"and 1 of a critical", Player(), Monster(1, 4, true), {}, true, true, 1, 2},
        {"a one-point monster deals 1", Monster(1, 4, true), reducing, {}, true, false, 1, 1},
        {"and 1 through the reductions", Monster(1, 4, true), Player({}, {{41, 100.0f}}), {}, true, false, 1, 1},
        {"an ordinary monster deals in full", Monster(1), Player(), {}, true, false, 100, 1},
    };
    for (const Case& c : cases)
    {
        cTarget target(c.conditions);
        const SkillHitDefence defence = TargetDefence(target, c.attacker, c.target, c.physical, false);
        // Guard and split pass the damage through, so what is shown comes from the defence alone.
        const SkillHitResult out = ComputeSkillHit(Hit(100, c.critical), defence,
                                                   [](std::uint32_t d) { return d; }, [](std::uint32_t d) { return d; });
        EXPECT_EQ(c.shown, out.shown) << c.name;
        EXPECT_EQ(c.result, out.detail.result) << c.name;
    }
}

TEST(SkillDamageStepsTest, EachTargetKeepsOrWithstandsItsOwnHitReaction)
{
    // One use's reaction, shared by all its targets. Settling must write to the target's own entry
    // and leave this one alone, or the first miss would take the reaction from the targets after
    // it.
    SkillWorking push;
    push.effectCode = 405;
    push.effectValue = 300;
    SkillSide steadfast = Player();
    steadfast.resists = [](std::uint16_t code) { return code == 405; };
    SkillSide other = Player();
    other.resists = [](std::uint16_t code) { return code == 414; };
    struct Case
    {
        const char* name;
        bool hit;
        SkillSide side;
        bool resisted;
        std::uint16_t kept;
    };
    const Case cases[] = {
        {"hit: it reacts", true, Player(), false, 405},
        {"missed: nothing", false, steadfast, false, 0},
        {"it holds the code: resisted", true, steadfast, true, 0},
        {"it holds another code", true, other, false, 405},
    };
    // One use's targets in order: a later target's miss or resistance leaves an earlier one's reaction.
    std::vector<SkillTargetInfo> targets(std::size(cases));
    // Settles all targets before the loop below looks at any; checking in the same loop would miss
    // a later call that changes an earlier entry.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].resisted, SettleHitReaction(targets[i], push, cases[i].hit, cases[i].side)) << cases[i].name;
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(cases[i].kept, targets[i].effectCode) << cases[i].name;
        // The value stays 300 even where the code was cleared to 0, so the code alone tells
        // whether the target reacts.
        EXPECT_EQ(300u, targets[i].effectValue) << cases[i].name;
    }
}
} // namespace
