/*
 * Takes stall sales from listing to the database's answer, with a seller and a buyer held in
 * memory and a port that records posts. Put lists a bag slot and marks the item; Buy takes the
 * units from the seller and the money from the buyer at once and posts one sale record. A test
 * then turns that record into an answer and hands it to Sold on the seller's stall and Bought on
 * the buyer's, which complete the sale or put both sides back. Between post and answer the buyer's
 * pending value blocks a further purchase. Refused purchases must leave money, items and pending
 * state as they were.
 */
#include "GameSrv/player/PlayerStall.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"

namespace
{
// The values are item define numbers and must run from 1 without gaps, because SetUp creates rows
// 1 to DEFINES. DEFINES is a count that happens to equal BLADE.
enum Define : std::uint32_t
{
    POTION = 1, // stacks of 200
    BLADE = 2,  // no stack
    DEFINES = 2,
};
constexpr std::int32_t SELLER = 70;
// A packed record's field by value: no reference to an unaligned member.
template <class T>
T V(T value)
{
    return value;
}
constexpr std::int32_t BUYER = 80;

using Posts = cRecordingPort;

// Keeps the money notices Sold issues, so a test can check that a paid sale gives one and a failed
// sale none.
struct MoneyNotices final : cMoneyNotices
{
    std::vector<MsgMoneyNotice> notices;
    void Notice(const MsgMoneyNotice& n) override { notices.push_back(n); }
};

// One character's bag, purse and stall.
struct Character
{
    Character()
    {
        // The bag end has to be set: with a zeroed progress the bag would have no slots, and
        // FillBag would loop over nothing.
        progress.backEnd = inventory::BAG_END_FIRST;
        progress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
    }
    // Places the item straight into the inventory, without the stall. The record number is 100
    // plus the slot, so slot 33 becomes 133, which the posted sale is checked against.
    TB_INVENTORY& Hold(std::uint16_t slot, Define define, std::int16_t count = 1)
    {
        std::int32_t placed = 0;
        TB_INVENTORY* record = inventory.Put(*ITEMMANAGER->GetItemDefine(define), slot, count, placed);
        EXPECT_NE(record, nullptr);
        record->idx = 100 + slot;
        return *record;
    }
    // Every bag slot taken by a blade.
    void FillBag()
    {
        // The end slot is included. Slots already taken are skipped, so items a test placed
        // earlier stay.
        for (std::uint16_t slot = inventory::BAG_FIRST; slot <= progress.backEnd; ++slot)
            if (!inventory.IsUsed(slot))
                Hold(slot, BLADE);
    }

    // Declaration order matters: the inventory, ledger, purse and stall are built from the values
    // above them, and the stall from the other three. Pending is handed to both purse and stall,
    // and the tests read it directly.
    PlayerProgress progress{};
    std::array<TB_INVENTORY, inventory::SLOTS> records{};
    std::uint32_t money = 0;
    std::uint32_t warehouse = 0;
    std::uint32_t pending = 0;
    cPlayerInventory inventory{records, progress};
    cItemLedger ledger{records, money};
    cPlayerPurse purse{money, warehouse, ledger, pending};
    cPlayerStall stall{inventory, ledger, pending, purse};
};

// Fixture with an open, empty seller's stall and a buyer who owns nothing. The buyer's stall is
// never opened, since buying does not need it.
class PlayerStallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The defines must exist before the first Hold, which looks them up through ITEMMANAGER.
        ASSERT_TRUE(mItems.AllocItemDefine(DEFINES));
        for (std::uint32_t i = 0; i < DEFINES; ++i)
        {
            ItemDefineRow row{};
            row.mIdx = i + 1;
            row.mItemId = 9000 + i + 1;
            row.mType = 3;
            row.mStackLimit = i + 1 == POTION ? 200 : 1;
            // 250 counts warehouse stock too: 51 potions held and 200 bought make 251, one too
            // many. The blade's 0 sets no limit that the tests run into.
            row.mValue175 = i + 1 == POTION ? 250 : 0; // possession limit
            ASSERT_TRUE(mItems.InsertItemDefine(row));
        }
        mSeller.stall.Open();
    }
    eStallResult Put(std::uint16_t slot, std::uint32_t price)
    {
        StallChange change;
        return mSeller.stall.Put(slot, price, true, change);
    }
    eStallResult Buy(std::uint16_t slot, std::uint16_t count)
    {
        return mBuyer.stall.Buy(BUYER, mSeller.stall, SELLER, slot, count, mPosts);
    }
    // The database's answer to the posted sale: the buyer's row numbered 900, the seller's units left.
    sStallSellGetRecord Stored() const
    {
        // A sale must have been posted, or there is nothing to copy. The posted sold count is the
        // stack before the sale, so buying 2 of 5 gives 5 - 2 = 3 left. Result 0 is the success
        // answer.
        sStallSellGetRecord stored = *mPosts.Last<SQL_GAME_PROCESS_STALL_SELL_GET>();
        stored.bought.idx = 900;
        stored.sold.count = static_cast<std::int16_t>(stored.sold.count - stored.bought.count);
        stored.result = 0;
        return stored;
    }

    cItemManager mItems;
    Character mSeller;
    Character mBuyer;
    Posts mPosts;
    MoneyNotices mMoney;
};
} // namespace

