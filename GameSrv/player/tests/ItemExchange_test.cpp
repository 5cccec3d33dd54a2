/*
 * Plays trades between two characters from the first offer to the database answer and checks what
 * moves, what is refused and what is put back. A Side ties one character's bag, ledger, purse and
 * exchange to the same plain fields, so a test arranges a case by writing money, pending or
 * records. The order of a trade is Ask and Open on both sides, offers, Lock on both, then a
 * Confirm from each. The first confirm waits; the second changes both sides in memory and posts
 * one record of two halves, which each side settles through Received.
 */
#include "GameSrv/player/ItemExchange.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"

namespace
{
// Free to trade and without a possession limit, so Fill can put it in as many slots as it likes.
constexpr std::uint32_t DEFINE = 1;
// Items another character may not take as they are: by their trade rule, or sold sealed.
constexpr std::uint32_t BOUND = 2, SOLD_SEALED = 3, SOLD_SEALED_BOUND = 4;
// Items a character may hold two of, and one of.
constexpr std::uint32_t TWO_HELD = 5, ONE_HELD = 6;
// Character indexes handed to Confirm beside each exchange. They come back as characterIdx and
// otherIdx in the posted halves, which is how a test tells whose half it reads.
constexpr std::int32_t FIRST = 11, SECOND = 22;

using Posts = cRecordingPort;

// One character's bag, purse and exchange.
struct Side
{
    // Member order matters: the plain data comes first because the objects below are built on it,
    // in the order written.
    PlayerProgress progress{};
    std::array<TB_INVENTORY, inventory::SLOTS> records{};
    std::uint32_t money = 0, warehouse = 0, pending = 0, state = EXCHANGE_NONE;
    cPlayerInventory inventory{records, progress};
    cItemLedger ledger{records, money};
    // The purse and the exchange get the same pending word, so a bit set by one request is seen by
    // the other, and a test can fake a request in flight by setting a bit here.
    cPlayerPurse purse{money, warehouse, ledger, pending};
    cItemExchange exchange{inventory, ledger, pending, purse, state};

