#include "GameSrv/player/InventoryMoves.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>

#include "GameSrv/data/ItemManager.h"

namespace
{
enum Define : std::uint32_t
{
    ONE_HAND = 1, // 0/0: slot 14 or 16
    TWO_HAND = 2, // 0/3: either slot of a pair, pushes the other off
    POTION = 3,   // stacks of 10
    HELM = 4,     // 1/0: slot 0
    DEFINES = 4,
};

// The requests the moves post, kept; `go` false makes every post fail.
struct Posts final : cItemPosts
{
    bool go = true;
    std::optional<sInventoryRemoveRecord> remove;
    std::optional<sInventorySwapRecord> swap;
    std::optional<sInventoryMoveRecord> move;
    std::optional<sInventoryExceptRecord> except;
    std::optional<sInventoryMergeRecord> merge;
    std::optional<sInventoryDivideRecord> divide;

    bool Remove(const sInventoryRemoveRecord& r) override { return Keep(remove, r); }
    bool Swap(const sInventorySwapRecord& r) override { return Keep(swap, r); }
    bool Move(const sInventoryMoveRecord& r) override { return Keep(move, r); }
    bool Except(const sInventoryExceptRecord& r) override { return Keep(except, r); }
    bool Merge(const sInventoryMergeRecord& r) override { return Keep(merge, r); }
    bool Divide(const sInventoryDivideRecord& r) override { return Keep(divide, r); }

    template <class R>
    bool Keep(std::optional<R>& slot, const R& r)
    {
        if (go)
            slot = r;
        return go;
    }
};

class InventoryMovesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::pair<std::int8_t, std::int8_t> kinds[] = {{0, 0}, {0, 3}, {3, 1}, {1, 0}};
        ASSERT_TRUE(mItems.AllocItemDefine(DEFINES));
        for (std::uint32_t i = 0; i < DEFINES; ++i)
        {
            ItemDefineRow row{};
            row.mIdx = i + 1;
            row.mItemId = 9000 + i + 1;
            row.mType = kinds[i].first;
            row.mSubType = kinds[i].second;
            row.mStackLimit = i + 1 == POTION ? 10 : 1;
            ASSERT_TRUE(mItems.InsertItemDefine(row));
        }
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.wearEnd = inventory::WEAR_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        mRequester.user.job = 1000;
        mRequester.characterIdx = 77;
    }

    // A stored stack: its idx is 100 + slot.
    TB_INVENTORY& Hold(std::uint16_t slot, Define define, std::int16_t count = 1)
    {
        std::int32_t placed = 0;
        TB_INVENTORY* record = mInventory.Put(*mItems.GetItemDefine(define), slot, count, placed);
        EXPECT_NE(record, nullptr);
        record->idx = 100 + slot;
        return *record;
    }
    void FillBag()
    {
        for (std::uint16_t slot = inventory::BAG_FIRST; slot <= mProgress.backEnd; ++slot)
            if (!mInventory.IsUsed(slot))
                Hold(slot, POTION);
    }
    std::array<TB_INVENTORY, inventory::SLOTS> Snapshot() const { return mRecords; }
    bool Same(const std::array<TB_INVENTORY, inventory::SLOTS>& before) const
    {
        return std::memcmp(before.data(), mRecords.data(), sizeof(mRecords)) == 0;
    }

    cItemManager mItems;
    PlayerProgress mProgress{};
    std::array<TB_INVENTORY, inventory::SLOTS> mRecords{};
    std::uint32_t mPurse = 0;
    std::uint32_t mPending = 0;
    cPlayerInventory mInventory{mRecords, mProgress};
    cItemLedger mLedger{mRecords, mPurse};
    cInventoryMoves mMoves{mInventory, mLedger, mPending};
    ItemRequester mRequester;
    Posts mPosts;
};

