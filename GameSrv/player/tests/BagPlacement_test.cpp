// New stacks of an item sold sealed arrive sealed, and units of it top up only stacks as sealed as they are.
#include "GameSrv/player/BagPlacement.h"

#include <gtest/gtest.h>

#include "GameSrv/player/tests/BagFixture.h"

namespace
{
enum PlacementItem : std::uint32_t
{
    PI_TONIC = 1, // stacks to 10, sold sealed
    PI_HERB,      // stacks to 10
    PI_DEFINES = PI_HERB,
};

ItemDefineRow PlacementRow(std::uint32_t define)
{
    ItemDefineRow row{};
    row.mItemId = static_cast<std::int32_t>(7000 + define);
    row.mType = 3;
    row.mStackLimit = 10;
    row.mValue148 = define == PI_TONIC ? 1 : 0;
    return row;
}

class BagPlacementTest : public BagFixture
{
protected:
    void SetUp() override
    {
        DefineItems(PI_DEFINES, PlacementRow);
        mProgress.backEnd = inventory::BAG_END_FIRST;
    }
    std::vector<cItemLedger::SlotContent> Place(std::uint32_t define, std::int32_t count, std::int32_t expected)
    {
        std::vector<cItemLedger::SlotContent> changes;
        EXPECT_EQ(PlaceInBag(mInventory, *mItems.GetItemDefine(define), count, changes, 8), expected);
        return changes;
    }
};

TEST_F(BagPlacementTest, ItemsSoldSealedArriveSealedAndTopUpOnlySealedStacks)
{
    const std::uint16_t first = inventory::BAG_FIRST;
    EXPECT_EQ(Hold(first, PI_TONIC, 4).value41, SEAL_SOLD);
    Hold(first + 1, PI_TONIC, 4).value41 = SEAL_OPEN; // opened by its owner
    EXPECT_EQ(Hold(first + 2, PI_HERB, 4).value41, SEAL_OPEN);

    const auto tonics = Place(PI_TONIC, 12, 12);
    ASSERT_EQ(tonics.size(), 2u);
    EXPECT_EQ(tonics[0].slot, first); // the sealed stack, never the opened one
    EXPECT_EQ(tonics[0].item.count, 10);
    EXPECT_EQ(tonics[1].slot, first + 3);
    EXPECT_EQ(tonics[1].item.count, 6);
    EXPECT_EQ(tonics[1].item.value41, SEAL_SOLD);

    const auto herbs = Place(PI_HERB, 8, 8);
    ASSERT_EQ(herbs.size(), 2u);
    EXPECT_EQ(herbs[0].slot, first + 2);
    EXPECT_EQ(herbs[1].item.value41, SEAL_OPEN);
}
} // namespace