    // Opens the bag up to BAG_END_FIRST, which is itself a usable slot.
    Side() { progress.backEnd = inventory::BAG_END_FIRST; }
    // Puts one unit of the define in the slot and gives the record its own idx, so a test can
    // follow that item from bag to bag. The define must be one that SetUp inserted, since the
    // lookup result is used at once. A failed ASSERT leaves only this helper, not the calling
    // test.
    void Hold(std::uint16_t slot, std::int32_t idx, std::uint32_t define = DEFINE)
    {
        std::int32_t placed = 0;
        TB_INVENTORY* record = inventory.Put(*ITEMMANAGER->GetItemDefine(define), slot, 1, placed);
        ASSERT_NE(record, nullptr);
        record->idx = idx;
    }
    // Every bag slot holds an item but the `free` last ones.
    void Fill(std::uint16_t free, std::int32_t firstIdx)
    {
        // The end slot is included: free = 0 fills up to BAG_END_FIRST and free = 1 leaves just
        // that slot empty. Slots in use are skipped, so items offered earlier keep their idx and
        // mark.
        for (std::uint16_t slot = inventory::BAG_FIRST; slot + free <= inventory::BAG_END_FIRST; ++slot)
            if (!inventory.IsUsed(slot))
                Hold(slot, firstIdx + slot);
    }
    // For tests that need only the result; the record handed back is dropped.
    eExchangeAddResult Offer(std::uint16_t slot)
    {
        TB_INVENTORY offered{};
        return exchange.OfferItem(slot, offered);
    }
    // The count decides whether a slot is in use, so an empty slot reads as 0 whatever idx its
    // record carries.
    std::int32_t IdxAt(std::uint16_t slot) const { return records[slot].count > 0 ? records[slot].idx : 0; }
};

// Gives each test two sides with empty bags and purses whose exchanges are already open towards
// each other, so a test can begin with offers.
class ItemExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table is asked for as many rows as the rules below insert; keep the two in step when
        // adding a define.
        ASSERT_TRUE(mItems.AllocItemDefine(6));
        // The trade rule reads differently by kind. With rule 0 a plain item may go but a
        // sold-sealed one may not; with rule 2 a sold-sealed item may go while its seal is closed.
        // A possession limit of 0 means none.
        struct Rule
        {
            std::uint32_t define;
            std::int8_t soldSealed, tradeRule;
            std::int32_t possessionLimit = 0;
        } const rules[] = {{DEFINE, 0, 0},           {BOUND, 0, 1},          {SOLD_SEALED, 1, 2},
                           {SOLD_SEALED_BOUND, 1, 0}, {TWO_HELD, 0, 0, 2}, {ONE_HELD, 0, 0, 1}};
        for (const Rule& rule : rules)
        {
            ItemDefineRow row{};
            row.mIdx = rule.define;
            row.mItemId = 9000 + rule.define;
            row.mType = 3;
            row.mStackLimit = 1;
            row.mValue148 = rule.soldSealed;
            row.mValue183 = rule.tradeRule;
            row.mValue175 = rule.possessionLimit;
            ASSERT_TRUE(mItems.InsertItemDefine(row));
        }
        // The keys are crossed: each side stores the other as its partner. Both are asked before
        // either is opened.
        a.exchange.Ask({2, 200});
        b.exchange.Ask({2, 100});
        a.exchange.Open();
        b.exchange.Open();
    }
    // A confirm needs both sides locked, and a locked side takes no more offers, so tests call
    // this after the last offer.
    void LockBoth()
    {
        ASSERT_EQ(a.exchange.Lock(), eExchangeStepResult::Done);
        ASSERT_EQ(b.exchange.Lock(), eExchangeStepResult::Done);
    }
    // The confirming side goes first in the call and its partner second. Results such as
    // PartnerPurseFull are therefore told from the first side's view.
    eExchangeConfirmResult ConfirmA() { return cItemExchange::Confirm(a.exchange, FIRST, b.exchange, SECOND, posts); }
    eExchangeConfirmResult ConfirmB() { return cItemExchange::Confirm(b.exchange, SECOND, a.exchange, FIRST, posts); }
    // Both bags and purses exactly as they were.
    void ExpectUnmoved(const Side& before, const Side& after) const
    {
        // Compares whole records byte for byte, so a changed mark, seal or count shows as well as
        // a moved item.
        EXPECT_EQ(std::memcmp(before.records.data(), after.records.data(), sizeof(after.records)), 0);
        EXPECT_EQ(before.money, after.money);
    }

    cItemManager mItems;
    Side a, b;
    Posts posts;
};
} // namespace

TEST_F(ItemExchangeTest, FifteenItemsAreOfferedAndTheSixteenthIsRefused)
{
    a.Fill(0, 1000);
    // Slots 33 to 47 are fifteen offers, which brings the exchange to its limit. Slot 48 holds an
    // item that could be traded just as well, so its refusal comes from the count alone.
    for (std::uint16_t slot = 33; slot < 33 + 15; ++slot)
        ASSERT_EQ(a.Offer(slot), eExchangeAddResult::Done) << slot;
    EXPECT_EQ(a.exchange.OfferedCount(), 15u);
    EXPECT_EQ(a.Offer(48), eExchangeAddResult::Refused);
    // A refused offer must leave the record unmarked, or the item would stay engaged without being
    // in a trade.
    EXPECT_EQ(a.records[48].useMark, 0);
    EXPECT_EQ(a.records[47].useMark, EXCHANGE_OFFER_MARK);
}

