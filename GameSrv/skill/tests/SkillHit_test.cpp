// One hit of a damaging skill: criticals, immunity, guards, resistance with its clamp and flat reduction, the
// least damage, one-point targets, reflection, drains and the share mana takes.
#include "GameSrv/skill/SkillHit.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* name;
    SkillHitRoll roll;
    SkillHitDefence defence;
    std::uint32_t guardLeaves; // of 1000 percent: 1000 leaves all
    std::int64_t hpShare;      // the split's answer; -1 all
    std::uint32_t shown;
    std::uint8_t result;
    std::int32_t hp;
    std::int32_t mp;
    std::int32_t reflect = 0;
    std::int32_t hpDrain = 0;
    std::int32_t mpDrain = 0;
};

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
    SkillHitRoll drains = Hit(100);
    drains.hpDrain = 10;
    drains.mpDrain = -150;
    SkillHitRoll mana = Hit(100);
    mana.toHP = false;
    SkillHitRoll tiny = Hit(1);
    tiny.rate = 0.4f;
    SkillHitRoll share = Hit(200);
    share.rate = 0.5f;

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
        const auto guard = [&c](std::uint32_t damage) { return damage * c.guardLeaves / 1000; };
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
} // namespace
