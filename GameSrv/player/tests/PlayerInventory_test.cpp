/*
 * Checks how a character's items are held in an array of slot records, with a table of units per
 * item number that placing, moving, swapping, copying and loading must keep in step. The fixture
 * defines four kinds of item and starts from the first bag, wear and warehouse sizes. The
 * inventory works directly on the fixture's record array and progress row, so a test can open more
 * slots by changing a size. A record written straight into the array is not counted until the
 * inventory itself moves it.
 */
#include "GameSrv/player/PlayerInventory.h"

#include <gtest/gtest.h>

#include <array>

#include "GameSrv/data/ItemManager.h"

namespace
{
constexpr std::uint32_t SWORD = 1;  // define row 1: item 5001, no stacking
constexpr std::uint32_t POTION = 2; // define row 2: item 5002, stacks of 10
constexpr std::uint32_t CARD = 3;   // define row 3: item 5003, special-bag item, stacks of 10
constexpr std::uint32_t TUTOR = 4;  // define row 4: item 5004, tutorial server only

// The item number is 5000 plus the row number, so the two cannot be mixed up unnoticed: rows are
// looked up by 2, the count table by 5002. A limit of 0 means no limit row.
ItemDefineRow Define(std::uint32_t idx, std::int8_t type, std::int16_t stack, std::uint32_t limit = 0)
{
    ItemDefineRow row{};
    row.mIdx = idx;
    row.mItemId = 5000 + idx;
    row.mType = type;
    row.mStackLimit = stack;
    row.mLimitIdx = limit;
    return row;
}

class InventoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Room for the rows is made before they are inserted; the four definitions below fill it.
        ASSERT_TRUE(mItems.AllocItemDefine(4));
        ASSERT_TRUE(mItems.InsertItemDefine(Define(SWORD, 0, 1)));
        ASSERT_TRUE(mItems.InsertItemDefine(Define(POTION, 3, 10)));
        ASSERT_TRUE(mItems.InsertItemDefine(Define(CARD, 5, 10)));
        ASSERT_TRUE(mItems.InsertItemDefine(Define(TUTOR, 3, 1, 1)));
        ASSERT_TRUE(mItems.AllocItemLimit(1));
        ItemLimitRow limit{};
        // TUTOR is the one definition that points to this row, and through it Load can answer
        // TutorialOnly.
        limit.mIdx = 1;
        limit.mValues19[1] = 2;
        ASSERT_TRUE(mItems.InsertItemLimit(limit));
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.wearEnd = inventory::WEAR_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
    }

    const ItemDefineRow& Row(std::uint32_t idx) const { return *mItems.GetItemDefine(idx); }

    // A stored stack placed as the database answers it.
    TB_INVENTORY* Stored(std::uint32_t define, std::uint16_t slot, std::int16_t count, std::int32_t idx)
    {
        std::int32_t placed = 0;
        // Put leaves a new record marked as not stored yet; writing idx afterwards makes it look
        // like one the database has numbered. The count is cut to the stack limit, and an occupied
        // slot gives null.
        TB_INVENTORY* record = mInventory.Put(Row(define), slot, count, placed);
        if (record)
            record->idx = idx;
        return record;
    }

    cItemManager mItems;
    PlayerProgress mProgress{};
    std::array<TB_INVENTORY, inventory::SLOTS> mRecords{};
    // Declared last because it is built on mRecords and mProgress, which must exist before it and
    // outlive it.
    cPlayerInventory mInventory{mRecords, mProgress};
};

