/*
 * Checks the three seal requests: opening an item sealed with papers, sealing one with papers, and
 * opening one sold sealed. Each follows the same path: cItemSeal checks the rules, writes the
 * outcome to the bag in memory, marks the request as pending and posts a record to a recording
 * port. The matching answer method then confirms the change or puts the old records back. Tests
 * build the answer from the posted record, altering it to play a failure. Refusal tests compare
 * the bag with a snapshot, since a refused request must leave no trace.
 */
#include "GameSrv/player/ItemSeal.h"

#include <gtest/gtest.h>

#include <vector>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/tests/BagFixture.h"

namespace
{
// The defines: a bound sword that three papers seal, seal papers of both kinds, items sold sealed (timed and not),
// and swords and cloaks that break one rule each.
enum SealTestItem : std::uint32_t
{
    // Numbered from 1 without gaps, because SetUp hands over ST_DEFINES as the number of defines.
    // A new one goes at the end and ST_DEFINES must then name it.
    ST_SWORD = 1,
    ST_PAPER,      // sub-type 15
    ST_FINE_PAPER, // sub-type 16
    ST_MANTLE,     // sold sealed, a playing-time bill of an hour
    ST_CHARM,      // sold sealed, no bill
    ST_FREE_SWORD, // tradeable
    ST_TIMED_SWORD,
    ST_LOOSE_SWORD, // papers but not sealable
    ST_NO_PAPERS,   // sealable without a paper count
    ST_CLOAK,       // armour sub-type 5: fine papers only
    ST_HEAVY_SWORD, // five papers
    ST_DEFINES = ST_HEAVY_SWORD,
};

// Starts from a bound, sealable sword that takes three papers and then changes what the define
// needs. Keeping the sword variants one rule away from that base lets a refused case point to a
// single rule.
ItemDefineRow SealTestRow(std::uint32_t define)
{
    ItemDefineRow row{};
    row.mItemId = static_cast<std::int32_t>(9000 + define);
    row.mType = 1;
    row.mSubType = 1;
    row.mStackLimit = 1;
    row.mValue149 = 1;  // sealable
    row.mValue183 = 1;  // not tradeable
    row.mValue190 = 3;  // papers
    switch (define)
    {
    case ST_PAPER:
    case ST_FINE_PAPER:
        row.mType = 12;
        // Both papers share a type and differ by sub-type, which decides what they may seal: the
        // common one is refused for the cloak, the fine one is accepted.
        row.mSubType = define == ST_PAPER ? 15 : 16;
        row.mStackLimit = 10;
        break;
    case ST_MANTLE:
    case ST_CHARM:
        row.mType = 2;
        row.mValue148 = 1; // sold sealed
        row.mValue183 = 2;
        // The mantle's two values come back in the posted bill as kind 2 and a period of 3600
        // seconds. The charm has 0 for both and gets no bill.
        row.mValue189 = define == ST_MANTLE ? 2 : 0;
        row.mValue184 = define == ST_MANTLE ? 3600 : 0;
        break;
    case ST_FREE_SWORD: row.mValue183 = 0; break;
    case ST_TIMED_SWORD:
        row.mValue189 = 1;
        row.mValue184 = 600;
        break;
    case ST_LOOSE_SWORD: row.mValue149 = 0; break;
    case ST_NO_PAPERS: row.mValue190 = 0; break;
    case ST_CLOAK:
        row.mType = 2;
        row.mSubType = 5;
        // Two papers are enough for the cloak, so a single stack of two is used up exactly.
        row.mValue190 = 2;
        break;
    case ST_HEAVY_SWORD: row.mValue190 = 5; break;
    default: break;
    }
    return row;
}

class ItemSealTest : public BagFixture
{
protected:
    void SetUp() override
    {
        // The defines must exist before a test holds an item, and the bag and warehouse ends
        // decide which slots count as open.
        DefineItems(ST_DEFINES, SealTestRow);
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        mRequester.characterIdx = 77;
    }
    // A sword in the slot, sealed as given.
    void Sealed(std::uint16_t slot, std::int8_t seal) { Hold(slot, ST_SWORD).value41 = seal; }
    // Returns bag, ledger, pending word and port to a fresh start between the cases of one test. A
    // pending bit left over would refuse the next request, and an old post would pass for a new
    // one.
    void Clear()
    {
        mInventory.Reset();
        mLedger.Forget();
        mPending = 0;
        mPosts.posted.clear();
    }
    // What the database answers a sealing as posted: the whole stacks, the units left and the item sealed once more.
    sInventorySealOnRecord Stored(const sInventorySealOnRecord& posted, std::int16_t left) const
    {
        sInventorySealOnRecord stored = posted;
        stored.result = 0;
        stored.count = 0;
        // Memory has already emptied the used-up stacks, so their old records are read from the
        // ledger, which keeps them while the request is pending. The item id filters out other
        // things changed in that range. With no whole stack lastWholeSlot is 0 and the loop does
        // not run.
        for (std::uint16_t slot = inventory::BAG_FIRST; slot <= posted.lastWholeSlot; ++slot)
            if (const TB_INVENTORY* before = mLedger.Before(slot); before && before->itemId == posted.paperItemId)
                stored.rows[stored.count++] = *before;
        // The posted paper count is the number of units taken, whereas the answer gives the number
        // left in the stack.
        stored.paper.count = left;
        // The posted item still carries its old seal count; raising it by one is the part played
        // by the database.
        stored.item.value42 = static_cast<std::int16_t>(posted.item.value42 + 1);
        return stored;
    }

