/*
 * Checks how a character's cash rows are loaded into the cash slots of his inventory and which of
 * them are shown afterwards. LoadCashBox gives the accepted rows their slots from CASH_FIRST on,
 * returns the refused ones and starts running bills in mTimers. The tests read back the entries,
 * the raw records, the count table and the timers.
 */
#include "GameSrv/player/CashBox.h"

#include <gtest/gtest.h>

#include <array>

#include "GameSrv/services/pools/CooltimePool.h"
#include "GameSrv/services/pools/ItemBillPool.h"
#include "GameSrv/services/pools/MemoryPool.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/ItemTimers.h"
#include "GameSrv/player/PlayerInventory.h"

namespace
{
// An origin of 2 marks an internet-cafe item. All rows share CASH_STORED_SLOT, since the real slot
// is given by the load.
InventoryCashRow Row(std::int32_t idx, std::int8_t origin = 0)
{
    InventoryCashRow row{};
    row.item.idx = idx;
    row.item.itemIdx = 1;
    row.item.itemId = 5000 + idx;
    row.item.slot = CASH_STORED_SLOT;
    row.item.count = 1;
    row.item.value44 = origin;
    return row;
}

// A period of 0 keeps the item out of the box; state 3 still shows it but leaves its bill
// unloaded.
InventoryCashRow Billed(std::int32_t idx, std::uint32_t period, std::uint8_t state = 0)
{
    InventoryCashRow row = Row(idx);
    row.hasBill = 1;
    row.billState = state;
    row.bill = {900u + static_cast<std::uint32_t>(idx), 1, period, 0, static_cast<std::uint32_t>(idx), state};
    return row;
}

class CashBoxTest : public ::testing::Test
{
protected:
    void TearDown() override { mTimers.Reset(); }

    cMemoryPool mAllocator;
    cCooltimePool mCoolPool;
    cItemBillPool mBillPool;
    cItemManager mItems;
    PlayerProgress mProgress{};
    std::array<TB_INVENTORY, inventory::SLOTS> mRecords{};
    // Built over mRecords and mProgress, which must stay declared above it because members are
    // constructed in declaration order.
    cPlayerInventory mInventory{mRecords, mProgress};
    cItemTimers mTimers;
};

TEST_F(CashBoxTest, RowsFillTheBoxInOrderWithTheirBillsOutsideTheCountTable)
{
    mRecords[400] = Row(77).item; // left from an earlier load
    const InventoryCashRow rows[] = {Row(1), Billed(2, 3600), Billed(3, 0), Billed(4, 3600, 3), Row(5, 2)};
    const std::vector<TB_INVENTORY> refused = LoadCashBox(mInventory, mTimers, rows, {false, 1000});
    // The internet-cafe item of a character not playing from a cafe goes; a bill without time is not shown.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].idx, 5);
    const std::vector<ItemCashEntry> entries = CashBoxEntries(mInventory);
    ASSERT_EQ(entries.size(), 3u);
    const std::int32_t shown[] = {1, 2, 4};
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].idx, shown[i]);
        EXPECT_EQ(entries[i].slot, inventory::CASH_FIRST + i);
        EXPECT_EQ(mRecords[inventory::CASH_FIRST + i].slot, static_cast<std::int16_t>(inventory::CASH_FIRST + i));
    }
    EXPECT_FALSE(mInventory.IsUsed(400));
    // Row 1 has item id 5001 and lies in the box, yet its units are not counted as held.
    EXPECT_EQ(mInventory.Counts().Find(5001), nullptr);
    // Only the open billed item whose bill runs has its bill loaded.
    ASSERT_TRUE(mTimers.FindBill(2));
    // The 1000 passed to LoadCashBox is the current time, from which the period runs: the bill
    // ends at 4600.
    EXPECT_EQ(mTimers.FindBill(2)->expiry, 1000 + 3600);
    EXPECT_FALSE(mTimers.FindBill(4));
    EXPECT_EQ(mTimers.BillCount(), 1u);
}

TEST_F(CashBoxTest, AnInternetCafeItemStaysOnlyWhenListedForACafeMember)
{
    const InventoryCashRow rows[] = {Row(1, 2)};
    // The list of cafe items is empty: even a cafe member does not keep it.
    EXPECT_EQ(LoadCashBox(mInventory, mTimers, rows, {true, 0}).size(), 1u);
    EXPECT_TRUE(CashBoxEntries(mInventory).empty());
}
} // namespace
