/*
 * Runs item moves, splits, merges, removals, warehouse moves and a game master's inserts and
 * resets on an in-memory inventory, with a recording port in place of the database. An accepted
 * request changes the records and counts at once, sets the pending word and posts a record. The
 * test then hands that record, as posted or altered, to the matching answer method with a result
 * code, where 0 is success. A good answer closes the request, and a bad one puts memory back from
 * the ledger. An open request blocks the next one, so a test has to answer it before it asks for
 * more.
 */
#include "GameSrv/player/InventoryMoves.h"

#include <gtest/gtest.h>

#include <optional>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/player/tests/BagFixture.h"

namespace
{
// The values start at 1 and serve as the item's index; the item id is 9000 plus the value, so 9003
// in the count checks is the potion. DEFINES equals the last value, and a new kind needs its own
// pair in SetUp's table as well.
enum Define : std::uint32_t
{
    // The pair before each colon is the type and subtype that SetUp gives the item.
    ONE_HAND = 1, // 0/0: slot 14 or 16
    TWO_HAND = 2, // 0/3: either slot of a pair, pushes the other off
    POTION = 3,   // stacks of 10
    HELM = 4,     // 1/0: slot 0
    DEFINES = 4,
};

// The requests the moves post, kept; `go` false makes every post fail.
using Posts = cRecordingPort;

// The moves object works on the same inventory, ledger and pending word that the tests read, so a
// test can set up a state by hand and see the effect of a request directly.
class InventoryMovesTest : public BagFixture
{
protected:
    // Prepares the four item kinds, the open slot ranges and the requester before each test; a
    // test then changes just what its case needs.
    void SetUp() override
    {
        // Indexed by define minus 1: POTION is 3 and takes the third pair, 3/1.
        const std::pair<std::int8_t, std::int8_t> kinds[] = {{0, 0}, {0, 3}, {3, 1}, {1, 0}};
        DefineItems(DEFINES, [&](std::uint32_t define) {
            ItemDefineRow row{};
            row.mItemId = 9000 + define;
            row.mType = kinds[define - 1].first;
            row.mSubType = kinds[define - 1].second;
            // The limit of 10 is behind the worked numbers below: 7 and 5 potions become 10 and 2,
            // and 25 new ones become stacks of 10, 10 and 5.
            row.mStackLimit = define == POTION ? 10 : 1;
            row.mValue175 = define == HELM ? 1 : 0; // possession limit
            return row;
        });
        // These ends are the last open slots, inclusive. They put bag slot 58 and warehouse slot
        // 183 out of reach in the refusal tables.
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.wearEnd = inventory::WEAR_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        mRequester.user.job = 1000;
        // The split and warehouse records must carry this index, and their tests check for 77.
        mRequester.characterIdx = 77;
    }

    // Puts one potion in each free slot up to the open end and skips used slots, so items a test
    // placed earlier stay where they are.
    void FillBag()
    {
        for (std::uint16_t slot = inventory::BAG_FIRST; slot <= mProgress.backEnd; ++slot)
            if (!mInventory.IsUsed(slot))
                Hold(slot, POTION);
    }

    // Built on the fixture's own objects: a test that writes mPending makes the next request see
    // another one in flight.
    cInventoryMoves mMoves{mInventory, mLedger, mPending};
    // Last gives the latest record of a type and tests as false when none was posted, which is how
    // the tests show that nothing went out.
    Posts mPosts;
};

// Each refusal must come before any change: the records, the pending word and the port are all
// checked, not just the code.
TEST_F(InventoryMovesTest, RefusedMovesAnswerTheirCodeAndChangeNothing)
{
    // Held items get the index 100 plus their slot, so the item in slot 33 is 133 wherever it goes
    // later.
    Hold(33, ONE_HAND);
    Hold(34, POTION, 5);
    Hold(14, ONE_HAND);
    // A non-zero use mark makes the item engaged. Slot 0 would otherwise suit a helm, so the mark
    // is what the case tests.
    Hold(40, HELM).useMark = 2;
    Hold(133, POTION);
    Hold(160, POTION);
    struct Case
    {
        const char* what;
        std::uint16_t from, to;
        eItemMoveResult code;
        // Both default to no obstacle, so a row that leaves them out tests its slots or its item
        // alone.
        std::uint32_t pending = 0;
        bool dead = false;
    };
    // The first two rows use 33 to 35, a plain move into an empty bag slot, so the pending request
    // or the death is the sole reason for the refusal.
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
        // Set anew for each row, so that an obstacle from one row does not cause the refusal in
        // the next.
        mPending = c.pending;
        mRequester.dead = c.dead;
        EXPECT_EQ(mMoves.Move(mRequester, c.from, c.to, mPosts), c.code) << c.what;
        EXPECT_TRUE(Same(before)) << c.what;
        // A refused request must not clear the mark of the request already in flight: the first
        // row starts with the swap mark and has to end with it.
        EXPECT_EQ(mPending, c.pending) << c.what;
    }
    // Checked once after the loop, since a post from any row would still be held here.
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE>() || mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SWAP>() ||
                 mPosts.Last<SQL_GAME_PROCESS_INVENTORY_EXCEPT>() || mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MERGE>());
}

