#pragma once
// A character's bag without a player, for the tests of what moves items: the item defines, the records, the money
// and the pending request bits, and the inventory, ledger and purse over them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/player/PlayerPurse.h"

class BagFixture : public ::testing::Test
{
public:
    using Records = std::array<TB_INVENTORY, inventory::SLOTS>;

    // Defines 1 to `count`, each the row `make(define)` returns with its index set.
    template <class Make>
    void DefineItems(std::uint32_t count, Make make)
    {
        ASSERT_TRUE(mItems.AllocItemDefine(count));
        for (std::uint32_t define = 1; define <= count; ++define)
        {
            ItemDefineRow row = make(define);
            row.mIdx = define;
            ASSERT_TRUE(mItems.InsertItemDefine(row));
        }
    }
    // A stored stack: its idx is 100 + slot.
    TB_INVENTORY& Hold(std::uint16_t slot, std::uint32_t define, std::int16_t count = 1)
    {
        std::int32_t placed = 0;
        TB_INVENTORY* record = mInventory.Put(*mItems.GetItemDefine(define), slot, count, placed);
        EXPECT_NE(record, nullptr);
        record->idx = 100 + slot;
        return *record;
    }
    Records Snapshot() const { return mRecords; }
    bool Same(const Records& before) const { return std::memcmp(before.data(), mRecords.data(), sizeof(mRecords)) == 0; }

    cItemManager mItems;
    PlayerProgress mProgress{};
    Records mRecords{};
    std::uint32_t mMoney = 0;
    std::uint32_t mWarehouse = 0;
    std::uint32_t mPending = 0;
    cPlayerInventory mInventory{mRecords, mProgress};
    cItemLedger mLedger{mRecords, mMoney};
    cPlayerPurse mPurse{mMoney, mWarehouse, mLedger, mPending};
    ItemRequester mRequester;
};
