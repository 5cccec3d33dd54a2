/*
 * Tests three requests around item cards: the ordinary placement, the slot tool that opens a
 * position and the placement tool. An accepted request changes the bag records in memory at once,
 * posts a record for the database and leaves a pending mark that holds back the next request. The
 * database's answer goes to Stored, which either confirms the rows and clears the mark or puts the
 * earlier records back. A refused request has to leave records and mark as they were.
 */
#include "GameSrv/player/ItemCards.h"

#include <gtest/gtest.h>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/tests/BagFixture.h"

namespace
{
// Defines: 1 a blade with positions of kind 1 and 2; 2 to 4 cards of sub-type 3, 5 and 6; 5 a slot tool (items of
// level 1 to 30); 6 a placement tool; 7 a potion.
constexpr std::uint32_t CARD_BLADE = 1, CARD_FANG = 2, CARD_SHELL = 3, CARD_PRISM = 4, CARD_CHISEL = 5, CARD_GLUE = 6,
                        CARD_POTION = 7;

// GoogleTest builds a new fixture for each test, so cards placed in one test do not reach another.
class ItemCardsTest : public BagFixture
{
protected:
    void SetUp() override
    {
        struct Kind
        {
            std::int8_t type;
            std::int8_t subType;
        };
        // Indexed by define - 1: define 3, the shell, reads kinds[2] and becomes type 8, sub-type
        // 5.
        static constexpr Kind kinds[] = {{0, 1}, {8, 3}, {8, 5}, {8, 6}, {12, 10}, {12, 5}, {3, 1}};
        DefineItems(7, [](std::uint32_t define) {
            ItemDefineRow row{};
            row.mItemId = 7200 + define;
            row.mType = kinds[define - 1].type;
            row.mSubType = kinds[define - 1].subType;
            row.mStackLimit = 10;
            // Only the blade refers to row 1 of the two tables filled below; the other defines
            // keep index 0.
            row.mCardSlotIdx = define == CARD_BLADE ? 1 : 0;
            row.mLimitIdx = define == CARD_BLADE ? 1 : 0;
            return row;
        });
        ASSERT_TRUE(mItems.AllocItemCardSlot(1));
        ItemCardSlotRow slots{};
        slots.mIdx = 1;
        // Entry 0 belongs to position 1 and entry 1 to position 2. The remaining entries stay 0,
        // which is why position 3 has no kind and is the one the slot tool opens.
        slots.mValues8[0] = 1;
        slots.mValues8[1] = 2;
        ASSERT_TRUE(mItems.InsertItemCardSlot(slots));
        ASSERT_TRUE(mItems.AllocItemLimit(1));
        ItemLimitRow limit{};
        limit.mIdx = 1;
        limit.mValue8 = 3;
        limit.mValue9 = 2;
        limit.mValue18 = 10;
        limit.mValues19[0] = 100;
        ASSERT_TRUE(mItems.InsertItemLimit(limit));
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        mRequester.user.level = 20;
    }

    // Works on the fixture's own objects, which exist by now because base members are constructed
    // first. The tests read the ledger and the pending mark directly to see what a request left
    // behind.
    cItemCards mCards{mInventory, mLedger, mPending};
    cRecordingPort mPosts;
};
} // namespace