TEST_F(PlayerStallTest, ListingIsBoundByTheHandOverCapOnTheWholeStack)
{
    // The cap is 1,000,000,000 for count times price. 200 x 5,000,000 meets it exactly and passes,
    // while one more per unit gives 1,000,000,200. The last product is 858,993,459,000; in signed
    // 32 bits it would be -200 and slip under the cap.
    const struct
    {
        std::int16_t count;
        std::uint32_t price;
        eStallResult result;
    } cases[] = {
        {200, 5'000'000, eStallResult::Done},
        {200, 5'000'001, eStallResult::Second},
        {1, 1'000'000'000, eStallResult::Done},
        {1, 1'000'000'001, eStallResult::Second},
        {200, 0xFFFFFFFFu, eStallResult::Second}, // 200 x 2^32-1 wraps 32 bits
    };
    // Each case gets its own slot, because a slot already on sale also answers Second and would
    // hide the reason for the refusal.
    std::uint16_t slot = 33;
    for (const auto& c : cases)
    {
        mSeller.Hold(slot, POTION, c.count);
        EXPECT_EQ(Put(slot, c.price), c.result) << c.count << " x " << c.price;
        // The mark must follow the result: a refused listing leaves the item unmarked.
        EXPECT_EQ(mSeller.inventory.Slot(slot)->useMark, c.result == eStallResult::Done ? STALL_MARK : 0);
        ++slot;
    }
}

TEST_F(PlayerStallTest, TheEleventhEntryAndTheEleventhVisitorAreRefused)
{
    // Blades do not stack, so every entry takes a slot of its own. Slot 50 lies beyond the ten
    // used here.
    for (std::uint16_t slot = 33; slot < 33 + STALL_ENTRIES; ++slot)
    {
        mSeller.Hold(slot, BLADE);
        ASSERT_EQ(Put(slot, 10), eStallResult::Done);
    }
    mSeller.Hold(50, BLADE);
    EXPECT_EQ(Put(50, 10), eStallResult::Refused);
    EXPECT_EQ(V(mSeller.inventory.Slot(50)->useMark), 0);
    EXPECT_EQ(mSeller.stall.Entries().size(), STALL_ENTRIES);

    for (std::uint32_t id = 1; id <= STALL_VISITORS; ++id)
        ASSERT_EQ(mSeller.stall.AddVisitor(id), eStallResult::Done);
    // A full visitor list answers Second, whereas a full entry list answers Refused.
    EXPECT_EQ(mSeller.stall.AddVisitor(11), eStallResult::Second);
    // A freed place takes a visitor again.
    EXPECT_TRUE(mSeller.stall.RemoveVisitor(4));
    EXPECT_FALSE(mSeller.stall.RemoveVisitor(4));
    EXPECT_EQ(mSeller.stall.AddVisitor(11), eStallResult::Done);
}

TEST_F(PlayerStallTest, EntriesAreRefusedOnAClosedStallAnEmptySlotOrAnItemThatCannotBeTraded)
{
    mSeller.Hold(33, BLADE);
    StallChange change;
    // The refused attempt leaves no entry behind, since the same slot is listed successfully a few
    // steps later.
    EXPECT_EQ(mSeller.stall.Put(33, 10, false, change), eStallResult::NotTradeable);
    EXPECT_EQ(Put(34, 10), eStallResult::Refused) << "empty slot";
    EXPECT_EQ(Put(20, 10), eStallResult::Refused) << "outside the bag";
    ASSERT_EQ(Put(33, 10), eStallResult::Done);
    // A new price cannot be set over an entry that is on sale; it has to be put on hold first.
    EXPECT_EQ(Put(33, 20), eStallResult::Second) << "already on sale";
    mSeller.stall.Close();
    EXPECT_EQ(V(mSeller.inventory.Slot(33)->useMark), 0) << "closing unmarks";
    EXPECT_EQ(Put(33, 10), eStallResult::Refused);
}

TEST_F(PlayerStallTest, AnEntryOnHoldCannotBeBoughtUntilItIsPutOnSaleAgainAtANewPrice)
{
    mSeller.Hold(33, POTION, 5);
    mBuyer.money = 1'000;
    ASSERT_EQ(Put(33, 10), eStallResult::Done);
    StallChange change;
    ASSERT_EQ(mSeller.stall.Hold(33, change), eStallResult::Done);
    EXPECT_EQ(change.protocol, NM_ITEM_STALL_ON_HOLD);
    EXPECT_EQ(Buy(33, 1), eStallResult::Refused);
    // The refusal comes before the post, so no sale record exists yet. The later lookups therefore
    // find the purchase made after the entry is back on sale.
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_STALL_SELL_GET>());
    ASSERT_EQ(Put(33, 20), eStallResult::Done);
    ASSERT_EQ(Buy(33, 1), eStallResult::Done);
    EXPECT_EQ(V(mPosts.Last<SQL_GAME_PROCESS_STALL_SELL_GET>()->price), 20u);
}

TEST_F(PlayerStallTest, APartialPurchaseKeepsTheEntryWithItsReducedCountAndPaysTheSellerOnlyOnSuccess)
{
    mSeller.Hold(33, POTION, 5);
    mSeller.money = 100;
    mBuyer.money = 1'000;
    // With the buyer's slot 33 taken, his item must go to 34, which differs from the seller's slot
    // 33 and shows that the slot comes from his own bag.
    mBuyer.Hold(33, BLADE);
    ASSERT_EQ(Put(33, 30), eStallResult::Done);

    ASSERT_EQ(Buy(33, 2), eStallResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_STALL_SELL_GET>());
    const sStallSellGetRecord sent = *mPosts.Last<SQL_GAME_PROCESS_STALL_SELL_GET>();
    EXPECT_EQ(V(sent.sellerIdx), SELLER);
    EXPECT_EQ(V(sent.buyerIdx), BUYER);
    // 2 units at 30 make 60. The buyer's money is posted as a signed change, -60, not as his new
    // balance.
    EXPECT_EQ(V(sent.price), 60u);
    EXPECT_EQ(V(sent.buyerMoney), -60);
    EXPECT_EQ(V(sent.sold.idx), 133);
    // The record carries the 5 units from before the sale, although the seller's slot in memory
    // already shows 3.
    EXPECT_EQ(V(sent.sold.count), 5);
    // The bought part has no database row yet; its number arrives with the answer, here 900.
    EXPECT_EQ(V(sent.bought.idx), 0);
    EXPECT_EQ(V(sent.bought.slot), 34) << "the buyer's first empty bag slot";
    EXPECT_EQ(V(sent.bought.count), 2);
    EXPECT_EQ(V(sent.bought.useMark), 0);
    EXPECT_EQ(mBuyer.money, 940u) << "held at once";
    EXPECT_EQ(mSeller.money, 100u) << "paid only on the answer";
    EXPECT_EQ(mBuyer.pending, INVENTORY_PENDING_STALL);
    EXPECT_EQ(V(mSeller.inventory.Slot(33)->count), 3);
    EXPECT_EQ(Buy(33, 1), eStallResult::Refused) << "one purchase at a time";

    const sStallSellGetRecord stored = Stored();
    // The seller is paid now, 100 + 60 = 160. Units remain, so the reported change keeps the entry
    // on sale with 3 units at the unit price of 30, not at the 60 just paid.
    const StallSold sold = mSeller.stall.Sold(stored, true, mMoney);
    ASSERT_TRUE(sold.found);
    EXPECT_EQ(sold.paid, 60);
    EXPECT_EQ(mSeller.money, 160u);
    ASSERT_EQ(mMoney.notices.size(), 1u);
    EXPECT_EQ(V(mMoney.notices[0].amount), 60);
    EXPECT_EQ(sold.change.protocol, NM_ITEM_STALL_ON_SALE);
    EXPECT_EQ(V(sold.change.item.count), 3);
    EXPECT_EQ(sold.change.price, 30u);
    ASSERT_EQ(mSeller.stall.Entries().size(), 1u);
    EXPECT_EQ(mSeller.stall.Entries()[0].state, STALL_ENTRY_ON_SALE);
    EXPECT_EQ(V(mSeller.inventory.Slot(33)->count), 3);
    EXPECT_EQ(V(mSeller.inventory.Slot(33)->useMark), STALL_MARK);

    // The item enters the bag with its new number. The purse stays at 940 because the 60 was
    // already taken when the sale was posted.
    const StallBought bought = mBuyer.stall.Bought(stored, 0);
    ASSERT_TRUE(bought.applied);
    EXPECT_FALSE(bought.fault);
    EXPECT_EQ(bought.paid, -60);
    EXPECT_EQ(mBuyer.pending, 0u);
    EXPECT_EQ(V(mBuyer.inventory.Slot(34)->idx), 900);
    EXPECT_EQ(V(mBuyer.inventory.Slot(34)->count), 2);
    EXPECT_EQ(mBuyer.money, 940u);
    // The first answer cleared pending, so a repeat has nothing to settle and must not add the
    // item twice.
    EXPECT_FALSE(mBuyer.stall.Bought(stored, 0).applied) << "a repeated answer is dropped";

    // The rest sells the entry out.
    ASSERT_EQ(Buy(33, 3), eStallResult::Done);
    const sStallSellGetRecord rest = Stored();
    // The last 3 units bring 90, so 160 becomes 250. Nothing is left, and both the entry and the
    // bag record go.
    const StallSold soldOut = mSeller.stall.Sold(rest, true, mMoney);
    EXPECT_EQ(soldOut.change.protocol, NM_ITEM_STALL_OFF_SALE);
    EXPECT_TRUE(mSeller.stall.Entries().empty());
    EXPECT_FALSE(mSeller.inventory.IsUsed(33));
    EXPECT_EQ(mSeller.money, 250u);
}

TEST_F(PlayerStallTest, AFailedSalePutsBothSidesBackAndTheSellerIsNotPaid)
{
    mSeller.Hold(33, POTION, 5);
    mSeller.money = 100;
    mBuyer.money = 1'000;
    ASSERT_EQ(Put(33, 30), eStallResult::Done);
    ASSERT_EQ(Buy(33, 5), eStallResult::Done);
    EXPECT_FALSE(mSeller.inventory.IsUsed(33)) << "the sold-out record leaves at once";

    // The posted record is handed back unchanged with the failure flag. The whole stack had left
    // the bag, so the record itself, its mark and the entry have to be restored, and protocol 0
    // means no change is reported.
    const StallSold sold = mSeller.stall.Sold(*mPosts.Last<SQL_GAME_PROCESS_STALL_SELL_GET>(), false, mMoney);
    ASSERT_TRUE(sold.found);
    EXPECT_EQ(sold.paid, 0);
    EXPECT_EQ(sold.change.protocol, 0);
    EXPECT_EQ(mSeller.money, 100u);
    EXPECT_TRUE(mMoney.notices.empty());
    EXPECT_EQ(V(mSeller.inventory.Slot(33)->count), 5);
    EXPECT_EQ(V(mSeller.inventory.Slot(33)->useMark), STALL_MARK);
    EXPECT_EQ(mSeller.stall.Entries().size(), 1u);

    // A non-zero result returns the 5 x 30 = 150 held from the buyer, taking 850 back to 1,000.
    const StallBought bought = mBuyer.stall.Bought(*mPosts.Last<SQL_GAME_PROCESS_STALL_SELL_GET>(), 7);
    ASSERT_TRUE(bought.applied);
    ASSERT_TRUE(bought.fault);
    EXPECT_EQ(bought.fault->kind, ResultFault::Kind::RequestError);
    EXPECT_EQ(mBuyer.money, 1'000u);
    EXPECT_FALSE(mBuyer.inventory.IsUsed(33));
    EXPECT_EQ(mBuyer.pending, 0u);
    // A second answer finds no sale of this buyer.
    EXPECT_FALSE(mSeller.stall.Sold(*mPosts.Last<SQL_GAME_PROCESS_STALL_SELL_GET>(), true, mMoney).found);
}

TEST_F(PlayerStallTest, AnAnswerThatChargedTheBuyerOtherwiseIsAMismatch)
{
    mSeller.Hold(33, POTION, 5);
    mBuyer.money = 1'000;
    ASSERT_EQ(Put(33, 30), eStallResult::Done);
    ASSERT_EQ(Buy(33, 2), eStallResult::Done);
    sStallSellGetRecord stored = Stored();
    // The answer reports success but a charge of 30 where 60 was held. The buyer gets the full 60
    // back and no item.
    stored.buyerMoney = -30;
    const StallBought bought = mBuyer.stall.Bought(stored, 0);
    ASSERT_TRUE(bought.fault);
    EXPECT_EQ(bought.fault->kind, ResultFault::Kind::RetValue);
    EXPECT_EQ(mBuyer.money, 1'000u);
    EXPECT_FALSE(mBuyer.inventory.IsUsed(33));
}

TEST_F(PlayerStallTest, PurchasesTheBuyerOrTheSellerCannotTakeAreRefusedAndChangeNothing)
{
    mSeller.Hold(33, POTION, 200);
    mSeller.Hold(34, BLADE);
    ASSERT_EQ(Put(33, 5'000'000), eStallResult::Done);
    ASSERT_EQ(Put(34, 10), eStallResult::Done);
    // In each row one condition is meant to decide. 999,999,999 is one short of the full price of
    // 1,000,000,000; 2,999,999,991 + 10 takes the seller to 3,000,000,001. The last buyer can pay
    // in full, so his 251 potions are the reason.
    const struct
    {
        const char* why;
        std::uint16_t slot;
        std::uint16_t count;
        std::uint32_t buyerMoney;
        std::uint32_t sellerMoney;
        bool bagFull;
        bool postFails;
        eStallResult result;
        std::int16_t potionsHeld = 0; // in the buyer's warehouse
    } cases[] = {
        {"no units", 34, 0, 1'000, 0, false, false, eStallResult::Refused},
        {"more units than the stack", 34, 2, 1'000, 0, false, false, eStallResult::Refused},
        {"a slot not on the stall", 35, 1, 1'000, 0, false, false, eStallResult::Refused},
        {"the price is above the purse", 33, 200, 999'999'999, 0, false, false, eStallResult::Refused},
        {"no empty bag slot", 34, 1, 1'000, 0, true, false, eStallResult::Refused},
        {"the seller's purse would pass the cap", 34, 1, 1'000, 2'999'999'991, false, false,
         eStallResult::SellerFull},
        {"the post fails", 34, 1, 1'000, 0, false, true, eStallResult::Refused},
        {"200 potions to 51 held", 33, 200, 1'000'000'000, 0, false, false, eStallResult::OverLimit, 51},
    };
    for (const auto& c : cases)
    {
        // The buyer is new for each case but the seller is shared, so a refusal that altered the
        // seller would spoil the cases after it.
        Character buyer;
        buyer.money = c.buyerMoney;
        if (c.bagFull)
            buyer.FillBag();
        if (c.potionsHeld > 0)
            buyer.Hold(inventory::WAREHOUSE_FIRST, POTION, c.potionsHeld);
        mSeller.money = c.sellerMoney;
        // With go off the post fails after the checks have passed, so whatever Buy had already
        // taken from either side must be returned.
        mPosts.go = !c.postFails;
        mPosts.posted.clear();
        const auto before = mSeller.records;
        EXPECT_EQ(buyer.stall.Buy(BUYER, mSeller.stall, SELLER, c.slot, c.count, mPosts), c.result) << c.why;
        EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_STALL_SELL_GET>()) << c.why;
        EXPECT_EQ(buyer.money, c.buyerMoney) << c.why;
        EXPECT_EQ(buyer.pending, 0u) << c.why;
        // Compares every byte of the seller's records with the copy made before the call, so a
        // changed count, mark or number in any slot is noticed.
        EXPECT_EQ(std::memcmp(before.data(), mSeller.records.data(), sizeof(before)), 0) << c.why;
        EXPECT_FALSE(mSeller.ledger.IsPending(c.slot)) << c.why;
    }
    // The whole stack at its full price passes: 1,000,000,000 in 64 bits.
    Character buyer;
    // The buyer has exactly the price and ends at 0, so a purse equal to the price is enough.
    buyer.money = 1'000'000'000;
    mSeller.money = 0;
    mPosts.go = true;
    ASSERT_EQ(buyer.stall.Buy(BUYER, mSeller.stall, SELLER, 33, 200, mPosts), eStallResult::Done);
    EXPECT_EQ(V(mPosts.Last<SQL_GAME_PROCESS_STALL_SELL_GET>()->price), 1'000'000'000u);
    EXPECT_EQ(buyer.money, 0u);
}