TEST_F(InventoryMovesTest, RefusedMovesAnswerTheirCodeAndChangeNothing)
{
    Hold(33, ONE_HAND);
    Hold(34, POTION, 5);
    Hold(14, ONE_HAND);
    Hold(40, HELM).useMark = 2;
    Hold(133, POTION);
    Hold(160, POTION);
    struct Case
    {
        const char* what;
        std::uint16_t from, to;
        eItemMoveResult code;
        std::uint32_t pending = 0;
        bool dead = false;
    };
    const Case cases[] = {
        {"another request pending", 33, 35, eItemMoveResult::Pending, INVENTORY_PENDING_SWAP},
        {"dead", 33, 35, eItemMoveResult::Refused, 0, true},
        {"onto itself", 33, 33, eItemMoveResult::Refused},
        {"past the open bag", 33, 58, eItemMoveResult::Refused},
        {"past the album", 33, 358, eItemMoveResult::Refused},
        {"equipment to equipment", 14, 16, eItemMoveResult::Refused},
        {"across the special bag's border", 133, 35, eItemMoveResult::Refused},
        {"warehouse on one side", 160, 35, eItemMoveResult::Refused},
        {"an engaged item", 40, 0, eItemMoveResult::Refused},
        {"a one-hander to the off hand", 33, 13, eItemMoveResult::Refused},
        {"a potion into a weapon slot", 34, 14, eItemMoveResult::Refused},
        {"nothing to move", 50, 51, eItemMoveResult::Refused},
    };
    for (const Case& c : cases)
    {
        const auto before = Snapshot();
        mPending = c.pending;
        mRequester.dead = c.dead;
        EXPECT_EQ(mMoves.Move(mRequester, c.from, c.to, mPosts), c.code) << c.what;
        EXPECT_TRUE(Same(before)) << c.what;
        EXPECT_EQ(mPending, c.pending) << c.what;
    }
    EXPECT_FALSE(mPosts.move || mPosts.swap || mPosts.except || mPosts.merge);
}

TEST_F(InventoryMovesTest, ATwoHanderPushesTheOtherHandToTheBagInOneRequest)
{
    Hold(33, TWO_HAND);
    Hold(14, ONE_HAND);
    Hold(34, POTION, 3);
    ASSERT_EQ(mMoves.Move(mRequester, 33, 13, mPosts), eItemMoveResult::Done);
    ASSERT_TRUE(mPosts.except);
    // The pushed-off one-hander takes the first empty bag slot (33, freed by the move, is not taken: it is the
    // source's), then the move itself.
    ASSERT_EQ(mPosts.except->count, 2);
    EXPECT_EQ(mPosts.except->entries[0].inventoryIdx, 114);
    EXPECT_EQ(mPosts.except->entries[0].count, 35);
    EXPECT_EQ(mPosts.except->entries[1].inventoryIdx, 133);
    EXPECT_EQ(mPosts.except->entries[1].count, 13);
    EXPECT_EQ(mRecords[13].idx, 133);
    EXPECT_EQ(mRecords[13].slot, 13);
    EXPECT_EQ(mRecords[35].idx, 114);
    EXPECT_FALSE(mInventory.IsUsed(14));
    EXPECT_FALSE(mInventory.IsUsed(33));
    EXPECT_EQ(mInventory.Counts().Find(9001)->bag, 1);
    EXPECT_EQ(mInventory.Counts().Find(9002)->equip, 1);
    EXPECT_EQ(mPending, INVENTORY_PENDING_EXCEPT);
    // A second request waits for the answer.
    EXPECT_EQ(mMoves.Move(mRequester, 34, 36, mPosts), eItemMoveResult::Pending);

    const ItemAnswer answer = mMoves.Excepted(*mPosts.except, 0);
    EXPECT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(mPending, 0u);
    EXPECT_FALSE(mLedger.IsPending(13));
    EXPECT_EQ(mRecords[13].idx, 133);
}

TEST_F(InventoryMovesTest, WithTheBagFullThePushNeedsRoomAndNothingChanges)
{
    Hold(33, TWO_HAND);
    Hold(14, ONE_HAND);
    FillBag();
    const auto before = Snapshot();
    EXPECT_EQ(mMoves.Move(mRequester, 33, 13, mPosts), eItemMoveResult::Refused);
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mPending, 0u);
}

