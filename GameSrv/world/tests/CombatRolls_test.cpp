// The random parts of a fight and the mana guards.
#include "GameSrv/world/combat/CombatRolls.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
TEST(CombatRolls, ARollSucceedsAtOrBelowTheChance)
{
    for (const std::int32_t chance : {0, 35, 100})
    {
        cCombatRandom random(11);
        // A twin with the same seed predicts the draws. The two stay in step just as long as
        // RollUnder draws one percent value per call.
        cCombatRandom same(11);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(RollUnder(chance, random), static_cast<std::int32_t>(same.Percent()) <= chance) << chance;
    }
    cCombatRandom random(3);
    for (int i = 0; i < 200; ++i)
    {
        // Percent values run from 1 to 100, so a chance of 100 cannot fail and a chance of 0
        // cannot succeed.
        EXPECT_TRUE(RollUnder(100, random));
        EXPECT_FALSE(RollUnder(0, random));
    }
}

TEST(CombatRolls, SpreadsCoverTheirWholeRangeAndNoMore)
{
    cCombatRandom random(5);
    std::set<std::uint32_t> defences;
    std::set<std::uint32_t> heals;
    // 5,000 draws are plenty to meet all 21 values of each spread, and the fixed seed makes the
    // outcome repeatable.
    for (int i = 0; i < 5000; ++i)
    {
        defences.insert(DefenceSpread(100, random));
        heals.insert(HealSpread(100, random));
    }
    EXPECT_EQ(defences.size(), 21u);
    EXPECT_EQ(*defences.begin(), 80u);
    EXPECT_EQ(*defences.rbegin(), 100u);
    EXPECT_EQ(heals.size(), 21u);
    EXPECT_EQ(*heals.begin(), 90u);
    EXPECT_EQ(*heals.rbegin(), 110u);
    EXPECT_EQ(DefenceSpread(0, random), 0u);
}

// The floor is the share of maximum mana the guard may not touch: 30 % of 100 leaves 70. From 80
// mana a hit of 20 takes 10, passes on the other 10 and ends the guard.
TEST(CombatRolls, ManaGuardsTakeDamageDownToTheirFloor)
{
    struct Case
    {
        const char* what;
        std::uint8_t subType;
        float percent;
        std::uint8_t attribute;
        std::uint32_t mana, damage;
        // When false, neither mana nor damage changes, but the guard still ends if the damage
        // would bring mana to its floor: 100 - 30 reaches 70, 100 - 20 does not.
        bool toHitPoints;
        std::uint32_t left, manaAfter;
        bool ended;
    } cases[] = {
        {"all on mana", 1, 100.0f, 1, 100, 30, true, 0, 70, false},
        {"mana runs out", 1, 100.0f, 1, 100, 150, true, 50, 0, true},
        {"30 % keeps 70", 3, 30.0f, 2, 100, 20, true, 0, 80, false},
        {"the floor is reached", 3, 30.0f, 2, 80, 20, true, 10, 70, true},
        {"at the floor already", 1, 30.0f, 1, 70, 20, true, 20, 70, true},
        {"another attribute", 2, 100.0f, 1, 100, 30, true, 30, 100, false},
        {"a share above 100 % spends it all", 1, 150.0f, 1, 100, 150, true, 50, 0, true},
        {"not to hit points: the guard ends", 2, 30.0f, 1, 100, 30, false, 30, 100, true},
        {"not to hit points: above the floor", 2, 30.0f, 1, 100, 20, false, 20, 100, false},
    };
    for (const Case& c : cases)
    {
        // The call marks ended in this list, so the guards are built anew for each case.
        std::vector<ManaGuard> guards{{c.subType, c.percent, false}};
        std::uint32_t mana = c.mana;
        EXPECT_EQ(SplitDamageOnMana(guards, c.attribute, c.damage, mana, 100, c.toHitPoints), c.left) << c.what;
        EXPECT_EQ(mana, c.manaAfter) << c.what;
        EXPECT_EQ(guards[0].ended, c.ended) << c.what;
    }
    // An ended guard takes nothing more; an empty list leaves the damage whole.
    std::vector<ManaGuard> guards{{1, 100.0f, true}};
    std::uint32_t mana = 100;
    EXPECT_EQ(SplitDamageOnMana(guards, 1, 30, mana, 100, true), 30u);
    EXPECT_EQ(SplitDamageOnMana({}, 1, 30, mana, 100, true), 30u);
    EXPECT_EQ(mana, 100u);
}
} // namespace