TEST_F(InventoryMovesTest, AnItemLeavesTheCashBoxOnlyWithinItsPossessionLimit)
{
    // A helm bought outside the game; the cash box is not in the count table.
    TB_INVENTORY& cash = mRecords[400];
    // Written straight into the record instead of through Hold, which keeps this helm out of the
    // counts.
    cash.idx = 900;
    cash.itemIdx = HELM;
    cash.itemId = 9000 + HELM;
    cash.slot = 400;
    cash.count = 1;
    // The helm's limit is 1 and the one in the warehouse already uses it up, so units outside the
    // bag count towards the limit too.
    Hold(inventory::WAREHOUSE_FIRST, HELM);
    const auto before = Snapshot();
    EXPECT_EQ(mMoves.Move(mRequester, 400, 35, mPosts), eItemMoveResult::OverLimit);
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mPending, 0u);
    // With the stored helm gone the same move passes, which shows that the limit alone stopped it.
    mInventory.RemoveBySlot(inventory::WAREHOUSE_FIRST);
    EXPECT_EQ(mMoves.Move(mRequester, 400, 35, mPosts), eItemMoveResult::Done);
}

// Two items change places in one request, so that the answer confirms or undoes both together.
TEST_F(InventoryMovesTest, ATwoHanderPushesTheOtherHandToTheBagInOneRequest)
{
    Hold(33, TWO_HAND);
    Hold(14, ONE_HAND);
    Hold(34, POTION, 3);
    // The target is 13 while the one-hander sits in 14: the two slots are a pair, and a two-hander
    // in one has to empty the other.
    ASSERT_EQ(mMoves.Move(mRequester, 33, 13, mPosts), eItemMoveResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_EXCEPT>());
    // The pushed-off one-hander takes the first empty bag slot (33, freed by the move, is not taken: it is the
    // source's), then the move itself.
    ASSERT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_EXCEPT>()->count, 2);
    // The count field of these entries carries the destination slot, not a number of units: item
    // 114 goes to 35, since 34 holds the potions, and item 133 goes to 13.
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_EXCEPT>()->entries[0].inventoryIdx, 114);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_EXCEPT>()->entries[0].count, 35);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_EXCEPT>()->entries[1].inventoryIdx, 133);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_EXCEPT>()->entries[1].count, 13);
    // Memory already shows the result here, before any answer has come.
    EXPECT_EQ(mRecords[13].idx, 133);
    EXPECT_EQ(mRecords[13].slot, 13);
    EXPECT_EQ(mRecords[35].idx, 114);
    EXPECT_FALSE(mInventory.IsUsed(14));
    EXPECT_FALSE(mInventory.IsUsed(33));
    // The counts are kept by item id and place: the one-hander 9001 now counts in the bag and the
    // two-hander 9002 as worn.
    EXPECT_EQ(mInventory.Counts().Find(9001)->bag, 1);
    EXPECT_EQ(mInventory.Counts().Find(9002)->equip, 1);
    EXPECT_EQ(mPending, INVENTORY_PENDING_EXCEPT);
    // A second request waits for the answer.
    EXPECT_EQ(mMoves.Move(mRequester, 34, 36, mPosts), eItemMoveResult::Pending);

    // The record goes back unchanged with code 0, so the request closes, the slot's pending mark
    // goes and the records stay as they are.
    const ItemAnswer answer = mMoves.Excepted(*mPosts.Last<SQL_GAME_PROCESS_INVENTORY_EXCEPT>(), 0);
    EXPECT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(mPending, 0u);
    EXPECT_FALSE(mLedger.IsPending(13));
    EXPECT_EQ(mRecords[13].idx, 133);
}