    cItemSeal mSeal{mInventory, mLedger, mPending};
    cRecordingPort mPosts;
};

// Papers are matched by item id, not by define, so this must follow the same 9000 + define as
// SealTestRow.
std::int32_t SealTestPaperId()
{
    return 9000 + ST_PAPER;
}
} // namespace

TEST_F(ItemSealTest, AnOpenedRecordIsPostedWithSealZeroAndStoredByItsAnswer)
{
    Sealed(33, SEAL_PAPERS);
    ASSERT_EQ(mSeal.Open(77, 33, mPosts), eSealOffResult::Done);
    const auto posted = mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SEAL_OFF>();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->characterIdx, 77);
    // The fixture gives a held record the idx 100 + slot, so slot 33 holds 133.
    EXPECT_EQ(posted->item.idx, 133);
    EXPECT_EQ(posted->item.slot, 33);
    EXPECT_EQ(posted->item.value41, SEAL_OPEN);
    EXPECT_EQ(mInventory.Slot(33)->value41, SEAL_OPEN) << "memory holds the outcome at once";
    EXPECT_EQ(mSeal.Open(77, 33, mPosts), eSealOffResult::Refused) << "one request at a time";

    // A good answer is the posted record with result 0; its idx has to match the item that is
    // waiting.
    sInventorySealOffRecord stored = *posted;
    stored.result = 0;
    const ItemSealAnswer answer = mSeal.Opened(stored, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(answer.item.idx, 133);
    EXPECT_EQ(answer.item.value41, SEAL_OPEN);
    EXPECT_EQ(mPending, 0u);
    EXPECT_FALSE(mLedger.IsPending(33));
    // The first answer cleared the pending request, so the same record now finds nothing to
    // settle.
    EXPECT_FALSE(mSeal.Opened(stored, 0).applied) << "a late answer is dropped";
}

TEST_F(ItemSealTest, AFailedOrMismatchingAnswerPutsTheSealBack)
{
    struct Case
    {
        const char* name;
        std::uint32_t requestResult;
        std::int32_t result;
        std::int32_t idx; // 0: the posted one
        ResultFault::Kind fault;
    };
    // Three different faults: the request itself failed, the procedure returned a nonzero result,
    // or it succeeded but names another record than the one sent.
    const Case cases[] = {
        {"request failed", 5, 0, 0, ResultFault::Kind::RequestError},
        {"not sealed with papers there", 0, 2, 0, ResultFault::Kind::RetValue},
        {"another record", 0, 0, 999, ResultFault::Kind::Inventory},
    };
    Sealed(40, SEAL_PAPERS);
    for (const Case& test : cases)
    {
        // The cases share slot 40 without a reset. Opening it again works only if the previous
        // failure restored the seal and released the slot.
        ASSERT_EQ(mSeal.Open(77, 40, mPosts), eSealOffResult::Done) << test.name;
        sInventorySealOffRecord answered = *mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SEAL_OFF>();
        answered.result = test.result;
        if (test.idx != 0)
            answered.item.idx = test.idx;
        const ItemSealAnswer answer = mSeal.Opened(answered, test.requestResult);
        ASSERT_TRUE(answer.applied) << test.name;
        ASSERT_TRUE(answer.fault) << test.name;
        EXPECT_EQ(answer.fault->kind, test.fault) << test.name;
        EXPECT_EQ(mInventory.Slot(40)->value41, SEAL_PAPERS) << test.name;
        EXPECT_FALSE(mLedger.IsPending(40)) << test.name;
        EXPECT_EQ(mPending, 0u) << test.name;
    }
}

