// A kill's payout arithmetic: money rolls, shares by damage, the solo rules and the damage rule's receiver.
#include "GameSrv/skill/DropShares.h"

#include <gtest/gtest.h>

#include "GameSrv/data/DropScript.h"

namespace
{
TEST(DropSharesTest, SharesByDamage)
{
    const std::vector<DamageShare> shares = ShareByDamage({{7, 1}, {8, 2}, {9, 0}}, 1000, 300, 30, 0.0f);
    ASSERT_EQ(shares.size(), 2u); // damage 0 earns nothing
    EXPECT_FLOAT_EQ(shares[0].money, 333.0f);
    EXPECT_FLOAT_EQ(shares[1].money, 666.0f);
    EXPECT_FLOAT_EQ(shares[0].exp, 100.0f);
    EXPECT_FLOAT_EQ(shares[1].sxp, 20.0f);

    const std::vector<DamageShare> bonus = ShareByDamage({{7, 1}}, 0, 100, 10, 0.5f);
    EXPECT_FLOAT_EQ(bonus[0].exp, 150.0f);
    EXPECT_FLOAT_EQ(bonus[0].sxp, 15.0f);
    EXPECT_TRUE(ShareByDamage({}, 1000, 1000, 1000, 0.0f).empty());

    // Products and the damage sum past 32 bits do not wrap.
    const std::vector<DamageShare> large =
        ShareByDamage({{7, 4000000000u}, {8, 4000000000u}}, 3000000000u, 4000000000u, 0, 0.0f);
    EXPECT_FLOAT_EQ(large[0].money, 1500000000.0f);
    EXPECT_FLOAT_EQ(large[1].exp, 2000000000.0f);
}

TEST(DropSharesTest, SoloRules)
{
    struct Case
    {
        std::uint32_t damage, maxHp;
        bool earns;
    } cases[] = {{9, 1000, false}, {10, 1000, true}, {0, 50, false}, {1, 50, true}};
    for (const Case& c : cases)
        EXPECT_EQ(EarnsSoloShare(c.damage, c.maxHp), c.earns) << c.damage << " of " << c.maxHp;

    EXPECT_EQ(MoneyWithBonus(100.0f, 0.0f), 100u);
    EXPECT_EQ(MoneyWithBonus(100.0f, 25.0f), 125u);
    EXPECT_EQ(MoneyWithBonus(99.9995f, -5.0f), 100u); // ignored; the share rounded up past .999
}

TEST(DropSharesTest, MoneyRolls)
{
    const DropMoney row{1001, 80, 10, 20};
    struct Case
    {
        std::uint32_t percentRoll, draw;
        std::optional<std::uint32_t> money;
    } cases[] = {{80, 25, 15u}, {81, 25, std::nullopt}, {1, 999999, 19u}};
    for (const Case& c : cases)
        EXPECT_EQ(RollMonsterMoney(&row, c.percentRoll, c.draw), c.money) << c.percentRoll;
    const DropMoney flat{1001, 100, 50, 50};
    EXPECT_EQ(RollMonsterMoney(&flat, 1, 12345), 50u);
    const DropMoney inverted{1001, 100, 50, 10}; // the gap wraps and is bounded by 1,000,000
    EXPECT_EQ(RollMonsterMoney(&inverted, 1, 999999), 50u + 999999u);
    EXPECT_EQ(RollMonsterMoney(nullptr, 1, 0), std::nullopt);
}

TEST(DropSharesTest, DamageRuleReceiver)
{
    using Slots = std::vector<std::optional<std::uint32_t>>;
    EXPECT_EQ(TopDamageSlot(Slots{std::nullopt, 40u, 40u}), 1); // a tie goes to the lower slot
    EXPECT_EQ(TopDamageSlot(Slots{10u, std::nullopt, 41u}), 2);
    EXPECT_EQ(TopDamageSlot(Slots{0u, std::nullopt}), 0);
    EXPECT_EQ(TopDamageSlot(Slots{std::nullopt, std::nullopt}), -1);
}
} // namespace