// The slot the two-hander would leave does not count as room for the pushed-off item, so a bag
// with no other empty slot refuses the move although the number of items would fit.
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

// Covers a move to an empty slot, an exchange of two items, and a post that fails after the
// request itself was acceptable.
TEST_F(InventoryMovesTest, MovesAndExchangesPostTheirRequestAndAFailedPostChangesNothing)
{
    Hold(33, HELM);
    Hold(34, POTION, 4);
    ASSERT_EQ(mMoves.Move(mRequester, 33, 0, mPosts), eItemMoveResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE>()->inventoryIdx, 133);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE>()->slot, 0);
    // Closing the first move is needed before the next one, which would otherwise be answered with
    // Pending.
    EXPECT_EQ(mMoves.Moved(*mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE>(), 0).fault, std::nullopt);
    EXPECT_EQ(mRecords[0].idx, 133);

    // An exchange of two bag items.
    ASSERT_EQ(mMoves.Move(mRequester, 34, 0, mPosts), eItemMoveResult::Refused); // a potion is no helm
    // A helm and a potion cannot join, so moving one onto the other exchanges them.
    Hold(35, HELM);
    ASSERT_EQ(mMoves.Move(mRequester, 35, 34, mPosts), eItemMoveResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SWAP>());
    // The record names each item with the slot it came from, 135 with 35 and 134 with 34, while
    // memory below already has them exchanged.
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SWAP>()->firstIdx, 135);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SWAP>()->firstSlot, 35);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SWAP>()->secondIdx, 134);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SWAP>()->secondSlot, 34);
    EXPECT_EQ(mRecords[34].idx, 135);
    EXPECT_EQ(mRecords[35].idx, 134);
    EXPECT_EQ(mRecords[35].slot, 35);
    EXPECT_FALSE(mMoves.Swapped(*mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SWAP>(), 0).fault);

    // The post does not go: memory, counts and pending marks as before, and the refusal.
    mPosts.go = false;
    // Taken after the earlier moves were answered, so the comparison covers just the move whose
    // post fails.
    const auto before = Snapshot();
    EXPECT_EQ(mMoves.Move(mRequester, 34, 36, mPosts), eItemMoveResult::Refused);
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mPending, 0u);
    EXPECT_FALSE(mLedger.IsPending(34));
    // One of the two helms is worn in slot 0, so the bag counts one.
    EXPECT_EQ(mInventory.Counts().Find(9004)->bag, 1);
}

// Two ways to fail: an error code from the database, and a success code whose content does not
// match memory. Both undo the move and report a fault, but of different kinds.
TEST_F(InventoryMovesTest, AFailedOrMismatchingAnswerPutsMemoryBackAndCloses)
{
    Hold(33, HELM);
    const auto before = Snapshot();
    ASSERT_EQ(mMoves.Move(mRequester, 33, 0, mPosts), eItemMoveResult::Done);
    // Code 1 stands for a failed request, and the record's content is as posted.
    ItemAnswer failed = mMoves.Moved(*mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE>(), 1);
    ASSERT_TRUE(failed.fault);
    EXPECT_EQ(failed.fault->kind, ResultFault::Kind::RequestError);
    EXPECT_TRUE(Same(before));
    // The counts are checked separately: the helm must count in the bag again and no longer as
    // worn.
    EXPECT_EQ(mInventory.Counts().Find(9004)->bag, 1);
    EXPECT_EQ(mInventory.Counts().Find(9004)->equip, 0);

    // A late answer with nothing in flight is dropped.
    EXPECT_FALSE(mMoves.Moved(*mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE>(), 0).applied);

    // An answer naming another item than the slot holds.
    ASSERT_EQ(mMoves.Move(mRequester, 33, 0, mPosts), eItemMoveResult::Done);
    sInventoryMoveRecord stale = *mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE>();
    // Code 0 with a foreign index must still fail, because slot 0 holds item 133.
    stale.inventoryIdx = 999;
    const ItemAnswer mismatch = mMoves.Moved(stale, 0);
    ASSERT_TRUE(mismatch.fault);
    EXPECT_EQ(mismatch.fault->kind, ResultFault::Kind::Inventory);
    // The fault carries the index from the answer, not the one in memory.
    EXPECT_EQ(mismatch.fault->value, 999);
    EXPECT_TRUE(Same(before));
    // The request is closed even though its answer was refused, so the player can go on.
    EXPECT_EQ(mPending, 0u);
}