TEST_F(ItemSealTest, RefusedOpeningsChangeNothing)
{
    Sealed(33, SEAL_PAPERS);
    Sealed(34, 1); // sealed as sold
    Sealed(35, SEAL_OPEN);
    Sealed(36, SEAL_PAPERS);
    // A nonzero mark means that the item is engaged elsewhere, such as in an exchange, and must
    // not be changed under it.
    mInventory.Slot(36)->useMark = 1;
    Sealed(13, SEAL_PAPERS); // worn
    struct Case
    {
        const char* name;
        std::uint16_t slot;
        std::uint32_t pending;
        bool go;
        eSealOffResult result;
    };
    // Slot 33 could be opened in itself, so its two cases isolate the pending bit and the failing
    // post. BAG_END_FIRST is still part of the bag, hence the + 1 for the first slot past it.
    const Case cases[] = {
        {"a request in flight", 33, INVENTORY_PENDING_INSERT, true, eSealOffResult::Refused},
        {"not a bag slot", 13, 0, true, eSealOffResult::Refused},
        {"past the open bag", static_cast<std::uint16_t>(inventory::BAG_END_FIRST + 1), 0, true,
         eSealOffResult::Refused},
        {"empty", 37, 0, true, eSealOffResult::Refused},
        {"engaged", 36, 0, true, eSealOffResult::Refused},
        {"sealed as sold", 34, 0, true, eSealOffResult::NotPaperSealed},
        {"open", 35, 0, true, eSealOffResult::NotPaperSealed},
        {"the post does not go", 33, 0, false, eSealOffResult::Refused},
    };
    const Records before = Snapshot();
    for (const Case& test : cases)
    {
        mPending = test.pending;
        mPosts.go = test.go;
        EXPECT_EQ(mSeal.Open(77, test.slot, mPosts), test.result) << test.name;
        EXPECT_TRUE(Same(before)) << test.name;
        // A refusal neither adds its own bit nor clears that of the other request.
        EXPECT_EQ(mPending, test.pending) << test.name;
        EXPECT_FALSE(mLedger.IsPending(test.slot)) << test.name;
    }
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SEAL_OFF>());
}