TEST_F(ItemExchangeTest, OffersAreCheckedAndMoneyReplacesTheSumBefore)
{
    a.Hold(33, 501);
    a.money = 5'000;
    struct Case
    {
        std::uint16_t slot;
        eExchangeAddResult expected;
    } const items[] = {{32, eExchangeAddResult::Refused}, // not a bag slot
                       {34, eExchangeAddResult::Refused}, // empty
                       {33, eExchangeAddResult::Done},
                       {33, eExchangeAddResult::Refused}}; // already offered
    // The cases run in order on one side: the last one is refused only because the one before it
    // offered slot 33.
    for (const Case& c : items)
        EXPECT_EQ(a.Offer(c.slot), c.expected) << c.slot;
    struct Money
    {
        std::uint32_t sum;
        eExchangeAddResult expected;
    } const sums[] = {{0, eExchangeAddResult::Amount}, {5'001, eExchangeAddResult::Amount},
                      {3'000, eExchangeAddResult::Done}, {1'000, eExchangeAddResult::Done}};
    // With 5'000 in the purse, 0 and 5'001 are no valid sums. The last two are both accepted.
    for (const Money& m : sums)
        EXPECT_EQ(a.exchange.OfferMoney(m.sum), m.expected) << m.sum;
    // The later sum replaces the earlier one; added up they would give 4'000, which the purse
    // could also cover, so only this value tells the two apart.
    EXPECT_EQ(a.exchange.OfferedMoney(), 1'000u);

    TB_INVENTORY taken{};
    // Only an offered slot can be taken back; 34 was refused above and is not among the offers.
    EXPECT_EQ(a.exchange.TakeBack(34, taken), eExchangeStepResult::Refused);
    EXPECT_EQ(a.exchange.TakeBack(33, taken), eExchangeStepResult::Done);
    EXPECT_EQ(taken.idx, 501);
    EXPECT_EQ(a.records[33].useMark, 0);
    EXPECT_EQ(a.exchange.OfferedCount(), 0u);
}

TEST_F(ItemExchangeTest, AnItemIsOfferedOnlyWhenItsTradeRuleAndSealLetItPass)
{
    // The seal on the record and the define's rule decide together. Seal papers let even a bound
    // item pass, while the seal an item was sold with helps only if its rule allows it.
    struct Case
    {
        const char* name;
        std::uint32_t define;
        std::int8_t seal;
        eExchangeAddResult expected;
    } const cases[] = {
        {"free to trade", DEFINE, SEAL_OPEN, eExchangeAddResult::Done},
        {"bound by its rule", BOUND, SEAL_OPEN, eExchangeAddResult::NotTradeable},
        {"bound but sealed with papers", BOUND, SEAL_PAPERS, eExchangeAddResult::Done},
        {"sold sealed, still sealed", SOLD_SEALED, SEAL_SOLD, eExchangeAddResult::Done},
        {"sold sealed, opened", SOLD_SEALED, SEAL_OPEN, eExchangeAddResult::NotTradeable},
        {"sold sealed, its rule forbids", SOLD_SEALED_BOUND, SEAL_SOLD, eExchangeAddResult::NotTradeable},
        {"sold sealed, opened and sealed with papers", SOLD_SEALED_BOUND, SEAL_PAPERS, eExchangeAddResult::Done},
    };
    std::uint16_t slot = inventory::BAG_FIRST;
    std::uint32_t offered = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Hold asserts inside a helper, so its failure has to be passed on here before the record
        // is used.
        ASSERT_NO_FATAL_FAILURE(a.Hold(slot, 600 + slot, c.define));
        a.records[slot].value41 = c.seal;
        EXPECT_EQ(a.Offer(slot), c.expected);
        const bool done = c.expected == eExchangeAddResult::Done;
        // Counts the accepted offers so far. A refused case must leave the exchange's count where
        // the previous case left it.
        offered += done ? 1 : 0;
        EXPECT_EQ(a.records[slot].useMark, done ? EXCHANGE_OFFER_MARK : 0);
        EXPECT_EQ(a.exchange.OfferedCount(), offered);
        ++slot;
    }
}

TEST_F(ItemExchangeTest, UnlockingAfterBothLockedOpensBothAgain)
{
    // Neither side has offered anything: an empty offer can be locked too.
    LockBoth();
    a.Hold(33, 501);
    EXPECT_EQ(a.Offer(33), eExchangeAddResult::Refused) << "no offer while locked";
    // One side's unlock takes the partner along. If only b opened, a would stay locked on terms
    // that b could still change.
    ASSERT_EQ(b.exchange.Unlock(a.exchange), eExchangeStepResult::Done);
    EXPECT_EQ(a.exchange.State(), EXCHANGE_OPEN);
    EXPECT_EQ(b.exchange.State(), EXCHANGE_OPEN);
    // Both sides are open by now, so there is nothing left to unlock.
    EXPECT_EQ(b.exchange.Unlock(a.exchange), eExchangeStepResult::Refused);
    // Both must lock again before a confirm goes.
    EXPECT_EQ(ConfirmA(), eExchangeConfirmResult::Refused);
}

TEST_F(ItemExchangeTest, ATradeWaitsForTheSecondConfirmThenMovesBothSidesOnceStored)
{
    a.Hold(33, 501);
    a.Hold(34, 502);
    b.Hold(33, 601);
    a.money = 5'000;
    b.money = 200;
    // The first side gives item 502 from slot 34 and 1'000 in money; the second gives item 601
    // from slot 33. Item 501 is not offered and must not move.
    ASSERT_EQ(a.Offer(34), eExchangeAddResult::Done);
    ASSERT_EQ(b.Offer(33), eExchangeAddResult::Done);
    ASSERT_EQ(a.exchange.OfferMoney(1'000), eExchangeAddResult::Done);
    LockBoth();

    EXPECT_EQ(ConfirmA(), eExchangeConfirmResult::Waiting);
    EXPECT_EQ(a.exchange.State(), EXCHANGE_CONFIRMED);
    // The first confirm only marks its side as confirmed; nothing goes to the database until the
    // second.
    EXPECT_FALSE(posts.Last<SQL_GAME_PROCESS_ITEM_EXCHANGE>());
    ASSERT_EQ(ConfirmB(), eExchangeConfirmResult::Posted);
    ASSERT_TRUE(posts.Last<SQL_GAME_PROCESS_ITEM_EXCHANGE>());
    const sItemExchangeRecord sent = *posts.Last<SQL_GAME_PROCESS_ITEM_EXCHANGE>();
    // The second to confirm is the first half.
    EXPECT_EQ(sent.halves, 2u);
    // A half tells what its character receives, not what it gives: the second side's half lists
    // item 502 and a change of +1'000, from 200 to 1'200.
    EXPECT_EQ(sent.half[0].characterIdx, SECOND);
    EXPECT_EQ(sent.half[0].otherIdx, FIRST);
    EXPECT_EQ(sent.half[0].moneyChange, 1'000);
    EXPECT_EQ(sent.half[0].purseBefore, 200u);
    EXPECT_EQ(sent.half[0].purseAfter, 1'200u);
    ASSERT_EQ(sent.half[0].count, 1u);
    EXPECT_EQ(sent.half[0].items[0].idx, 502);
    EXPECT_EQ(sent.half[0].items[0].slot, 33) << "the slot the second side gave up";
    EXPECT_EQ(sent.half[1].characterIdx, FIRST);
    EXPECT_EQ(sent.half[1].moneyChange, -1'000);
    ASSERT_EQ(sent.half[1].count, 1u);
    EXPECT_EQ(sent.half[1].items[0].idx, 601);
    // The incoming item takes the slot of the outgoing one, so 601 lands in 34 and not in the
    // first empty slot, 35.
    EXPECT_EQ(sent.half[1].items[0].slot, 34);

    // Held in memory until the answer: no other request and no second trade on either side.
    EXPECT_EQ(a.money, 4'000u);
    EXPECT_EQ(b.money, 1'200u);
    EXPECT_EQ(a.IdxAt(34), 601);
    EXPECT_EQ(b.IdxAt(33), 502);
    EXPECT_TRUE(a.ledger.IsPending(34));
    EXPECT_NE(a.pending & INVENTORY_PENDING_EXCHANGE, 0u);
    // The trade is applied in memory but not yet settled, so a further confirm must not post it
    // twice.
    EXPECT_EQ(ConfirmB(), eExchangeConfirmResult::Refused);

    // Each side is settled on its own with its own half and a request result of 0. The order of
    // the two calls is the test's choice.
    const ExchangeAnswer forB = b.exchange.Received(sent.half[0], 0);
    ASSERT_TRUE(forB.applied);
    EXPECT_FALSE(forB.fault);
    ASSERT_EQ(forB.received.size(), 1u);
    EXPECT_EQ(forB.received[0].idx, 502);
    EXPECT_EQ(forB.gained, 1'000);
    EXPECT_EQ(forB.paid, 0);
    const ExchangeAnswer forA = a.exchange.Received(sent.half[1], 0);
    ASSERT_TRUE(forA.applied);
    // The amount paid keeps its minus sign, while gained on the other side is positive.
    EXPECT_EQ(forA.paid, -1'000);
    EXPECT_EQ(a.records[34].useMark, 0);
    EXPECT_FALSE(a.ledger.IsPending(34));
    EXPECT_EQ(a.pending, 0u);
    EXPECT_EQ(a.exchange.State(), EXCHANGE_NONE);
    EXPECT_EQ(b.exchange.State(), EXCHANGE_NONE);
    EXPECT_EQ(a.IdxAt(33), 501) << "what was not offered stays";
    // A repeated answer is dropped.
    EXPECT_FALSE(a.exchange.Received(sent.half[1], 0).applied);
}

TEST_F(ItemExchangeTest, AFailedAnswerPutsBothBagsAndPursesBack)
{
    a.Hold(33, 501);
    b.money = 700;
    ASSERT_EQ(a.Offer(33), eExchangeAddResult::Done);
    ASSERT_EQ(b.exchange.OfferMoney(700), eExchangeAddResult::Done);
    LockBoth();
    // Records and money are copied into fresh sides rather than copying a whole Side, whose
    // objects are tied to the fields of the side they were built in.
    Side aBefore, bBefore;
    aBefore.records = a.records;
    // The snapshot is taken while the item is still offered. A failed answer ends the trade and
    // clears the mark, so the expected record has none.
    aBefore.records[33].useMark = 0;
    aBefore.money = a.money;
    bBefore.records = b.records;
    bBefore.money = b.money;
    ASSERT_EQ(ConfirmA(), eExchangeConfirmResult::Waiting);
    ASSERT_EQ(ConfirmB(), eExchangeConfirmResult::Posted);
    for (Side* side : {&a, &b})
    {
        // The second side confirmed last, so its half comes first in the record and the first
        // side's half second.
        const ExchangeHalf& half = posts.Last<SQL_GAME_PROCESS_ITEM_EXCHANGE>()->half[side == &b ? 0 : 1];
        // The request result 3 stands for a failed request: the answer is applied in the sense
        // that it settles the side, and it carries a fault.
        const ExchangeAnswer answer = side->exchange.Received(half, 3);
        ASSERT_TRUE(answer.applied);
        ASSERT_TRUE(answer.fault);
        EXPECT_EQ(answer.fault->kind, ResultFault::Kind::RequestError);
        EXPECT_EQ(side->pending, 0u);
        EXPECT_EQ(side->exchange.State(), EXCHANGE_NONE);
    }
    ExpectUnmoved(aBefore, a);
    ExpectUnmoved(bBefore, b);
}

// Refused confirms leave both sides as they were.
TEST_F(ItemExchangeTest, ConfirmRefusalsMoveNothing)
{
    // The arrange step runs after the partner's confirm, so each case spoils a trade that was
    // ready to go. Slots given up do not count as room: with one slot free and one given up, two
    // incoming items still do not fit. In the money cases, 299 does not cover the 300 offered, and
    // MONEY_CAP - 299 + 300 ends one past the cap.
    struct Case
    {
        const char* name;
        void (*arrange)(Side& a, Side& b);
        eExchangeConfirmResult expected;
    } const cases[] = {
        {"the bag has no room for the partner's item", [](Side& a, Side&) { a.Fill(0, 1000); },
         eExchangeConfirmResult::NoRoom},
        {"the partner's bag has room for one of two", [](Side&, Side& b) { b.Fill(1, 2000); },
         eExchangeConfirmResult::NoRoom},
        {"the offer was spent after it was made", [](Side& a, Side&) { a.money = 299; },
         eExchangeConfirmResult::Refused},
        {"the partner's purse would pass the cap", [](Side&, Side& b) { b.money = MONEY_CAP - 299; },
         eExchangeConfirmResult::PartnerPurseFull},
        {"an item request of the partner is in flight", [](Side&, Side& b) { b.pending = 1u << 4; },
         eExchangeConfirmResult::Refused},
        {"an item request of the own side is in flight", [](Side& a, Side&) { a.pending = 1u << 1; },
         eExchangeConfirmResult::Refused},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh sides for each case, so that what one case arranges does not reach the next. They
        // share the fixture's defines and port.
        Side one, two;
        one.exchange.Ask({2, 200});
        two.exchange.Ask({2, 100});
        one.exchange.Open();
        two.exchange.Open();
        one.money = 300;
        one.Hold(50, 701);
        one.Hold(51, 702);
        two.Hold(40, 801);
        ASSERT_EQ(one.Offer(50), eExchangeAddResult::Done);
        ASSERT_EQ(one.Offer(51), eExchangeAddResult::Done);
        ASSERT_EQ(two.Offer(40), eExchangeAddResult::Done);
        ASSERT_EQ(one.exchange.OfferMoney(300), eExchangeAddResult::Done);
        ASSERT_EQ(one.exchange.Lock(), eExchangeStepResult::Done);
        ASSERT_EQ(two.exchange.Lock(), eExchangeStepResult::Done);
        ASSERT_EQ(cItemExchange::Confirm(two.exchange, SECOND, one.exchange, FIRST, posts),
                  eExchangeConfirmResult::Waiting);
        c.arrange(one, two);
        // Taken after the arrange step, which itself fills bags and purses; what counts is that
        // the confirm changes nothing more.
        const auto oneRecords = one.records;
        const auto twoRecords = two.records;
        const std::uint32_t oneMoney = one.money, twoMoney = two.money;
        // The port is shared by the cases, so it is emptied to make sure that a record found below
        // comes from this confirm.
        posts.Last<SQL_GAME_PROCESS_ITEM_EXCHANGE>().reset();
        EXPECT_EQ(cItemExchange::Confirm(one.exchange, FIRST, two.exchange, SECOND, posts), c.expected);
        EXPECT_FALSE(posts.Last<SQL_GAME_PROCESS_ITEM_EXCHANGE>());
        EXPECT_EQ(std::memcmp(oneRecords.data(), one.records.data(), sizeof(oneRecords)), 0);
        EXPECT_EQ(std::memcmp(twoRecords.data(), two.records.data(), sizeof(twoRecords)), 0);
        EXPECT_EQ(one.money, oneMoney);
        EXPECT_EQ(two.money, twoMoney);
        // The refused side stays locked rather than confirmed, so it can confirm again once the
        // obstacle is gone.
        EXPECT_EQ(one.exchange.State(), EXCHANGE_LOCKED);
    }
}

TEST_F(ItemExchangeTest, APostThatDoesNotGoLeavesBothSidesLocked)
{
    a.Hold(33, 501);
    a.money = 100;
    ASSERT_EQ(a.Offer(33), eExchangeAddResult::Done);
    ASSERT_EQ(a.exchange.OfferMoney(100), eExchangeAddResult::Done);
    LockBoth();
    ASSERT_EQ(ConfirmB(), eExchangeConfirmResult::Waiting);
    // From here the port reports that a post did not go. The second confirm has to take back what
    // it changed in memory, because no answer will come to settle it.
    posts.go = false;
    EXPECT_EQ(ConfirmA(), eExchangeConfirmResult::Refused);
    EXPECT_EQ(a.IdxAt(33), 501);
    // The item is still on offer, so its mark stays, unlike after a failed answer, which ends the
    // trade.
    EXPECT_EQ(a.records[33].useMark, EXCHANGE_OFFER_MARK);
    EXPECT_EQ(a.money, 100u);
    EXPECT_EQ(b.money, 0u);
    EXPECT_FALSE(a.ledger.IsPending(33));
    EXPECT_EQ(a.pending | b.pending, 0u);
}

TEST_F(ItemExchangeTest, AnItemHeldByAnotherRequestIsNeitherOfferedNorTraded)
{
    a.Hold(33, 501);
    a.Hold(34, 502);
    // A request holds slot 34 (its answer may still move it).
    const cItemLedger::SlotContent moving[] = {{34, TB_INVENTORY{}}};
    // Change puts the new content in memory and keeps the slot pending in the ledger. The callback
    // reports that the request went, and no answer follows in this test, so the hold lasts.
    ASSERT_TRUE(a.inventory.Change(a.ledger, moving, [] { return true; }));
    EXPECT_EQ(a.Offer(34), eExchangeAddResult::Refused);
    // Slot 33 itself is free; the pending bit alone blocks the offer and the lock.
    a.pending = 1u << 4;
    EXPECT_EQ(a.Offer(33), eExchangeAddResult::Refused) << "no offer while an item request is in flight";
    EXPECT_EQ(a.exchange.Lock(), eExchangeStepResult::Refused);
}

TEST_F(ItemExchangeTest, ResetClearsTheOffersMarks)
{
    a.Hold(33, 501);
    a.Hold(40, 502);
    a.money = 10;
    ASSERT_EQ(a.Offer(33), eExchangeAddResult::Done);
    ASSERT_EQ(a.Offer(40), eExchangeAddResult::Done);
    ASSERT_EQ(a.exchange.OfferMoney(10), eExchangeAddResult::Done);
    // Must reach each offered record, here slots 33 and 40 with a gap between them. A mark left
    // behind would keep an item engaged after the trade is gone.
    a.exchange.Reset();
    EXPECT_EQ(a.exchange.State(), EXCHANGE_NONE);
    EXPECT_EQ(a.exchange.OfferedCount(), 0u);
    EXPECT_EQ(a.exchange.OfferedMoney(), 0u);
    EXPECT_EQ(a.exchange.Partner(), ObjectKey{});
    EXPECT_EQ(a.records[33].useMark, 0);
    EXPECT_EQ(a.records[40].useMark, 0);
}

TEST_F(ItemExchangeTest, ATradePastAPossessionLimitIsRefusedForTheSideItWouldPass)
{
    // The first side offers two of an item held two at most, the second one of an item held one at most.
    const struct
    {
        // Reaching a limit is allowed, passing it is not: 0 + 2 is fine for an item held two at
        // most, 1 + 2 is refused; likewise 0 + 1 and 1 + 1 for an item held one at most.
        const char* name;
        bool secondHoldsOne, firstHoldsOne;
        eExchangeConfirmResult expected;
    } cases[] = {
        {"both reach their limits", false, false, eExchangeConfirmResult::Posted},
        {"the partner would hold three", true, false, eExchangeConfirmResult::PartnerOverLimit},
        {"the own side would hold two", false, true, eExchangeConfirmResult::OwnOverLimit},
        {"both past, the partner told first", true, true, eExchangeConfirmResult::PartnerOverLimit},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Side one, two;
        one.exchange.Ask({2, 200});
        two.exchange.Ask({2, 100});
        one.exchange.Open();
        two.exchange.Open();
        one.Hold(50, 701, TWO_HELD);
        one.Hold(51, 702, TWO_HELD);
        two.Hold(40, 801, ONE_HELD);
        // The extra item lies in the warehouse, which shows that a limit counts what is stored
        // there as well as the bag.
        if (c.secondHoldsOne)
            two.Hold(inventory::WAREHOUSE_FIRST, 802, TWO_HELD);
        if (c.firstHoldsOne)
            one.Hold(inventory::WAREHOUSE_FIRST, 703, ONE_HELD);
        ASSERT_EQ(one.Offer(50), eExchangeAddResult::Done);
        ASSERT_EQ(one.Offer(51), eExchangeAddResult::Done);
        ASSERT_EQ(two.Offer(40), eExchangeAddResult::Done);
        ASSERT_EQ(one.exchange.Lock(), eExchangeStepResult::Done);
        ASSERT_EQ(two.exchange.Lock(), eExchangeStepResult::Done);
        // The first side confirms first; the second's confirm runs the trade.
        Posts sent;
        const bool passes = c.expected == eExchangeConfirmResult::Posted;
        // Limits are checked at the first confirm already: a trade that would pass one is refused
        // here instead of waiting for the partner.
        EXPECT_EQ(cItemExchange::Confirm(one.exchange, FIRST, two.exchange, SECOND, sent),
                  passes ? eExchangeConfirmResult::Waiting : c.expected);
        if (passes)
        {
            EXPECT_EQ(cItemExchange::Confirm(two.exchange, SECOND, one.exchange, FIRST, sent), c.expected);
        }
        EXPECT_EQ(sent.Last<SQL_GAME_PROCESS_ITEM_EXCHANGE>().has_value(), passes);
    }
}