// Follows a merge that leaves a rest, one that uses up the source, and a pair that exchanges
// places instead of merging.
TEST_F(InventoryMovesTest, StacksMergeUpToTheirLimitOnlyWhenOrdinary)
{
    Hold(33, POTION, 7);
    Hold(34, POTION, 5);
    // 7 onto 5 makes 12, over the limit of 10: the target fills up to 10 and the source keeps 2.
    ASSERT_EQ(mMoves.Move(mRequester, 33, 34, mPosts), eItemMoveResult::Merging);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MERGE>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MERGE>()->sourceIdx, 133);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MERGE>()->targetIdx, 134);
    // This is the target's new total, not the 5 units that moved.
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MERGE>()->count, 10);
    EXPECT_EQ(mRecords[34].count, 10);
    EXPECT_EQ(mRecords[33].count, 2);
    // The answer's rows come target first, then source.
    TB_INVENTORY rows[] = {mRecords[34], mRecords[33]};
    const ItemAnswer merged = mMoves.Merged(*mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MERGE>(), rows, 0);
    EXPECT_TRUE(merged.applied && !merged.fault);
    // Merging moves units between stacks but makes none: 10 and 2 are still 12.
    EXPECT_EQ(mInventory.Counts().Find(9003)->bag, 12);

    // The rest joins: the source goes (marked 1 in the answer).
    Hold(40, POTION, 8);
    // 8 and 2 reach the limit exactly, so nothing is left in the source and its slot is empty
    // before the answer comes.
    Hold(41, POTION, 2);
    ASSERT_EQ(mMoves.Move(mRequester, 41, 40, mPosts), eItemMoveResult::Merging);
    EXPECT_FALSE(mInventory.IsUsed(41));
    // Slot 41 is already empty, so the source's row is built from the target's record, with its
    // own index and slot and a count of 0.
    TB_INVENTORY gone = mRecords[40];
    gone.idx = 141;
    gone.slot = 41;
    gone.count = 0;
    gone.useMark = 1;
    const TB_INVENTORY answer[] = {mRecords[40], gone};
    EXPECT_FALSE(mMoves.Merged(*mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MERGE>(), answer, 0).fault);
    EXPECT_FALSE(mInventory.IsUsed(41));
    EXPECT_EQ(mRecords[40].count, 10);
    // The 12 units from before plus these 10.
    EXPECT_EQ(mInventory.Counts().Find(9003)->bag, 22);

    // An internet-cafe stack is no merge: the two exchange places.
    mRecords[33].value44 = 2;
    // The stacks of 2 and 1 are far below the limit and would merge if both were ordinary, so the
    // exchange comes from the mark on slot 33.
    Hold(42, POTION, 1);
    ASSERT_EQ(mMoves.Move(mRequester, 33, 42, mPosts), eItemMoveResult::Done);
    EXPECT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SWAP>());
}