// The papers come from the bag's stacks in slot order: every stack before the last one needed is used up whole, the
// last in part or whole; too few papers post nothing.
TEST_F(ItemSealTest, PapersSpreadOverStacksAreUsedInSlotOrder)
{
    struct Stack
    {
        std::uint16_t slot;
        std::int16_t count;
    };
    struct Case
    {
        const char* name;
        std::vector<Stack> stacks;
        eSealOnResult result;
        std::vector<std::uint16_t> whole;
        std::uint16_t partSlot; // 0: none
        std::int16_t left;
    };
    // The sword takes three papers. With stacks of 2 and 4 the first is used up and one unit comes
    // from the second, leaving 3. With 1, 1 and 9 the first two go and the last keeps 8. When the
    // last stack is used up exactly it counts as whole, so there is no part slot.
    const Case cases[] = {
        {"one stack enough", {{35, 5}}, eSealOnResult::Done, {}, 35, 2},
        {"one stack exactly", {{35, 3}}, eSealOnResult::Done, {35}, 0, 0},
        {"two stacks", {{33, 2}, {35, 4}}, eSealOnResult::Done, {33}, 35, 3},
        {"two stacks exactly", {{33, 1}, {44, 2}}, eSealOnResult::Done, {33, 44}, 0, 0},
        {"three stacks, the last in part", {{33, 1}, {34, 1}, {36, 9}}, eSealOnResult::Done, {33, 34}, 36, 8},
        {"too few", {{33, 1}, {34, 1}}, eSealOnResult::TooFewPapers, {}, 0, 0},
    };
    for (const Case& test : cases)
    {
        Clear();
        for (const Stack& stack : test.stacks)
            Hold(stack.slot, ST_PAPER, stack.count);
        Hold(50, ST_SWORD);
        // The request names the last stack on purpose: the units are still taken from the first
        // stack on, so the named slot does not decide where the taking starts.
        const std::uint16_t named = test.stacks.back().slot;
        ASSERT_EQ(mSeal.SealOn(mRequester, named, 50, mPosts), test.result) << test.name;
        const auto posted = mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SEAL_ON>();
        // Two papers for a sword that takes three: nothing is posted and no request stays pending.
        // The cleared port makes sure that no earlier case's post is found here.
        if (test.result != eSealOnResult::Done)
        {
            EXPECT_FALSE(posted) << test.name;
            EXPECT_EQ(mPending, 0u) << test.name;
            continue;
        }
        ASSERT_TRUE(posted) << test.name;
        EXPECT_EQ(posted->characterIdx, 77) << test.name;
        EXPECT_EQ(posted->firstSlot, inventory::BAG_FIRST) << test.name;
        // 0 tells that no stack is used up whole, as when three units are taken from a stack of
        // five.
        EXPECT_EQ(posted->lastWholeSlot, test.whole.empty() ? 0 : test.whole.back()) << test.name;
        EXPECT_EQ(posted->paperItemId, SealTestPaperId()) << test.name;
        EXPECT_EQ(posted->paper.idx, test.partSlot == 0 ? 0 : 100 + test.partSlot) << test.name;
        // Units taken, not units left: a stack of 5 that keeps 2 posts 3. Without a part slot both
        // idx and count are 0.
        EXPECT_EQ(posted->paper.count, test.partSlot == 0 ? 0 : test.stacks.back().count - test.left) << test.name;
        EXPECT_EQ(posted->item.idx, 150) << test.name;
        EXPECT_EQ(posted->item.value41, SEAL_PAPERS) << test.name;
        EXPECT_EQ(mInventory.Counts().BagUnits(static_cast<std::uint32_t>(SealTestPaperId())), test.left)
            << test.name << ": memory holds the outcome at once";

        const ItemSealOnAnswer answer = mSeal.SealedOn(Stored(*posted, test.left), 0);
        ASSERT_TRUE(answer.applied) << test.name;
        ASSERT_FALSE(answer.fault) << test.name;
        // One row for each used-up stack, one for the stack used in part if there is one, and one
        // for the sealed item. Stacks of 2 and 4 give 1 + 1 + 1 = 3.
        ASSERT_EQ(answer.rows.size(), test.whole.size() + (test.partSlot != 0 ? 1 : 0) + 1) << test.name;
        // The rows keep slot order, the used-up stacks first with a count of 0 so that each slot
        // is shown as emptied; the item comes last.
        for (std::size_t i = 0; i < test.whole.size(); ++i)
        {
            EXPECT_EQ(answer.rows[i].slot, test.whole[i]) << test.name;
            EXPECT_EQ(answer.rows[i].count, 0) << test.name;
            EXPECT_FALSE(mInventory.IsUsed(test.whole[i])) << test.name;
        }
        if (test.partSlot != 0)
        {
            EXPECT_EQ(answer.rows[test.whole.size()].count, test.left) << test.name;
            EXPECT_EQ(mInventory.Slot(test.partSlot)->count, test.left) << test.name;
        }
        EXPECT_EQ(answer.rows.back().idx, 150) << test.name;
        EXPECT_EQ(mInventory.Slot(50)->value41, SEAL_PAPERS) << test.name;
        // Held with a seal count of 0 and raised to 1 in the stored record.
        EXPECT_EQ(mInventory.Slot(50)->value42, 1) << test.name;
        EXPECT_EQ(mInventory.Counts().BagUnits(static_cast<std::uint32_t>(SealTestPaperId())), test.left) << test.name;
        EXPECT_EQ(mPending, 0u) << test.name;
        // Walks the bag with its end slot included, so a hold forgotten on one of the stacks would
        // show.
        for (std::uint16_t slot = inventory::BAG_FIRST; slot <= inventory::BAG_END_FIRST; ++slot)
            EXPECT_FALSE(mLedger.IsPending(slot)) << test.name << " slot " << slot;
        EXPECT_FALSE(mSeal.SealedOn(Stored(*posted, test.left), 0).applied) << test.name << ": a late answer";
    }
}

