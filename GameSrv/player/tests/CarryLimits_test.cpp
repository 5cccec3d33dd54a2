/*
 * Checks the weight a character carries and the most units of one item he may own, both worked out
 * from his inventory records. The fixture defines one item that has only a weight and one that has
 * only a possession limit, so neither rule disturbs the other. A test puts stacks into slots with
 * Hold, builds cCarryWeight or cPossessionLimits over mInventory and asks it about a gain that is
 * not placed yet.
 */
#include "GameSrv/player/CarryLimits.h"

#include <gtest/gtest.h>

#include "GameSrv/player/tests/BagFixture.h"

namespace
{
enum CarryItem : std::uint32_t
{
    CARRY_STONE = 1,  // weight 30, stacks of 50, no possession limit
    CARRY_FEATHER = 2, // weight 0, stacks of 10, at most 12 held
    CARRY_DEFINES = 2,
};

class CarryLimitsTest : public BagFixture
{
protected:
    void SetUp() override
    {
        DefineItems(CARRY_DEFINES, [](std::uint32_t define) {
            ItemDefineRow row{};
            row.mItemId = 8000 + define;
            row.mType = 3;
            row.mStackLimit = define == CARRY_STONE ? 50 : 10;
            row.mValue151 = define == CARRY_STONE ? 30 : 0; // unit weight
            // Zero means no limit rather than none allowed: a million stones pass further down.
            row.mValue175 = define == CARRY_FEATHER ? 12 : 0; // possession limit
            return row;
        });
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
    }
    const ItemDefineRow& Row(CarryItem define) const { return *mItems.GetItemDefine(define); }
};
} // namespace

TEST_F(CarryLimitsTest, TheEquipmentAndTheBagWeighButNotTheSpecialBagOrTheWarehouse)
{
    // Slot 2 is equipment and 33 the bag, so 1 + 50 stones count, 1,530 in all.
    Hold(2, CARRY_STONE);
    Hold(33, CARRY_STONE, 50);
    Hold(inventory::SPECIAL_FIRST, CARRY_STONE, 2);
    Hold(inventory::WAREHOUSE_FIRST, CARRY_STONE, 50);
    EXPECT_EQ(CarriedWeight(mInventory), 30u * 51);
    // 3,251 stones weigh 97,530: counted wide, not wrapped round to 31,994.
    for (std::uint16_t slot = 34; slot < 34 + 64; ++slot)
        Hold(slot, CARRY_STONE, 50);
    EXPECT_EQ(CarriedWeight(mInventory), 97'530u);
}

TEST_F(CarryLimitsTest, TheWeightLimitRefusesAtItsTruncatedValueAndAGiftAtTheLimitItself)
{
    Hold(33, CARRY_STONE, 10); // 300
    const struct
    {
        float limit;
        bool overweight;
        std::int32_t gift; // stones given
        bool overweighs;
    } cases[] = {
        {300.9f, true, 0, false},  // truncated to 300: not above the weight
        {301.0f, false, 0, false}, // one above
        {0.0f, true, 0, true},     // no status yet
        {360.0f, false, 2, true},  // the gift reaches the limit exactly
        {360.5f, false, 2, false}, // and just stays below it
        {360.5f, false, -3, false},
    };
    for (const auto& c : cases)
    {
        // Both questions refuse at weight >= limit, but Overweight drops the limit's fraction and
        // Overweighs keeps it: at 300.9 the first compares 300 with 300, the second 300 with
        // 300.9. A negative gift takes weight off, 300 - 90 = 210.
        const cCarryWeight weight(mInventory, c.limit);
        EXPECT_EQ(weight.Overweight(), c.overweight) << c.limit;
        EXPECT_EQ(weight.Overweighs(Row(CARRY_STONE), c.gift), c.overweighs) << c.limit << " " << c.gift;
    }
}

TEST_F(CarryLimitsTest, ThePossessionLimitCountsEveryHeldUnitAndThisGainsUnits)
{
    const struct
    {
        std::int16_t bag, warehouse; // feathers held
        std::int32_t add;
        bool over;
        std::int32_t room; // of the units added
    } cases[] = {
        {0, 0, 12, false, 12}, {0, 0, 13, true, 12}, {5, 0, 7, false, 7},
        {5, 2, 6, true, 5},    {10, 2, 1, true, 0},  {10, 2, 0, false, 0},
    };
    for (const auto& c : cases)
    {
        mInventory.Reset();
        if (c.bag > 0)
            Hold(33, CARRY_FEATHER, c.bag);
        if (c.warehouse > 0)
            Hold(inventory::WAREHOUSE_FIRST, CARRY_FEATHER, c.warehouse);
        const cPossessionLimits limits(mInventory);
        // Unlike weight, this limit counts the warehouse: 5 + 2 held and 6 added make 13, over 12,
        // and leave room for 5.
        EXPECT_EQ(limits.IsOver(Row(CARRY_FEATHER), c.add), c.over) << c.bag << " " << c.warehouse << " " << c.add;
        EXPECT_EQ(limits.Room(Row(CARRY_FEATHER), c.add), c.room) << c.bag << " " << c.warehouse << " " << c.add;
    }
    mInventory.Reset();
    cPossessionLimits limits(mInventory);
    EXPECT_FALSE(limits.IsOver(Row(CARRY_STONE), 1'000'000)) << "no limit";
    // Gained notes the units in this object alone, the inventory stays empty: 10 + 3 is over 12,
    // with room for 2.
    limits.Gained(Row(CARRY_FEATHER), 10);
    EXPECT_TRUE(limits.IsOver(Row(CARRY_FEATHER), 3)) << "units this gain placed count as held";
    EXPECT_EQ(limits.Room(Row(CARRY_FEATHER), 5), 2);
    EXPECT_FALSE(cPossessionLimits(mInventory).IsOver(Row(CARRY_FEATHER), 3)) << "another gain starts afresh";
}