// A split creates a row that has no index until the database gives one, and the answer brings it.
TEST_F(InventoryMovesTest, SplitsLeaveUnitsOnBothSidesAndTakeTheStoredIndex)
{
    Hold(33, POTION, 5);
    struct Case
    {
        std::uint16_t to;
        std::uint32_t count;
    };
    // Out of a stack of 5, taking 5 leaves nothing behind, 0 makes no stack and 40,000 is more
    // than there is. The last two rows ask for a fair 2 units but name a slot outside the ordinary
    // bag.
    for (const Case c : {Case{34, 5}, Case{34, 0}, Case{34, 40'000}, Case{0, 2}, Case{133, 2}})
        EXPECT_EQ(mMoves.Divide(mRequester, 33, c.to, c.count, mPosts), eItemMoveResult::Refused) << c.count;
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_DIVIDE>());

    ASSERT_EQ(mMoves.Divide(mRequester, 33, 34, 2, mPosts), eItemMoveResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_DIVIDE>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_DIVIDE>()->characterIdx, 77);
    // The source row carries what remains, 5 less 2.
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_DIVIDE>()->source.count, 3);
    // The posted row has index 0, while memory marks the slot with a placeholder of its own until
    // the answer.
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_DIVIDE>()->created.idx, 0);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_DIVIDE>()->created.count, 2);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_DIVIDE>()->created.slot, 34);
    EXPECT_EQ(mRecords[34].idx, inventory::NOT_STORED_YET);
    sInventoryDivideRecord stored = *mPosts.Last<SQL_GAME_PROCESS_INVENTORY_DIVIDE>();
    // Plays the database's part by filling in the new index.
    stored.created.idx = 555;
    EXPECT_FALSE(mMoves.Divided(stored, 0).fault);
    EXPECT_EQ(mRecords[34].idx, 555);
    EXPECT_EQ(mRecords[33].count, 3);
    // 3 and 2 units: a split inside the bag leaves the total as it was.
    EXPECT_EQ(mInventory.Counts().Find(9003)->bag, 5);
}

// The item lock is tried first on a slot that could otherwise be emptied, so that Locked cannot be
// mistaken for a plain refusal.
TEST_F(InventoryMovesTest, DestroyingNeedsAnOpenLockAndEmptiesTheSlot)
{
    Hold(0, HELM);
    mRequester.itemLocked = true;
    EXPECT_EQ(mMoves.Remove(mRequester, 0, mPosts), eItemMoveResult::Locked);
    mRequester.itemLocked = false;
    // Slot 1 is empty, so there is nothing to destroy.
    EXPECT_EQ(mMoves.Remove(mRequester, 1, mPosts), eItemMoveResult::Refused);
    ASSERT_EQ(mMoves.Remove(mRequester, 0, mPosts), eItemMoveResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_REMOVE>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_REMOVE>()->inventoryIdx, 100);
    EXPECT_FALSE(mInventory.IsUsed(0));
    const ItemAnswer answer = mMoves.Removed(*mPosts.Last<SQL_GAME_PROCESS_INVENTORY_REMOVE>(), 0);
    EXPECT_TRUE(answer.applied);
    ASSERT_EQ(answer.slots.size(), 1u);
    EXPECT_EQ(answer.slots[0], 0); // an equipment slot: the abilities are recomputed
    // With its last unit gone the item's entry leaves the count table altogether instead of
    // staying at zero.
    EXPECT_EQ(mInventory.Counts().Find(9004), nullptr);
}

// Warehouse moves have their own result codes and a unit count, but must refuse as cleanly as bag
// moves.
TEST_F(InventoryMovesTest, WarehouseMovesRefuseWhatTheyCannotDoAndChangeNothing)
{
    Hold(33, POTION, 5);
    Hold(34, HELM);
    // The engaged stack serves two rows, once as the source and once as the target.
    Hold(160, POTION, 4).useMark = 3;
    Hold(161, HELM);
    Hold(14, ONE_HAND);
    struct Case
    {
        const char* what;
        std::uint16_t from, to;
        // 0 asks for the whole stack; the row with 6 asks for one more than slot 33 holds.
        std::uint32_t count;
        eWarehouseMoveResult code;
        std::uint32_t pending = 0;
        bool dead = false;
    };
    // Slot 162 is an empty warehouse slot, so the rows aimed at it fail for their named reason and
    // not for the target.
    const Case cases[] = {
        {"another request pending", 33, 162, 0, eWarehouseMoveResult::Pending, INVENTORY_PENDING_MERGE},
        {"dead", 33, 162, 0, eWarehouseMoveResult::Refused, 0, true},
        {"no warehouse slot", 33, 35, 0, eWarehouseMoveResult::Refused},
        {"onto itself", 161, 161, 0, eWarehouseMoveResult::Refused},
        {"past the open warehouse", 33, 183, 0, eWarehouseMoveResult::Refused},
        {"an equipment slot", 14, 162, 0, eWarehouseMoveResult::Refused},
        {"more than the stack", 33, 162, 6, eWarehouseMoveResult::Refused},
        {"an engaged stack", 160, 35, 0, eWarehouseMoveResult::Refused},
        {"onto an engaged stack", 33, 160, 0, eWarehouseMoveResult::Refused},
        {"nothing to move", 163, 35, 0, eWarehouseMoveResult::Refused},
    };
    for (const Case& c : cases)
    {
        const auto before = Snapshot();
        mPending = c.pending;
        mRequester.dead = c.dead;
        EXPECT_EQ(mMoves.WarehouseMove(mRequester, c.from, c.to, c.count, mPosts), c.code) << c.what;
        EXPECT_TRUE(Same(before)) << c.what;
        EXPECT_EQ(mPending, c.pending) << c.what;
    }
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>() || mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SWAP>() ||
                 mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MERGE>());
}