TEST_F(InventoryMovesTest, MovesAndExchangesPostTheirRequestAndAFailedPostChangesNothing)
{
    Hold(33, HELM);
    Hold(34, POTION, 4);
    ASSERT_EQ(mMoves.Move(mRequester, 33, 0, mPosts), eItemMoveResult::Done);
    ASSERT_TRUE(mPosts.move);
    EXPECT_EQ(mPosts.move->inventoryIdx, 133);
    EXPECT_EQ(mPosts.move->slot, 0);
    EXPECT_EQ(mMoves.Moved(*mPosts.move, 0).fault, std::nullopt);
    EXPECT_EQ(mRecords[0].idx, 133);

    // An exchange of two bag items.
    ASSERT_EQ(mMoves.Move(mRequester, 34, 0, mPosts), eItemMoveResult::Refused); // a potion is no helm
    Hold(35, HELM);
    ASSERT_EQ(mMoves.Move(mRequester, 35, 34, mPosts), eItemMoveResult::Done);
    ASSERT_TRUE(mPosts.swap);
    EXPECT_EQ(mPosts.swap->firstIdx, 135);
    EXPECT_EQ(mPosts.swap->firstSlot, 35);
    EXPECT_EQ(mPosts.swap->secondIdx, 134);
    EXPECT_EQ(mPosts.swap->secondSlot, 34);
    EXPECT_EQ(mRecords[34].idx, 135);
    EXPECT_EQ(mRecords[35].idx, 134);
    EXPECT_EQ(mRecords[35].slot, 35);
    EXPECT_FALSE(mMoves.Swapped(*mPosts.swap, 0).fault);

    // The post does not go: memory, counts and pending marks as before, and the refusal.
    mPosts.go = false;
    const auto before = Snapshot();
    EXPECT_EQ(mMoves.Move(mRequester, 34, 36, mPosts), eItemMoveResult::Refused);
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mPending, 0u);
    EXPECT_FALSE(mLedger.IsPending(34));
    EXPECT_EQ(mInventory.Counts().Find(9004)->bag, 1);
}

TEST_F(InventoryMovesTest, AFailedOrMismatchingAnswerPutsMemoryBackAndCloses)
{
    Hold(33, HELM);
    const auto before = Snapshot();
    ASSERT_EQ(mMoves.Move(mRequester, 33, 0, mPosts), eItemMoveResult::Done);
    ItemAnswer failed = mMoves.Moved(*mPosts.move, 1);
    ASSERT_TRUE(failed.fault);
    EXPECT_EQ(failed.fault->kind, ResultFault::Kind::RequestError);
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mInventory.Counts().Find(9004)->bag, 1);
    EXPECT_EQ(mInventory.Counts().Find(9004)->equip, 0);

    // A late answer with nothing in flight is dropped.
    EXPECT_FALSE(mMoves.Moved(*mPosts.move, 0).applied);

    // An answer naming another item than the slot holds.
    ASSERT_EQ(mMoves.Move(mRequester, 33, 0, mPosts), eItemMoveResult::Done);
    sInventoryMoveRecord stale = *mPosts.move;
    stale.inventoryIdx = 999;
    const ItemAnswer mismatch = mMoves.Moved(stale, 0);
    ASSERT_TRUE(mismatch.fault);
    EXPECT_EQ(mismatch.fault->kind, ResultFault::Kind::Inventory);
    EXPECT_EQ(mismatch.fault->value, 999);
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mPending, 0u);
}