TEST_F(ItemCardsTest, ACardGoesIntoAPositionThatTakesItAndTheAnswerStoresTheRows)
{
    Hold(40, CARD_BLADE);
    Hold(41, CARD_FANG, 2);
    ASSERT_EQ(mCards.Put(mRequester, 40, 1, 41, mPosts), ePutCardResult::Done);
    const auto posted = mPosts.Last<SQL_GAME_PROCESS_INVENTORY_PUT_CARD>();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->itemIdx, 140);
    EXPECT_EQ(posted->position, 1);
    EXPECT_EQ(posted->otherIdx, 141);
    EXPECT_EQ(posted->otherItemId, 7202);
    EXPECT_EQ(mInventory.Slot(40)->slotValues[1], 7202);
    EXPECT_EQ(mInventory.Slot(41)->count, 1);
    // Slot 41 still holds one fang; the answer is Pending because the first placement has not been
    // answered yet.
    EXPECT_EQ(mCards.Put(mRequester, 40, 1, 41, mPosts), ePutCardResult::Pending);

    // Plays the database: the answer carries both rows as memory now holds them, so it matches the
    // outcome the request expects.
    sInventoryCardRecord stored = *posted;
    stored.count = 2;
    stored.rows[0] = *mInventory.Slot(40);
    stored.rows[1] = *mInventory.Slot(41);
    // The row indexes the answer has to bring, in the order of stored.rows: the blade first, then
    // the card.
    const std::int32_t indexes[] = {stored.itemIdx, stored.otherIdx};
    const CardAnswer answer = mCards.Stored(stored.rows, stored.count, indexes, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(answer.rows.size(), 2u);
    EXPECT_EQ(mPending, 0u);
    EXPECT_FALSE(mLedger.IsPending(40));
    EXPECT_FALSE(mLedger.IsPending(41));
    EXPECT_FALSE(mCards.Stored(stored.rows, stored.count, indexes, 0).applied) << "a late answer is dropped";
}

TEST_F(ItemCardsTest, AFailedOrMismatchingAnswerPutsTheRecordsBack)
{
    Hold(40, CARD_BLADE);
    Hold(41, CARD_FANG, 1);
    Hold(42, CARD_GLUE, 1);
    Hold(43, CARD_SHELL, 1);
    const Records before = Snapshot();
    struct Case
    {
        const char* name;
        std::uint32_t requestResult;
        std::uint32_t count;
        ResultFault::Kind fault;
    };
    // The first case fails by its nonzero request result. The second reports success but brings
    // one row where three indexes are expected.
    const Case cases[] = {
        {"request failed", 5, 0, ResultFault::Kind::RequestError},
        {"rows missing", 0, 1, ResultFault::Kind::RetValue},
    };
    // Both rounds place the same card, so the second can succeed only if the first one's failure
    // restored the records and cleared the pending mark.
    for (const Case& test : cases)
    {
        // The shell's sub-type 5 does not fit kind 1, so this placement needs the tool. The slots
        // go in as tool, target and card, followed by the position.
        ASSERT_EQ(mCards.FreePut(mRequester, 42, 40, 43, 1, mPosts), eFreePutCardResult::Done) << test.name;
        sInventoryFreePutCardRecord answered = *mPosts.Last<SQL_GAME_PROCESS_INVENTORY_FREE_PUT_CARD>();
        answered.count = test.count;
        answered.rows[0] = *mInventory.Slot(40);
        const std::int32_t indexes[] = {answered.itemIdx, answered.toolIdx, answered.cardIdx};
        const CardAnswer answer = mCards.Stored(answered.rows, answered.count, indexes, test.requestResult);
        ASSERT_TRUE(answer.fault) << test.name;
        EXPECT_EQ(answer.fault->kind, test.fault) << test.name;
        EXPECT_TRUE(Same(before)) << test.name;
        EXPECT_EQ(mPending, 0u) << test.name;
    }
}