// A whole stack keeps its index 133 on the way in and out; just its slot changes.
TEST_F(InventoryMovesTest, AWholeStackMovesIntoTheWarehouseAndBack)
{
    Hold(33, POTION, 5);
    ASSERT_EQ(mMoves.WarehouseMove(mRequester, 33, 158, 0, mPosts), eWarehouseMoveResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>()->characterIdx, 77);
    // One row is enough, because no new stack comes into being.
    ASSERT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>()->count, 1);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>()->items[0].idx, 133);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>()->items[0].slot, 158);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>()->items[0].count, 5);
    EXPECT_EQ(mPending, INVENTORY_PENDING_MOVE2);
    // Warehouse units are counted apart from the bag's: all 5 pass from one count to the other as
    // soon as the request is made.
    EXPECT_EQ(mInventory.Counts().Find(9003)->other, 5);
    EXPECT_EQ(mInventory.Counts().Find(9003)->bag, 0);
    const ItemAnswer answer = mMoves.WarehouseMoved(*mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>(), 0);
    EXPECT_TRUE(answer.applied && !answer.fault);
    EXPECT_EQ(mRecords[158].idx, 133);
    EXPECT_FALSE(mLedger.IsPending(158));

    // The whole stack named by its count moves back the same way.
    ASSERT_EQ(mMoves.WarehouseMove(mRequester, 158, 40, 5, mPosts), eWarehouseMoveResult::Done);
    // A count equal to the stack is still a whole move with one row, not a split that leaves an
    // empty source.
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>()->count, 1);
    EXPECT_FALSE(mMoves.WarehouseMoved(*mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>(), 0).fault);
    EXPECT_EQ(mRecords[40].idx, 133);
    EXPECT_EQ(mInventory.Counts().Find(9003)->bag, 5);
}

// A count below the stack's size makes a second row, which needs an index from the answer as a bag
// split does.
TEST_F(InventoryMovesTest, APartOfAStackSplitsIntoTheWarehouse)
{
    Hold(33, POTION, 5);
    ASSERT_EQ(mMoves.WarehouseMove(mRequester, 33, 170, 2, mPosts), eWarehouseMoveResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>());
    // The first row is the source with its remaining 3 units, the second the new stack of 2.
    ASSERT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>()->count, 2);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>()->items[0].idx, 133);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>()->items[0].count, 3);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>()->items[1].idx, 0);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>()->items[1].slot, 170);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>()->items[1].count, 2);
    EXPECT_EQ(mRecords[170].idx, inventory::NOT_STORED_YET);

    // An answer without the new row's index closes and puts both stacks back.
    sInventoryMove2Record stored = *mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>();
    // The record goes back as posted, with the new row's index still 0, so it is a fault despite
    // the success code.
    ItemAnswer missing = mMoves.WarehouseMoved(stored, 0);
    ASSERT_TRUE(missing.fault);
    EXPECT_EQ(mRecords[33].count, 5);
    EXPECT_FALSE(mInventory.IsUsed(170));
    EXPECT_EQ(mInventory.Counts().Find(9003)->bag, 5);
    EXPECT_EQ(mPending, 0u);

    // The same split is accepted again, since the fault closed the first request and emptied slot
    // 170.
    ASSERT_EQ(mMoves.WarehouseMove(mRequester, 33, 170, 2, mPosts), eWarehouseMoveResult::Done);
    stored = *mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MOVE2>();
    stored.items[1].idx = 777;
    EXPECT_FALSE(mMoves.WarehouseMoved(stored, 0).fault);
    EXPECT_EQ(mRecords[170].idx, 777);
    EXPECT_EQ(mRecords[33].count, 3);
    // Unlike a split inside the bag, this one changes the counts: 3 stay in the bag and 2 are
    // counted elsewhere.
    EXPECT_EQ(mInventory.Counts().Find(9003)->bag, 3);
    EXPECT_EQ(mInventory.Counts().Find(9003)->other, 2);
}