TEST_F(ItemSealTest, ASealingThatBreaksARuleChangesNothing)
{
    // Slots 33 and 34 give four common papers, enough for the sword's three but not for the heavy
    // sword's five. Slots 36 and 37 hold papers that may not be used, and the items from 41 on
    // each fail for a reason of their own.
    Hold(33, ST_PAPER, 2);
    Hold(34, ST_PAPER, 2);
    Hold(35, ST_FINE_PAPER, 2);
    Hold(36, ST_PAPER).value41 = SEAL_SOLD;
    Hold(37, ST_PAPER).useMark = 1;
    Hold(40, ST_SWORD);
    Sealed(41, SEAL_PAPERS);
    Sealed(42, SEAL_SOLD);
    Hold(43, ST_FREE_SWORD);
    Hold(44, ST_TIMED_SWORD);
    Hold(45, ST_SWORD).value42 = SEAL_PAPER_COMMON_LIMIT;
    Hold(46, ST_CLOAK);
    Hold(47, ST_LOOSE_SWORD);
    Hold(48, ST_NO_PAPERS);
    Hold(49, ST_SWORD).useMark = 1;
    Hold(50, ST_HEAVY_SWORD);
    Hold(13, ST_SWORD); // worn
    struct Case
    {
        const char* name;
        std::uint16_t paper;
        std::uint16_t item;
        std::uint32_t pending;
        bool go;
        eSealOnResult result;
    };
    // The heavy sword takes 2 + 2 papers from slots 33 and 34, skips the fine papers in 35 and
    // meets the sealed stack in 36, so the result is Sealed and not TooFewPapers. The case with a
    // sword as paper names an item that has also reached its seal count, which shows that the
    // paper's kind is judged first.
    const Case cases[] = {
        {"a request in flight", 33, 40, INVENTORY_PENDING_INSERT, true, eSealOnResult::Refused},
        {"a worn item", 33, 13, 0, true, eSealOnResult::Refused},
        {"an empty slot", 33, 52, 0, true, eSealOnResult::Refused},
        {"one slot for both", 33, 33, 0, true, eSealOnResult::Refused},
        {"an engaged item", 33, 49, 0, true, eSealOnResult::Refused},
        {"an engaged paper", 37, 40, 0, true, eSealOnResult::Refused},
        {"a sealed paper", 36, 40, 0, true, eSealOnResult::Sealed},
        {"sealed with papers already", 33, 41, 0, true, eSealOnResult::AlreadySealed},
        {"papers for an item that is not sealable", 33, 47, 0, true, eSealOnResult::Refused},
        {"a timed item", 33, 44, 0, true, eSealOnResult::CannotSeal},
        {"a tradeable item", 33, 43, 0, true, eSealOnResult::Tradeable},
        {"sealed as sold", 33, 42, 0, true, eSealOnResult::Sealed},
        {"no paper count", 33, 48, 0, true, eSealOnResult::CannotSeal},
        {"not a paper", 40, 45, 0, true, eSealOnResult::NotPaper},
        {"a kind the paper does not seal", 33, 46, 0, true, eSealOnResult::CannotSeal},
        {"sealed five times", 33, 45, 0, true, eSealOnResult::SealCountReached},
        {"a sealed stack on the way", 33, 50, 0, true, eSealOnResult::Sealed},
        {"the post does not go", 33, 40, 0, false, eSealOnResult::Refused},
    };
    const Records before = Snapshot();
    for (const Case& test : cases)
    {
        mPending = test.pending;
        // In the last case all rules pass and only the post fails, so two paper stacks and the
        // sword have been changed in memory and must be put back.
        mPosts.go = test.go;
        EXPECT_EQ(mSeal.SealOn(mRequester, test.paper, test.item, mPosts), test.result) << test.name;
        // The snapshot was taken once before the loop, so a trace left by one case would fail the
        // following ones too.
        EXPECT_TRUE(Same(before)) << test.name;
        EXPECT_EQ(mPending, test.pending) << test.name;
        EXPECT_FALSE(mLedger.IsPending(test.paper)) << test.name;
    }
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SEAL_ON>());
}