TEST(InventorySlots, RequestsNameOnlyOpenSlots)
{
    struct Case
    {
        std::uint16_t wearEnd, bagEnd, warehouseEnd;
        std::uint32_t slot;
        bool valid;
    };
    // The bag end closes what lies behind it: slot 58 is refused at 57 and open at 82. Slots 133
    // and 157 are open although the bag ends at 57. Slot 257 needs the warehouse end at 257, while
    // 258 to 357 do not depend on it, and 358 is refused.
    const Case cases[] = {
        {9, 57, 182, 57, true},   {9, 57, 182, 58, false},  {9, 82, 182, 58, true},   {9, 82, 182, 83, false},
        {9, 132, 182, 132, true}, {9, 57, 182, 133, true},  {9, 57, 182, 157, true},  {10, 57, 182, 10, true},
        {10, 57, 182, 11, false}, {9, 57, 182, 13, true},   {9, 57, 182, 24, true},   {9, 57, 182, 30, true},
        {9, 57, 182, 182, true},  {9, 57, 182, 183, false}, {9, 57, 257, 257, true},  {9, 57, 182, 258, true},
        {9, 57, 182, 357, true},  {9, 57, 182, 358, false}, {9, 57, 182, 607, false}, {9, 57, 182, 608, false},
    };
    for (const Case& c : cases)
    {
        const InventoryCaps caps{c.wearEnd, c.bagEnd, c.warehouseEnd};
        EXPECT_EQ(caps.IsValidInventoryIndex(c.slot), c.valid) << c.slot << " bag end " << c.bagEnd;
    }
    const InventoryCaps caps{10, 57, 182};
    EXPECT_TRUE(caps.IsEquipSlotOpen(10));
    // Slot 11 lies behind the wear end of 10, while 13 is open at the same wear end; 25 is no
    // equipment slot at all.
    EXPECT_FALSE(caps.IsEquipSlotOpen(11));
    EXPECT_TRUE(caps.IsEquipSlotOpen(13));
    EXPECT_FALSE(caps.IsEquipSlotOpen(25));
    EXPECT_TRUE(caps.IsBagIndex(57));
    EXPECT_FALSE(caps.IsBagIndex(58));
    EXPECT_FALSE(IsInventorySlotUsed(nullptr));
}

TEST_F(InventoryTest, StackingPlacesWhatFitsAndSkipsCafeStacks)
{
    TB_INVENTORY* cafe = Stored(POTION, 33, 5, 10);
    // A 2 here marks the stack as a cafe's, which ordinary units must not join.
    cafe->value44 = 2;
    Stored(POTION, 34, 5, 11);
    // The slot goes in as the place where the search starts and comes back as the place found, so
    // it is reset before the next search.
    std::uint16_t slot = inventory::BAG_FIRST;
    std::int32_t placed = 0;
    // With stacking allowed the cafe stack in 33 is passed over; the stack of 5 in 34 has room for
    // 5 of its 10, so 5 of the 7 units are placed.
    ASSERT_TRUE(mInventory.FindSlot(Row(POTION), slot, 7, placed, true));
    EXPECT_EQ(slot, 34);
    EXPECT_EQ(placed, 5);
    slot = inventory::BAG_FIRST;
    // Without stacking the first free slot, 35, takes the 7 units whole.
    ASSERT_TRUE(mInventory.FindSlot(Row(POTION), slot, 7, placed, false));
    EXPECT_EQ(slot, 35);
    EXPECT_EQ(placed, 7);
    EXPECT_FALSE(mInventory.FindSlot(Row(POTION), slot, 0, placed, false));
}

TEST_F(InventoryTest, SearchesEndAtTheLastOpenBagSlotOrTheSpecialBag)
{
    // Fills the bag at its first size, so the next search for a sword has no free slot left.
    for (std::uint16_t s = inventory::BAG_FIRST; s <= inventory::BAG_END_FIRST; ++s)
        ASSERT_NE(Stored(SWORD, s, 1, s), nullptr);
    std::uint16_t slot = 0;
    std::int32_t placed = 0;
    EXPECT_FALSE(mInventory.FindBagSlot(Row(SWORD), slot, 1, placed, false));
    ASSERT_TRUE(mInventory.FindBagSlot(Row(CARD), slot, 1, placed, false));
    EXPECT_EQ(slot, inventory::SPECIAL_FIRST);
    // The inventory reads the sizes through its reference, so the new end counts at once and slot
    // 58 becomes the first free one.
    mProgress.backEnd = 82;
    ASSERT_TRUE(mInventory.FindBagSlot(Row(SWORD), slot, 1, placed, false));
    EXPECT_EQ(slot, 58);
}