// The warehouse shares the bag's merge and swap requests; just the plain move has a record of its
// own.
TEST_F(InventoryMovesTest, WarehouseStacksMergeOrExchangeAndAFailedPostChangesNothing)
{
    Hold(33, POTION, 4);
    Hold(158, POTION, 3);
    // 4 and 3 make 7, within the limit of 10, so the stacks join.
    ASSERT_EQ(mMoves.WarehouseMove(mRequester, 33, 158, 0, mPosts), eWarehouseMoveResult::Merging);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MERGE>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MERGE>()->sourceIdx, 133);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_MERGE>()->targetIdx, 258);
    // The merge is left unanswered here. Without clearing both the pending word and the ledger by
    // hand, the next request would find it still open.
    mPending = 0;
    mLedger.Forget();

    Hold(34, HELM);
    Hold(159, HELM);
    ASSERT_EQ(mMoves.WarehouseMove(mRequester, 34, 159, 0, mPosts), eWarehouseMoveResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SWAP>());
    EXPECT_EQ(mRecords[159].idx, 134);
    EXPECT_EQ(mRecords[34].idx, 259);
    // An exchange with the warehouse is answered through the same method as one within the bag.
    EXPECT_FALSE(mMoves.Swapped(*mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SWAP>(), 0).fault);

    // Slot 160 is empty, so the move below would be acceptable and fails on the post alone.
    mPosts.go = false;
    const auto before = Snapshot();
    EXPECT_EQ(mMoves.WarehouseMove(mRequester, 34, 160, 0, mPosts), eWarehouseMoveResult::Refused);
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mPending, 0u);
}