// A fine paper seals an item however often it was sealed.
TEST_F(ItemSealTest, AFinePaperHasNoSealCountLimit)
{
    Hold(33, ST_FINE_PAPER, 2);
    // Common papers are refused at this count, as the test above shows. The cloak's two papers use
    // up the stack in slot 33.
    Hold(40, ST_CLOAK).value42 = SEAL_PAPER_COMMON_LIMIT;
    ASSERT_EQ(mSeal.SealOn(mRequester, 33, 40, mPosts), eSealOnResult::Done);
    const auto posted = mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SEAL_ON>();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->lastWholeSlot, 33);
    // Posted as it was; the request itself does not raise the seal count.
    EXPECT_EQ(posted->item.value42, SEAL_PAPER_COMMON_LIMIT);
}

TEST_F(ItemSealTest, AFailedOrMismatchingSealingPutsEveryRecordBack)
{
    struct Case
    {
        const char* name;
        std::uint32_t requestResult;
        std::int32_t result;
        int rowsAnswered; // of the one whole stack
        std::int32_t itemIdx; // 0: the posted one
        ResultFault::Kind fault;
    };
    // Slot 33 is used up whole and slot 34 gives one unit, so a complete answer lists one row.
    // Listing none is a fault even though the result is 0, because memory has emptied a stack that
    // the answer does not confirm.
    const Case cases[] = {
        {"request failed", 5, 0, 1, 0, ResultFault::Kind::RequestError},
        {"a row not as sent", 0, 1, 1, 0, ResultFault::Kind::RetValue},
        {"a whole stack missing", 0, 0, 0, 0, ResultFault::Kind::RetValue},
        {"another item", 0, 0, 1, 999, ResultFault::Kind::Inventory},
    };
    for (const Case& test : cases)
    {
        Clear();
        Hold(33, ST_PAPER, 2);
        Hold(34, ST_PAPER, 4);
        Hold(40, ST_SWORD);
        const Records before = Snapshot();
        ASSERT_EQ(mSeal.SealOn(mRequester, 33, 40, mPosts), eSealOnResult::Done) << test.name;
        // Three units are left in slot 34: 4 less the one that slot 33's two could not cover.
        sInventorySealOnRecord answered = Stored(*mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SEAL_ON>(), 3);
        answered.result = test.result;
        // Only the count is changed, so a stack is made to go missing while its row data is still
        // there.
        answered.count = static_cast<std::uint32_t>(test.rowsAnswered);
        if (test.itemIdx != 0)
            answered.item.idx = test.itemIdx;
        const ItemSealOnAnswer answer = mSeal.SealedOn(answered, test.requestResult);
        ASSERT_TRUE(answer.applied) << test.name;
        ASSERT_TRUE(answer.fault) << test.name;
        EXPECT_EQ(answer.fault->kind, test.fault) << test.name;
        EXPECT_TRUE(answer.rows.empty()) << test.name;
        EXPECT_TRUE(Same(before)) << test.name;
        // The unit count has to follow the records back: 2 + 4 = 6.
        EXPECT_EQ(mInventory.Counts().BagUnits(static_cast<std::uint32_t>(SealTestPaperId())), 6) << test.name;
        EXPECT_EQ(mPending, 0u) << test.name;
        // All three slots of the request must be released, both paper stacks and the item.
        EXPECT_FALSE(mLedger.IsPending(33) || mLedger.IsPending(34) || mLedger.IsPending(40)) << test.name;
    }
}