TEST_F(InventoryTest, PutCountsAndRefusesAnOccupiedSlot)
{
    std::int32_t placed = 0;
    // 25 units are asked for, but the stack limit of 10 decides what is placed and counted.
    TB_INVENTORY* record = mInventory.Put(Row(POTION), 40, 25, placed);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(placed, 10);
    EXPECT_EQ(record->idx, inventory::NOT_STORED_YET);
    EXPECT_EQ(record->itemIdx, static_cast<std::int32_t>(POTION));
    EXPECT_EQ(record->itemId, 5002);
    EXPECT_EQ(record->slot, 40);
    EXPECT_EQ(mInventory.Counts().BagUnits(5002), 10);
    EXPECT_TRUE(mInventory.TakeChanged());
    EXPECT_EQ(mInventory.Put(Row(POTION), 40, 1, placed), nullptr);
    // SLOTS is one past the last index, so the request is turned away before the array is touched.
    EXPECT_EQ(mInventory.Put(Row(POTION), inventory::SLOTS, 1, placed), nullptr);
}

TEST_F(InventoryTest, AddCountStaysWithinTheStack)
{
    TB_INVENTORY* record = Stored(POTION, 33, 5, 7);
    struct Case
    {
        std::int32_t delta, applied, count;
    };
    // The cases run on one record in turn: 5 + 7 stops at 10 and applies 5, a full stack takes
    // nothing, 10 - 3 leaves 7, 7 - 9 stops at 0 and applies -7, and an emptied stack takes
    // nothing back.
    const Case cases[] = {{7, 5, 10}, {1, 0, 10}, {-3, -3, 7}, {-9, -7, 0}, {4, 0, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(mInventory.AddCount(record, c.delta), c.applied) << c.delta;
        EXPECT_EQ(record->count, c.count) << c.delta;
        EXPECT_EQ(mInventory.Counts().BagUnits(5002), c.count) << c.delta;
    }
    EXPECT_EQ(mInventory.AddCount(nullptr, 1), 0);
}

TEST_F(InventoryTest, SwapKeepsNumbersAndSumsAndMovesColumns)
{
    Stored(SWORD, 13, 1, 1);
    Stored(POTION, 33, 4, 2);
    mInventory.Swap(13, 33);
    // The stored number travels with the item, but the slot field must name the place where the
    // record now lies.
    EXPECT_EQ(mRecords[13].idx, 2);
    EXPECT_EQ(mRecords[13].slot, 13);
    EXPECT_EQ(mRecords[33].idx, 1);
    EXPECT_EQ(mRecords[33].slot, 33);
    const ItemCount* sword = mInventory.Counts().Find(5001);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->equip, 0);
    EXPECT_EQ(sword->bag, 1);
    const ItemCount* potion = mInventory.Counts().Find(5002);
    ASSERT_NE(potion, nullptr);
    // Slot 13 belongs to the equipment and 33 to the bag, so the 4 units change column while the
    // sum stays 4.
    EXPECT_EQ(potion->equip, 4);
    EXPECT_EQ(potion->sum, 4);
    EXPECT_TRUE(mInventory.TakeDutyChanged());
}