// Made items are divided into stacks by the limit and placed in empty slots, all in one request
// that succeeds or is undone as a whole.
TEST_F(InventoryMovesTest, AGameMastersItemsFillTheFirstEmptySlotsInStacks)
{
    // Distinct values, so the check on the last one shows that the words arrive in order in each
    // stack.
    const std::int32_t words[6] = {1, 2, 3, 4, 5, 6};
    // Occupies slot 34, so that the new stacks have to step over it.
    Hold(34, HELM);
    struct Case
    {
        const char* what;
        std::uint32_t itemId, count;
        eCheatItemResult code;
        std::uint32_t pending = 0;
    };
    // 32,768 is one more than a signed 16-bit count can hold.
    const Case refused[] = {
        {"another request pending", 9003, 5, eCheatItemResult::Pending, INVENTORY_PENDING_MOVE},
        {"no such item", 1234, 5, eCheatItemResult::Refused},
        {"no units", 9003, 0, eCheatItemResult::Refused},
        {"more than a count holds", 9003, 32'768, eCheatItemResult::Refused},
    };
    for (const Case& c : refused)
    {
        mPending = c.pending;
        EXPECT_EQ(mMoves.Insert(mRequester, c.itemId, c.count, 3, words, mPosts), c.code) << c.what;
    }
    // The loop ends with 0 already; this keeps the next part independent of the order of the rows.
    mPending = 0;
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_INSERT>());

    // 25 units at 10 to a stack give 10, 10 and 5, and the first empty slots are 33, 35 and 36.
    ASSERT_EQ(mMoves.Insert(mRequester, 9003, 25, 3, words, mPosts), eCheatItemResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_INSERT>());
    ASSERT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_INSERT>()->count, 3);
    const std::int16_t slots[] = {33, 35, 36};
    const std::int16_t counts[] = {10, 10, 5};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_INSERT>()->items[i].slot, slots[i]);
        EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_INSERT>()->items[i].count, counts[i]);
        EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_INSERT>()->items[i].idx, 0);
        EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_INSERT>()->items[i].value16, 3);
        EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_INSERT>()->items[i].slotValues[5], 6);
    }
    EXPECT_EQ(mInventory.Counts().Find(9003)->bag, 25);

    sInventoryInsertRecord stored = *mPosts.Last<SQL_GAME_PROCESS_INVENTORY_INSERT>();
    // Gives each row a valid index, so that the wrong slot of the third row is the sole mismatch.
    for (int i = 0; i < 3; ++i)
        stored.items[i].idx = 500 + i;
    stored.items[2].slot = 40; // not where memory put it
    ASSERT_TRUE(mMoves.Inserted(stored, 0).fault);
    // One wrong row undoes the whole insert, the first stack included.
    EXPECT_FALSE(mInventory.IsUsed(33));
    EXPECT_EQ(mInventory.Counts().Find(9003), nullptr);

    // The same request gets the same slots again: 36 holds the last 5 units below.
    ASSERT_EQ(mMoves.Insert(mRequester, 9003, 25, 3, words, mPosts), eCheatItemResult::Done);
    stored = *mPosts.Last<SQL_GAME_PROCESS_INVENTORY_INSERT>();
    for (int i = 0; i < 3; ++i)
        stored.items[i].idx = 500 + i;
    EXPECT_FALSE(mMoves.Inserted(stored, 0).fault);
    EXPECT_EQ(mRecords[36].idx, 502);
    EXPECT_EQ(mRecords[36].count, 5);
    EXPECT_EQ(mInventory.Counts().Find(9003)->bag, 25);

    // With the bag full nothing is made.
    FillBag();
    EXPECT_EQ(mMoves.Insert(mRequester, 9004, 1, 0, words, mPosts), eCheatItemResult::Refused);
}

// The reset takes the bag's items and leaves the worn ones, and it is refused in the attacking
// state.
TEST_F(InventoryMovesTest, AGameMastersResetEmptiesTheBagOnlyWhileStandingOrWalking)
{
    Hold(33, POTION, 4);
    Hold(40, HELM);
    Hold(0, HELM);
    mRequester.state = eOBJECT_STATE_ATTACK;
    EXPECT_EQ(mMoves.Reset(mRequester, mPosts), eCheatItemResult::Busy);
    mRequester.state = eOBJECT_STATE_MOVE;
    ASSERT_EQ(mMoves.Reset(mRequester, mPosts), eCheatItemResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_RESET>());
    // Two entries in slot order; the helm in slot 0 is not among them.
    ASSERT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_RESET>()->count, 2u);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_RESET>()->entries[0].slot, 33);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_RESET>()->entries[0].inventoryIdx, 133);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_RESET>()->entries[1].slot, 40);
    EXPECT_FALSE(mInventory.IsUsed(33));
    // Until the answer comes, the ledger keeps the record the slot held before, and a failed reset
    // is put back from it.
    EXPECT_EQ(mLedger.Before(33)->idx, 133);
    // A failed reset puts the bag back.
    ASSERT_TRUE(mMoves.WasReset(*mPosts.Last<SQL_GAME_PROCESS_INVENTORY_RESET>(), 1).fault);
    EXPECT_EQ(mRecords[33].count, 4);
    // The second reset is possible because the failed one was closed and the bag is filled again.
    ASSERT_EQ(mMoves.Reset(mRequester, mPosts), eCheatItemResult::Done);
    EXPECT_FALSE(mMoves.WasReset(*mPosts.Last<SQL_GAME_PROCESS_INVENTORY_RESET>(), 0).fault);
    EXPECT_FALSE(mInventory.IsUsed(40));
    EXPECT_TRUE(mInventory.IsUsed(0)); // the equipment stays
    // No potion is left anywhere, so its entry is gone from the counts.
    EXPECT_EQ(mInventory.Counts().Find(9003), nullptr);
}
} // namespace