TEST_F(ItemSealTest, AnItemSoldSealedIsOpenedAndATimedOneCarriesItsBill)
{
    Hold(33, ST_MANTLE).value41 = SEAL_SOLD;
    Hold(34, ST_CHARM).value41 = SEAL_SOLD;
    ASSERT_EQ(mSeal.OpenSold(77, 33, mPosts), eSealOpenResult::Done);
    auto posted = mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SEAL>();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->characterIdx, 77);
    EXPECT_EQ(posted->item.idx, 133);
    EXPECT_EQ(posted->item.value41, SEAL_OPEN);
    // The posted bill starts with its full time: remaining equals the period, 3600 seconds. Its
    // inventoryIdx, 133, ties it to the opened item.
    EXPECT_EQ(posted->bill.kind, 2);
    EXPECT_EQ(posted->bill.periodSeconds, 3600u);
    EXPECT_EQ(posted->bill.remainingSeconds, 3600u);
    EXPECT_EQ(posted->bill.inventoryIdx, 133u);
    EXPECT_EQ(mInventory.Slot(33)->value41, SEAL_OPEN) << "memory holds the outcome at once";
    // The charm in slot 34 could be opened; it is refused only because the mantle's answer has not
    // come yet.
    EXPECT_EQ(mSeal.OpenSold(77, 34, mPosts), eSealOpenResult::Refused) << "one request at a time";

    sInventorySealRecord stored = *posted;
    // The bill index is filled in for the answer, as it is not part of what the test expects in
    // the request.
    stored.bill.billIdx = 7;
    stored.result = 0;
    const ItemSealAnswer answer = mSeal.OpenedSold(stored, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(answer.item.value41, SEAL_OPEN);
    EXPECT_FALSE(mLedger.IsPending(33));

    ASSERT_EQ(mSeal.OpenSold(77, 34, mPosts), eSealOpenResult::Done);
    posted = mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SEAL>();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->bill.kind, 0) << "no bill for an item that is not timed";
    EXPECT_EQ(posted->bill.inventoryIdx, 0u);
    stored = *posted;
    // A nonzero result plays a refusal by the database after memory already showed the item as
    // open, so the seal has to come back.
    stored.result = 3;
    const ItemSealAnswer refused = mSeal.OpenedSold(stored, 0);
    ASSERT_TRUE(refused.fault);
    EXPECT_EQ(refused.fault->kind, ResultFault::Kind::RetValue);
    EXPECT_EQ(mInventory.Slot(34)->value41, SEAL_SOLD) << "put back";
    EXPECT_EQ(mPending, 0u);
}

TEST_F(ItemSealTest, RefusedSoldSealOpeningsChangeNothing)
{
    Hold(33, ST_MANTLE).value41 = SEAL_SOLD;
    Hold(34, ST_MANTLE);
    // A sword whose record says it was sold sealed although its define is not of that kind. The
    // define is checked as well as the seal, hence NotSoldSealed.
    Sealed(35, SEAL_SOLD);
    Hold(36, ST_MANTLE).value41 = SEAL_SOLD;
    mInventory.Slot(36)->useMark = 1;
    struct Case
    {
        const char* name;
        std::uint16_t slot;
        std::uint32_t pending;
        bool go;
        eSealOpenResult result;
    };
    // Slot 33 holds a mantle that can be opened, so its first case depends on the pending bit
    // alone and its last on the post alone.
    const Case cases[] = {
        {"a request in flight", 33, INVENTORY_PENDING_INSERT, true, eSealOpenResult::Refused},
        {"empty", 37, 0, true, eSealOpenResult::Refused},
        {"engaged", 36, 0, true, eSealOpenResult::Refused},
        {"open already", 34, 0, true, eSealOpenResult::NotSealed},
        {"not of a sold-sealed kind", 35, 0, true, eSealOpenResult::NotSoldSealed},
        {"the post does not go", 33, 0, false, eSealOpenResult::Refused},
    };
    const Records before = Snapshot();
    for (const Case& test : cases)
    {
        mPending = test.pending;
        mPosts.go = test.go;
        EXPECT_EQ(mSeal.OpenSold(77, test.slot, mPosts), test.result) << test.name;
        EXPECT_TRUE(Same(before)) << test.name;
        EXPECT_EQ(mPending, test.pending) << test.name;
    }
    // Also covers the last case: the port keeps no record of a post that did not go.
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SEAL>());
}