TEST_F(InventoryTest, MoveAndRemoveFollowTheCountTable)
{
    Stored(POTION, 33, 4, 2);
    ASSERT_TRUE(mInventory.Move(33, 160));
    EXPECT_FALSE(mInventory.IsUsed(33));
    EXPECT_EQ(mRecords[160].slot, 160);
    // Slot 160 counts in the other column, and units there do not satisfy HaveItem.
    EXPECT_EQ(mInventory.Counts().Find(5002)->other, 4);
    EXPECT_FALSE(mInventory.HaveItem(5002));
    Stored(POTION, 34, 1, 3);
    EXPECT_FALSE(mInventory.Move(34, 160)); // occupied
    EXPECT_TRUE(mInventory.RemoveBySlot(160));
    EXPECT_EQ(mInventory.Counts().Sum(5002), 1);
    EXPECT_FALSE(mInventory.RemoveBySlot(inventory::SLOTS));
    // A cash-box record was never counted: moving it out counts it once.
    TB_INVENTORY cash{};
    cash.idx = 9;
    cash.itemIdx = POTION;
    cash.itemId = 5002;
    cash.slot = inventory::CASH_FIRST;
    cash.count = 3;
    // Written past the inventory, so the count table knows nothing of these 3 units yet.
    mRecords[inventory::CASH_FIRST] = cash;
    ASSERT_TRUE(mInventory.Move(inventory::CASH_FIRST, 35));
    // One unit from slot 34 plus the 3 now counted for the first time.
    EXPECT_EQ(mInventory.Counts().BagUnits(5002), 4);
}

TEST_F(InventoryTest, CopyWritesBackTheDifference)
{
    TB_INVENTORY* record = Stored(POTION, 33, 4, inventory::NOT_STORED_YET);
    TB_INVENTORY stored = *record;
    stored.idx = 77;
    stored.count = 6;
    // A whole copy takes over number and count; the table gets the difference, 6 - 4 = 2.
    ASSERT_EQ(mInventory.CopyBySlot(stored, eInventoryCopy::Whole), record);
    EXPECT_EQ(record->idx, 77);
    EXPECT_EQ(mInventory.Counts().BagUnits(5002), 6);
    stored.count = 2;
    stored.idx = 1;
    // A count copy leaves the number alone, so 77 stays although the incoming record says 1; the
    // table falls from 6 to 2.
    mInventory.CopyBySlot(stored, eInventoryCopy::Count);
    EXPECT_EQ(record->idx, 77);
    EXPECT_EQ(record->count, 2);
    EXPECT_EQ(mInventory.Counts().BagUnits(5002), 2);
    stored.slot = static_cast<std::int16_t>(inventory::SLOTS);
    EXPECT_EQ(mInventory.CopyBySlot(stored, eInventoryCopy::Whole), nullptr);
}

TEST_F(InventoryTest, BagRoomFollowsThePlacementRules)
{
    // Shrinks the bag to slots 33 and 34, both filled below, so room can come from stacks alone.
    mProgress.backEnd = 34;
    TB_INVENTORY* cafe = Stored(POTION, 33, 5, 1);
    cafe->value44 = 2;
    Stored(POTION, 34, 8, 2);
    // Only the ordinary stack takes units: 2 fit, a cafe stack's free room is not room.
    EXPECT_TRUE(mInventory.HasBagRoom(Row(POTION), 2));
    EXPECT_FALSE(mInventory.HasBagRoom(Row(POTION), 3));
    // Special-bag items look in the special bag only.
    EXPECT_TRUE(mInventory.HasBagRoom(Row(CARD), 250));
    // The special bag's 25 slots, 133 to 157, hold 10 cards each, so 250 is the last count that
    // fits.
    EXPECT_FALSE(mInventory.HasBagRoom(Row(CARD), 251));
    EXPECT_TRUE(mInventory.HasBagRoom(Row(SWORD), 0));
}