TEST_F(InventoryMovesTest, StacksMergeUpToTheirLimitOnlyWhenOrdinary)
{
    Hold(33, POTION, 7);
    Hold(34, POTION, 5);
    ASSERT_EQ(mMoves.Move(mRequester, 33, 34, mPosts), eItemMoveResult::Merging);
    ASSERT_TRUE(mPosts.merge);
    EXPECT_EQ(mPosts.merge->sourceIdx, 133);
    EXPECT_EQ(mPosts.merge->targetIdx, 134);
    EXPECT_EQ(mPosts.merge->count, 10);
    EXPECT_EQ(mRecords[34].count, 10);
    EXPECT_EQ(mRecords[33].count, 2);
    TB_INVENTORY rows[] = {mRecords[34], mRecords[33]};
    const ItemAnswer merged = mMoves.Merged(*mPosts.merge, rows, 0);
    EXPECT_TRUE(merged.applied && !merged.fault);
    EXPECT_EQ(mInventory.Counts().Find(9003)->bag, 12);

    // The rest joins: the source goes (marked 1 in the answer).
    Hold(40, POTION, 8);
    Hold(41, POTION, 2);
    ASSERT_EQ(mMoves.Move(mRequester, 41, 40, mPosts), eItemMoveResult::Merging);
    EXPECT_FALSE(mInventory.IsUsed(41));
    TB_INVENTORY gone = mRecords[40];
    gone.idx = 141;
    gone.slot = 41;
    gone.count = 0;
    gone.useMark = 1;
    const TB_INVENTORY answer[] = {mRecords[40], gone};
    EXPECT_FALSE(mMoves.Merged(*mPosts.merge, answer, 0).fault);
    EXPECT_FALSE(mInventory.IsUsed(41));
    EXPECT_EQ(mRecords[40].count, 10);
    EXPECT_EQ(mInventory.Counts().Find(9003)->bag, 22);

    // An internet-cafe stack is no merge: the two exchange places.
    mRecords[33].value44 = 2;
    Hold(42, POTION, 1);
    ASSERT_EQ(mMoves.Move(mRequester, 33, 42, mPosts), eItemMoveResult::Done);
    EXPECT_TRUE(mPosts.swap);
}

TEST_F(InventoryMovesTest, SplitsLeaveUnitsOnBothSidesAndTakeTheStoredIndex)
{
    Hold(33, POTION, 5);
    struct Case
    {
        std::uint16_t to;
        std::uint32_t count;
    };
    for (const Case c : {Case{34, 5}, Case{34, 0}, Case{34, 40'000}, Case{0, 2}, Case{133, 2}})
        EXPECT_EQ(mMoves.Divide(mRequester, 33, c.to, c.count, mPosts), eItemMoveResult::Refused) << c.count;
    EXPECT_FALSE(mPosts.divide);

    ASSERT_EQ(mMoves.Divide(mRequester, 33, 34, 2, mPosts), eItemMoveResult::Done);
    ASSERT_TRUE(mPosts.divide);
    EXPECT_EQ(mPosts.divide->characterIdx, 77);
    EXPECT_EQ(mPosts.divide->source.count, 3);
    EXPECT_EQ(mPosts.divide->created.idx, 0);
    EXPECT_EQ(mPosts.divide->created.count, 2);
    EXPECT_EQ(mPosts.divide->created.slot, 34);
    EXPECT_EQ(mRecords[34].idx, inventory::NOT_STORED_YET);
    sInventoryDivideRecord stored = *mPosts.divide;
    stored.created.idx = 555;
    EXPECT_FALSE(mMoves.Divided(stored, 0).fault);
    EXPECT_EQ(mRecords[34].idx, 555);
    EXPECT_EQ(mRecords[33].count, 3);
    EXPECT_EQ(mInventory.Counts().Find(9003)->bag, 5);
}

TEST_F(InventoryMovesTest, DestroyingNeedsAnOpenLockAndEmptiesTheSlot)
{
    Hold(0, HELM);
    mRequester.itemLocked = true;
    EXPECT_EQ(mMoves.Remove(mRequester, 0, mPosts), eItemMoveResult::Locked);
    mRequester.itemLocked = false;
    EXPECT_EQ(mMoves.Remove(mRequester, 1, mPosts), eItemMoveResult::Refused);
    ASSERT_EQ(mMoves.Remove(mRequester, 0, mPosts), eItemMoveResult::Done);
    ASSERT_TRUE(mPosts.remove);
    EXPECT_EQ(mPosts.remove->inventoryIdx, 100);
    EXPECT_FALSE(mInventory.IsUsed(0));
    const ItemAnswer answer = mMoves.Removed(*mPosts.remove, 0);
    EXPECT_TRUE(answer.applied);
    ASSERT_EQ(answer.slots.size(), 1u);
    EXPECT_EQ(answer.slots[0], 0); // an equipment slot: the abilities are recomputed
    EXPECT_EQ(mInventory.Counts().Find(9004), nullptr);
}
} // namespace