// All refusals share one bag, which works because none of them may change it; the snapshot is
// compared once, after the last refusal.
TEST_F(ItemCardsTest, EachCardRequestRefusesWhatItCannotDo)
{
    Hold(40, CARD_BLADE);
    Hold(41, CARD_FANG);
    Hold(42, CARD_SHELL);
    Hold(43, CARD_PRISM);
    Hold(44, CARD_CHISEL);
    Hold(45, CARD_GLUE);
    Hold(46, CARD_POTION);
    // Differs from the blade in slot 40 only by its seal, so the seal alone explains the Sealed
    // answer below.
    Hold(47, CARD_BLADE).value41 = SEAL_PAPERS;
    const Records before = Snapshot();
    // The ordinary placement: kind 1 takes sub-types 3 and 6, kind 2 sub-types 4 and 6; position 3 has no kind.
    EXPECT_EQ(mCards.Put(mRequester, 40, 2, 41, mPosts), ePutCardResult::Refused) << "kind 2 refuses sub-type 3";
    EXPECT_EQ(mCards.Put(mRequester, 40, 1, 42, mPosts), ePutCardResult::Refused) << "kind 1 refuses sub-type 5";
    EXPECT_EQ(mCards.Put(mRequester, 40, 3, 43, mPosts), ePutCardResult::Refused) << "a closed position";
    EXPECT_EQ(mCards.Put(mRequester, 40, 6, 43, mPosts), ePutCardResult::Refused) << "position 6";
    EXPECT_EQ(mCards.Put(mRequester, 40, 1, 46, mPosts), ePutCardResult::Refused) << "not a card";
    EXPECT_EQ(mCards.Put(mRequester, 47, 1, 41, mPosts), ePutCardResult::Sealed);
    // The slot tool: the item's level must lie in its band, and the position it opens must be closed.
    mInventory.Slot(40)->slotValues[3] = CARD_POSITION_OPEN;
    // Positions 1 and 2 have kinds, so the tool would open position 3, which the line above has
    // just marked as open.
    EXPECT_EQ(mCards.AddSlot(mRequester, 44, 40, mPosts), eAddCardSlotResult::AlreadyOpen);
    EXPECT_EQ(mCards.AddSlot(mRequester, 44, 41, mPosts), eAddCardSlotResult::NotEquipment);
    EXPECT_EQ(mCards.AddSlot(mRequester, 45, 40, mPosts), eAddCardSlotResult::Refused) << "not a slot tool";
    // Taken back by hand, because the comparison with the snapshot would otherwise count this edit
    // as a change.
    mInventory.Slot(40)->slotValues[3] = 0;
    // The placement tool: a card the position takes anyway, a position without a kind, something not a card.
    EXPECT_EQ(mCards.FreePut(mRequester, 45, 40, 41, 1, mPosts), eFreePutCardResult::FitsAnyway);
    // Position 3 is closed again and has no kind, so even the placement tool finds nothing to put
    // the card into.
    EXPECT_EQ(mCards.FreePut(mRequester, 45, 40, 42, 3, mPosts), eFreePutCardResult::NoPosition);
    EXPECT_EQ(mCards.FreePut(mRequester, 45, 40, 46, 1, mPosts), eFreePutCardResult::Refused) << "a potion";
    EXPECT_EQ(mCards.FreePut(mRequester, 45, 40, 45, 1, mPosts), eFreePutCardResult::Refused) << "one slot twice";
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mPending, 0u);

    // An opened position takes any card.
    mInventory.Slot(40)->slotValues[3] = CARD_POSITION_OPEN;
    // Sub-type 5 fits neither kind 1 nor kind 2, so it is the open mark that lets the shell in.
    // This comes last because it changes the records and leaves a request pending.
    EXPECT_EQ(mCards.Put(mRequester, 40, 3, 42, mPosts), ePutCardResult::Done);
}

TEST_F(ItemCardsTest, TheSlotToolOpensThePositionAfterTheRowsKinds)
{
    Hold(40, CARD_BLADE);
    Hold(44, CARD_CHISEL, 2);
    ASSERT_EQ(mCards.AddSlot(mRequester, 44, 40, mPosts), eAddCardSlotResult::Done);
    const auto posted = mPosts.Last<SQL_GAME_PROCESS_INVENTORY_ADD_CARDSLOT>();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->position, 3) << "positions 1 and 2 have kinds";
    EXPECT_EQ(mInventory.Slot(40)->slotValues[3], CARD_POSITION_OPEN);
    // One of the two chisels is spent at once, before any answer arrives.
    EXPECT_EQ(mInventory.Slot(44)->count, 1);
}