TEST_F(InventoryTest, LoadRefusesRowsWithTheirWarningCodes)
{
    const auto row = [](std::int32_t idx, std::uint32_t define, std::int16_t slot, std::int16_t count,
                        std::int8_t origin) {
        TB_INVENTORY r{};
        r.idx = idx;
        r.itemIdx = static_cast<std::int32_t>(define);
        r.itemId = static_cast<std::int32_t>(5000 + define);
        r.slot = slot;
        r.count = count;
        r.value44 = origin;
        return r;
    };
    struct Case
    {
        TB_INVENTORY row;
        InventoryLoadContext context;
        bool loaded;
        eInventoryWarning refusal;
    };
    // The rows load into one inventory in order, so later answers depend on earlier rows: row 2 is
    // refused because row 1 holds slot 33. A slot outside the array gets the same code.
    const Case cases[] = {
        {row(1, POTION, 33, 5, 0), {}, true, {}},
        {row(2, POTION, 33, 1, 0), {}, false, eInventoryWarning::DuplicateNumber},
        {row(3, 99, 34, 1, 0), {}, false, eInventoryWarning::UnknownDefine},
        {row(4, POTION, 34, 0, 0), {}, false, eInventoryWarning::Empty},
        {row(0, POTION, 34, 1, 0), {}, false, eInventoryWarning::Empty},
        {row(5, TUTOR, 34, 1, 0), {}, false, eInventoryWarning::TutorialOnly},
        {row(6, TUTOR, 35, 1, 0), {true, false}, true, {}},
        {row(7, POTION, 36, 1, 2), {false, true}, false, eInventoryWarning::CafeItem},
        {row(8, POTION, 36, 1, 2), {}, true, {}},
        {row(9, POTION, static_cast<std::int16_t>(inventory::SLOTS), 1, 0), {}, false,
         eInventoryWarning::DuplicateNumber},
    };
    for (const Case& c : cases)
    {
        eInventoryWarning refusal{};
        EXPECT_EQ(mInventory.Load(c.row, c.context, refusal), c.loaded) << c.row.idx;
        if (!c.loaded)
        {
            EXPECT_EQ(refusal, c.refusal) << c.row.idx;
        }
    }
    // Rows 1 and 8 hold potions, 5 + 1 units; together with the tutorial item of row 6 they make
    // three records.
    EXPECT_EQ(mInventory.Counts().BagUnits(5002), 6);
    EXPECT_EQ(mInventory.ClientRecords().size(), 3u);
}

TEST_F(InventoryTest, ClientRecordsStopAtTheAlbum)
{
    Stored(SWORD, 13, 1, 1);
    Stored(POTION, 357, 2, 2);
    // A used record in the cash box that must not reach the client's list, which ends with slot
    // 357.
    mRecords[inventory::CASH_FIRST] = mRecords[13];
    mRecords[inventory::CASH_FIRST].slot = inventory::CASH_FIRST;
    const std::vector<ItemWireRecord> wire = mInventory.ClientRecords();
    ASSERT_EQ(wire.size(), 2u);
    EXPECT_EQ(wire[0].slot, 13);
    EXPECT_EQ(wire[0].itemId, 5001);
    EXPECT_EQ(wire[1].slot, 357);
    EXPECT_EQ(wire[1].count, 2);
}

TEST(ItemCounts, ANegativeSumDropsTheEntry)
{
    cItemCounts counts;
    // Slots 3, 40 and 200 fall into the equip, bag and other columns, and the sum runs over the
    // three: 2 + 1 + 1 = 4.
    counts.Update(7, 3, 2);
    counts.Update(7, 40, 1);
    counts.Update(7, 200, 1);
    const ItemCount* count = counts.Find(7);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->equip, 2);
    EXPECT_EQ(count->bag, 1);
    EXPECT_EQ(count->other, 1);
    EXPECT_EQ(count->sum, 4);
    counts.Update(7, 3, -4);
    EXPECT_EQ(counts.Find(7), nullptr);
    // Taking units of an item that has no entry leaves none behind.
    counts.Update(8, 40, -1);
    EXPECT_EQ(counts.Size(), 0u);
}
} // namespace
