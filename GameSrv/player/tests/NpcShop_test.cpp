/*
 * Tests buying from and selling to an NPC shop as a two-step exchange: a request changes the bag
 * or a balance and posts a record, then the database's answer confirms or undoes it. Between the
 * two a pending code blocks other shop requests. The recording port keeps the posted record, which
 * tests edit into the answer the database would give and hand to Bought or Sold. Prices may be
 * money, force points, tarot points or another item used as tokens, and each is paid in its own
 * way. Refused requests must leave bag, balances and pending code as they were.
 */
#include "GameSrv/player/NpcShop.h"

#include <gtest/gtest.h>

#include <optional>

#include "GameSrv/data/ItemNpcStoreScript.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/tests/BagFixture.h"

namespace
{
enum Define : std::uint32_t
{
    POTION = 1,   // stacks of 10; bought at 7, sold at 2
    BLADE = 2,    // no stack; sold at 50
    BADGE = 3,    // not for sale
    CRYSTAL = 4,  // bought at 2,000,000,000
    TOKEN = 5,    // stacks of 10, the currency of the two below
    CHARM = 6,    // no stack; bought for 3 tokens, sold for 14
    GEM = 7,      // stacks of 10; sold for 40,000 tokens
    ELIXIR = 8,   // stacks of 10; bought for 7 force points, sold for 5
    SCROLL = 9,   // no stack; bought for 20 tarot points, sold for 30
    RELIC = 10,   // no stack; bought for 2,000,000,000 tarot points
    // Equal to the last define on purpose: it is the number of defines, and the price tables in
    // SetUp need one entry for each.
    DEFINES = 10,
};
constexpr std::uint32_t NPC = 1001;

using Posts = cRecordingPort;

class NpcShopTest : public BagFixture
{
protected:
    void SetUp() override
    {
        // The three tables are indexed by define - 1, so their order must follow the enum. A zero
        // in this one means the shop does not sell the item.
        const std::int32_t buyPrices[] = {7, 0, 0, 2'000'000'000, 0, 3, 0, 7, 20, 2'000'000'000};
        const std::int32_t sellPrices[] = {2, 50, 5, 0, 0, 14, 40'000, 5, 30, 0};
        const std::int32_t token = static_cast<std::int32_t>(Id(TOKEN));
        const std::int32_t currencies[] = {SHOP_CURRENCY_MONEY, SHOP_CURRENCY_MONEY, SHOP_CURRENCY_MONEY,
                                           SHOP_CURRENCY_MONEY, SHOP_CURRENCY_MONEY, token,
                                           token,               SHOP_CURRENCY_FORCE, SHOP_CURRENCY_TAROT,
                                           SHOP_CURRENCY_TAROT};
        DefineItems(DEFINES, [&](std::uint32_t define) {
            ItemDefineRow row{};
            row.mItemId = 9000 + define;
            row.mType = 3;
            row.mStackLimit = define == POTION || define == TOKEN || define == GEM || define == ELIXIR ? 10 : 1;
            const std::int32_t currency = currencies[define - 1];
            // An item without a purchase price gets no purchase currency, yet keeps its sale
            // currency below: a blade can be sold to the shop but not bought from it.
            row.mNpcPurchaseKind = buyPrices[define - 1] ? currency : std::int32_t{SHOP_CURRENCY_NONE};
            row.mNpcPurchasePrice = buyPrices[define - 1];
            row.mNpcSaleKind = currency;
            row.mNpcSalePrice = sellPrices[define - 1];
            // The badge has a sale price of 5, so a refused sale can come from this flag alone and
            // not from a missing price.
            row.mNoNpcSale = define == BADGE;
            row.mValue175 = define == POTION ? 300 : 0; // possession limit
            return row;
        });
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        mRequester.characterIdx = 77;
        // The rate is a percentage of the purchase price, rounded down per unit before multiplying
        // by the count. The byte below comes back as the request's tab mark.
        mTab.mPriceRate = 150;
        mTab.mPurchaseByte = 3;
    }

    static std::uint32_t Id(Define define) { return 9000 + define; }
    // The force points, read out of the packed progress record.
    std::uint32_t Force() const { return mProgress.forcePoints; }
    // The database's answer to the posted purchase: every record stored as sent, new rows numbered from 500.
    sItemBuyRecord StoredBuy() const
    {
        // Needs a posted purchase, since the last record is dereferenced unchecked. Numbers follow
        // the record's position: a new row at position 1 becomes 501, even when position 0 was an
        // old stack and took no number.
        sItemBuyRecord stored = *mPosts.Last<SQL_GAME_PROCESS_ITEM_BUY>();
        for (std::uint32_t i = 0; i < stored.count; ++i)
            if (stored.items[i].idx == inventory::NOT_STORED_YET)
                stored.items[i].idx = static_cast<std::int32_t>(500 + i);
        return stored;
    }

    // Declared above the shop, which is constructed with it: the test's own tarot balance next to
    // the force points of the progress record.
    std::uint32_t mTarot = 0;
    cNpcShop mShop{mInventory, mLedger, mPending, mPurse, {mProgress, mTarot}};
    NpcStoreTab mTab{};
    Posts mPosts;
};
} // namespace

TEST_F(NpcShopTest, APurchaseTopsUpStacksThenFillsEmptySlotsAndPaysTheTabsPrice)
{
    mMoney = 1'000;
    Hold(33, POTION, 8);
    Hold(34, BLADE);
    // 150 % of 7 is 10.5: 10 a unit, 13 units.
    ASSERT_EQ(mShop.Buy(mRequester, NPC, mTab, Id(POTION), 13, mPosts), eShopBuyResult::Done);
    // 1,000 - 13 * 10 = 870, taken when the request is posted and not when the answer arrives.
    EXPECT_EQ(mMoney, 870u) << "held at once";
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_ITEM_BUY>());
    const sItemBuyRecord sent = *mPosts.Last<SQL_GAME_PROCESS_ITEM_BUY>();
    EXPECT_EQ(sent.price, -130);
    EXPECT_EQ(sent.currency, SHOP_CURRENCY_MONEY);
    EXPECT_EQ(sent.tabMark, 3);
    // The 13 units become three records: 2 fill slot 33 up to 10, then 10 go to slot 35 and 1 to
    // slot 36, as a blade holds slot 34. Each count is the stack's new total, not the units added.
    ASSERT_EQ(sent.count, 3u);
    EXPECT_EQ(sent.items[0].slot, 33);
    EXPECT_EQ(sent.items[0].count, 10);
    EXPECT_EQ(sent.items[1].slot, 35);
    EXPECT_EQ(sent.items[1].count, 10);
    EXPECT_EQ(sent.items[1].idx, inventory::NOT_STORED_YET);
    EXPECT_EQ(sent.items[2].slot, 36);
    EXPECT_EQ(sent.items[2].count, 1);

    // Another shop request meanwhile is refused with its pending code.
    EXPECT_EQ(mShop.Buy(mRequester, NPC, mTab, Id(POTION), 1, mPosts), eShopBuyResult::Pending);
    // Selling is blocked by an open purchase too, because both check the same pending code.
    EXPECT_EQ(mShop.Sell(mRequester, NPC, 33, 1, mPosts), eShopSellResult::Pending);

    const ShopAnswer answer = mShop.Bought(StoredBuy(), 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(answer.money, -130);
    // One flag for each record, in the same order: the topped-up stack is not new, the two filled
    // slots are.
    EXPECT_EQ(answer.added, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(mInventory.Slot(35)->idx, 501);
    // 8 held + 13 bought = 21. The money checked below stays at 870, so the answer does not charge
    // a second time.
    EXPECT_EQ(mInventory.Counts().BagUnits(Id(POTION)), 21);
    EXPECT_EQ(mPending, 0u);
    EXPECT_EQ(mMoney, 870u);
    EXPECT_FALSE(mShop.Bought(StoredBuy(), 0).applied) << "a late answer is dropped";
}

TEST_F(NpcShopTest, RefusedPurchasesChangeNothing)
{
    Hold(33, BLADE);
    const struct
    {
        const char* what;
        Define define;
        std::uint16_t count;
        std::uint32_t money;
        eShopBuyResult result;
        bool dead = false;
        bool post = true;
    } cases[] = {
        {"dead", POTION, 1, 100, eShopBuyResult::Refused, true},
        {"no units", POTION, 0, 100, eShopBuyResult::Refused},
        {"not sold here", BLADE, 1, 100, eShopBuyResult::NoMoney},
        {"one short", POTION, 10, 99, eShopBuyResult::NoMoney},
        {"a price past 32 bits", CRYSTAL, 2, 3'000'000'000, eShopBuyResult::NoMoney},
        {"no room", POTION, 250, 3'000'000, eShopBuyResult::Refused},
        {"past the possession limit", POTION, 301, 3'000'000, eShopBuyResult::OverLimit},
        {"post failed", POTION, 1, 100, eShopBuyResult::Refused, false, false},
    };
    // Each money limit is set to the unit: ten potions cost 100, so 99 fails. Two crystals cost
    // 6,000,000,000; cut to 32 bits that would be 1,705,032,704, which the 3,000,000,000 held
    // would cover. 250 potions are within the possession limit of 300 and fail for room, while 301
    // report the limit although they would not fit either.
    for (const auto& c : cases)
    {
        mMoney = c.money;
        mRequester.dead = c.dead;
        mPosts = Posts{};
        // A port that refuses to post makes the purchase fail at its last step, so bag, purse and
        // pending code must be back in place without any answer.
        mPosts.go = c.post;
        const auto before = mRecords;
        EXPECT_EQ(mShop.Buy(mRequester, NPC, mTab, Id(c.define), c.count, mPosts), c.result) << c.what;
        EXPECT_TRUE(Same(before)) << c.what;
        EXPECT_EQ(mMoney, c.money) << c.what;
        EXPECT_EQ(mPending, 0u) << c.what;
    }
}

TEST_F(NpcShopTest, AWholeStackLeavesAtOnceAPartStaysUntilStored)
{
    mMoney = 10;
    Hold(33, POTION, 5);
    Hold(34, BLADE);
    ASSERT_EQ(mShop.Sell(mRequester, NPC, 34, 1, mPosts), eShopSellResult::Done);
    EXPECT_FALSE(mInventory.IsUsed(34));
    // The price is added with the request: 10 + 50 = 60.
    EXPECT_EQ(mMoney, 60u);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>()->price, 50u);
    // For the sold item the request carries the change in units, -1. The answer carries what is
    // left, so the test sets 0 before handing the record back.
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>()->items[0].count, -1);
    sItemSellRecord stored = *mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>();
    stored.items[0].count = 0;
    ShopAnswer answer = mShop.Sold(stored, 0);
    ASSERT_TRUE(answer.applied && !answer.fault);
    EXPECT_EQ(answer.money, 50);

    ASSERT_EQ(mShop.Sell(mRequester, NPC, 33, 2, mPosts), eShopSellResult::Done);
    EXPECT_EQ(mInventory.Slot(33)->count, 5) << "unchanged until the answer";
    stored = *mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>();
    // 5 - 2 = 3 units remain, the count the stored record must show for the sale to be accepted.
    stored.items[0].count = 3;
    answer = mShop.Sold(stored, 0);
    ASSERT_TRUE(answer.applied && !answer.fault);
    EXPECT_EQ(mInventory.Slot(33)->count, 3);
    // 60 + 2 * 2 = 64; the tab's 150 % plays no part in a sale.
    EXPECT_EQ(mMoney, 64u);
}

TEST_F(NpcShopTest, RefusedSalesChangeNothing)
{
    Hold(33, POTION, 5);
    Hold(34, BADGE);
    // A nonzero value16 makes the blade count as enhanced, and value41 at 2 on the next one makes
    // it sealed. Each has its own refusal, though a sealed item shares its result with one that is
    // not for sale.
    Hold(35, BLADE).value16 = 3;
    Hold(36, BLADE).value41 = 2;
    const struct
    {
        const char* what;
        std::uint16_t slot, count;
        std::uint32_t money;
        eShopSellResult result;
    } cases[] = {
        {"outside the bag", 20, 1, 0, eShopSellResult::Refused},
        {"empty slot", 40, 1, 0, eShopSellResult::Refused},
        {"no units", 33, 0, 0, eShopSellResult::Refused},
        {"more than the stack", 33, 6, 0, eShopSellResult::Refused},
        {"not for sale", 34, 1, 0, eShopSellResult::Sealed},
        {"enhanced", 35, 1, 0, eShopSellResult::Enhanced},
        {"sealed", 36, 1, 0, eShopSellResult::Sealed},
        {"the purse would pass the cap", 33, 5, 2'999'999'991, eShopSellResult::PurseFull},
    };
    // The last case earns 5 * 2 = 10 on top of 2,999,999,991. The sale is refused whole, not paid
    // up to the cap, and no request may have been posted in any case.
    for (const auto& c : cases)
    {
        mMoney = c.money;
        mPosts = Posts{};
        const auto before = mRecords;
        EXPECT_EQ(mShop.Sell(mRequester, NPC, c.slot, c.count, mPosts), c.result) << c.what;
        EXPECT_TRUE(Same(before)) << c.what;
        EXPECT_EQ(mMoney, c.money) << c.what;
        EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>()) << c.what;
    }
}

TEST_F(NpcShopTest, AFailedOrMismatchingAnswerPutsBagAndPurseBack)
{
    mMoney = 100;
    Hold(33, POTION, 8);
    const auto before = mRecords;
    ASSERT_EQ(mShop.Buy(mRequester, NPC, mTab, Id(POTION), 5, mPosts), eShopBuyResult::Done);
    // A nonzero code means the database refused. The answer is still applied, in that it closes
    // the request: the 50 paid come back and the pending code clears, which the second purchase
    // needs.
    ShopAnswer answer = mShop.Bought(StoredBuy(), 1);
    ASSERT_TRUE(answer.applied && answer.fault);
    EXPECT_EQ(answer.fault->kind, ResultFault::Kind::RequestError);
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mMoney, 100u);
    EXPECT_EQ(mPending, 0u);

    ASSERT_EQ(mShop.Buy(mRequester, NPC, mTab, Id(POTION), 5, mPosts), eShopBuyResult::Done);
    sItemBuyRecord stored = StoredBuy();
    // The request asked for a full stack of 10 in slot 33. The code is 0 this time, so the fault
    // comes from comparing the stored records with the expected ones, and everything is undone as
    // before.
    stored.items[0].count = 9; // the database topped up less than asked
    answer = mShop.Bought(stored, 0);
    ASSERT_TRUE(answer.applied && answer.fault);
    EXPECT_EQ(answer.fault->kind, ResultFault::Kind::Inventory);
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mMoney, 100u);
}

TEST_F(NpcShopTest, TokensPayThePriceTheyAreCheckedForFromTheFirstStacks)
{
    // Two part stacks, 11 tokens in all. The payment has to cross from the first to the second,
    // and the row numbers 140 and 141 show which stack each record means.
    Hold(40, TOKEN, 6);
    Hold(41, TOKEN, 5);
    // 150 % of 3 tokens is 4 a charm: 12 for three is more than the eleven held.
    EXPECT_EQ(mShop.Buy(mRequester, NPC, mTab, Id(CHARM), 3, mPosts), eShopBuyResult::Refused);
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_ITEM_BUY>());
    ASSERT_EQ(mShop.Buy(mRequester, NPC, mTab, Id(CHARM), 2, mPosts), eShopBuyResult::Done);
    const sItemBuyRecord sent = *mPosts.Last<SQL_GAME_PROCESS_ITEM_BUY>();
    // A price in tokens uses the token's item id as its currency. The money price is 0, since the
    // payment travels as item records.
    EXPECT_EQ(sent.currency, Id(TOKEN));
    EXPECT_EQ(sent.price, 0);
    // Two charms take a slot each because they do not stack. Then come the two token stacks: 8
    // tokens are due, 6 empty slot 40 and 2 leave 3 of the 5 in slot 41.
    ASSERT_EQ(sent.count, 4u);
    EXPECT_EQ(sent.items[0].slot, 33);
    EXPECT_EQ(sent.items[1].slot, 34);
    EXPECT_EQ(sent.items[2].idx, 140);
    EXPECT_EQ(sent.items[2].count, 0) << "used up";
    EXPECT_EQ(sent.items[3].idx, 141);
    EXPECT_EQ(sent.items[3].count, 3);
    // The emptied stack leaves the bag with the request, before any answer.
    EXPECT_FALSE(mInventory.IsUsed(40));
    EXPECT_EQ(mMoney, 0u);

    const ShopAnswer answer = mShop.Bought(StoredBuy(), 0);
    ASSERT_TRUE(answer.applied && !answer.fault);
    EXPECT_EQ(answer.money, 0);
    EXPECT_EQ(mInventory.Counts().BagUnits(Id(TOKEN)), 3);
    EXPECT_EQ(mInventory.Counts().BagUnits(Id(CHARM)), 2);
}

TEST_F(NpcShopTest, ATokenSaleFillsSeveralStacksWithOneRecordEach)
{
    Hold(33, CHARM);
    Hold(40, TOKEN, 8);
    ASSERT_EQ(mShop.Sell(mRequester, NPC, 33, 1, mPosts), eShopSellResult::Done);
    const sItemSellRecord sent = *mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>();
    EXPECT_EQ(sent.currency, Id(TOKEN));
    EXPECT_EQ(sent.price, 0u);
    // The charm sells for 14 tokens: 2 fill slot 40 from 8 to 10, 10 go to a new stack and the
    // last 2 to another. With the sold charm in front, that makes four records.
    ASSERT_EQ(sent.count, 4u);
    // The sold item's count is a change, while the token records after it hold new totals.
    EXPECT_EQ(sent.items[0].count, -1);
    EXPECT_EQ(sent.items[1].slot, 40);
    EXPECT_EQ(sent.items[1].count, 10);
    EXPECT_EQ(sent.items[2].slot, 34) << "the sold slot is passed over";
    EXPECT_EQ(sent.items[2].count, 10);
    EXPECT_EQ(sent.items[2].idx, inventory::NOT_STORED_YET);
    EXPECT_EQ(sent.items[3].slot, 35);
    EXPECT_EQ(sent.items[3].count, 2);

    sItemSellRecord stored = *mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>();
    stored.items[0].count = 0;
    // The new stacks need row numbers in the answer; the topped-up one in slot 40 keeps its own.
    stored.items[2].idx = 502;
    stored.items[3].idx = 503;
    const ShopAnswer answer = mShop.Sold(stored, 0);
    ASSERT_TRUE(answer.applied && !answer.fault);
    EXPECT_EQ(answer.added, (std::vector<bool>{false, false, true, true}));
    // 8 + 14 = 22.
    EXPECT_EQ(mInventory.Counts().BagUnits(Id(TOKEN)), 22);
    EXPECT_FALSE(mInventory.IsUsed(33));
}

TEST_F(NpcShopTest, TokenAmountsThatDoNotFitAreRefused)
{
    // 80,000 tokens pass a request's 16-bit count.
    Hold(33, GEM, 2);
    // Cut to 16 bits, 80,000 would become 14,464. The sale must be refused before that could
    // happen, with both gems still held.
    const auto before = mRecords;
    EXPECT_EQ(mShop.Sell(mRequester, NPC, 33, 2, mPosts), eShopSellResult::Refused);
    EXPECT_TRUE(Same(before));
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>());
    EXPECT_EQ(mPending, 0u);
}

TEST_F(NpcShopTest, PurchasesInPointsAreRefusedByTheirOwnBalance)
{
    const struct
    {
        const char* what;
        Define define;
        std::uint16_t count;
        std::uint32_t force, tarot;
        eShopBuyResult result;
    } cases[] = {
        {"force one short", ELIXIR, 3, 29, 1'000, eShopBuyResult::NoForce},
        {"tarot one short", SCROLL, 1, 1'000, 29, eShopBuyResult::NoTarot},
        {"a tarot price past 32 bits", RELIC, 1, 0, 4'000'000'000u, eShopBuyResult::NoTarot},
    };
    // In each case another balance is large enough, so taking the wrong one would let the purchase
    // through. Three elixirs cost 30 force points and a scroll 30 tarot points, against 29 held.
    // The relic comes to 3,000,000,000, beyond the signed 32-bit maximum of 2,147,483,647, and is
    // refused although the balance would cover it.
    for (const auto& c : cases)
    {
        // The purse's money does not pay a price in points.
        mMoney = 3'000'000'000u;
        mProgress.forcePoints = c.force;
        mTarot = c.tarot;
        mPosts = Posts{};
        const auto before = mRecords;
        EXPECT_EQ(mShop.Buy(mRequester, NPC, mTab, Id(c.define), c.count, mPosts), c.result) << c.what;
        EXPECT_TRUE(Same(before)) << c.what;
        EXPECT_EQ(Force(), c.force) << c.what;
        EXPECT_EQ(mTarot, c.tarot) << c.what;
        EXPECT_EQ(mMoney, 3'000'000'000u) << c.what;
        EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_ITEM_BUY>()) << c.what;
    }
}

TEST_F(NpcShopTest, PointsArePaidWithTheRequestAndComeBackWhenItFails)
{
    mProgress.forcePoints = 100;
    mTarot = 50;
    // 150 % of 7 force points is 10 a unit.
    ASSERT_EQ(mShop.Buy(mRequester, NPC, mTab, Id(ELIXIR), 3, mPosts), eShopBuyResult::Done);
    // 100 - 3 * 10 = 70: points are taken with the request, as money is.
    EXPECT_EQ(Force(), 70u);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_ITEM_BUY>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_BUY>()->currency, SHOP_CURRENCY_FORCE);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_BUY>()->price, -30);
    ShopAnswer answer = mShop.Bought(StoredBuy(), 0);
    ASSERT_TRUE(answer.applied && !answer.fault);
    // The money change stays 0. The points are reported apart, with their currency, the change and
    // the new balance.
    EXPECT_EQ(answer.money, 0);
    EXPECT_EQ(answer.pointCurrency, SHOP_CURRENCY_FORCE);
    EXPECT_EQ(answer.points, -30);
    EXPECT_EQ(answer.pointBalance, 70u);
    EXPECT_EQ(mInventory.Counts().BagUnits(Id(ELIXIR)), 3);

    // Taken after the elixirs were stored, so undoing the scroll must keep them.
    const auto before = mRecords;
    ASSERT_EQ(mShop.Buy(mRequester, NPC, mTab, Id(SCROLL), 1, mPosts), eShopBuyResult::Done);
    // 150 % of 20 is 30, and 50 - 30 leaves 20.
    EXPECT_EQ(mTarot, 20u);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_BUY>()->price, -30);
    answer = mShop.Bought(StoredBuy(), 1);
    ASSERT_TRUE(answer.applied && answer.fault);
    // The 30 points return to the balance that paid them; the force points keep the 70 from the
    // first purchase.
    EXPECT_EQ(mTarot, 50u);
    EXPECT_EQ(Force(), 70u);
    EXPECT_TRUE(Same(before));
}

TEST_F(NpcShopTest, PointsASaleEarnsArePaidWholeWithTheAnswer)
{
    Hold(33, SCROLL);
    Hold(34, ELIXIR, 5);
    // With 29 points of room, a sale worth 30 would end one past the cap. It is refused outright,
    // not paid in part.
    mTarot = SHOP_POINT_CAP - 29;
    const auto before = mRecords;
    EXPECT_EQ(mShop.Sell(mRequester, NPC, 33, 1, mPosts), eShopSellResult::PurseFull) << "30 would pass the cap";
    EXPECT_TRUE(Same(before));
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>());

    // Landing exactly on the cap is allowed.
    mTarot = SHOP_POINT_CAP - 30;
    ASSERT_EQ(mShop.Sell(mRequester, NPC, 33, 1, mPosts), eShopSellResult::Done);
    // Unlike the money of a sale, which is in the purse at once, points wait until the database
    // has stored the sale.
    EXPECT_EQ(mTarot, SHOP_POINT_CAP - 30) << "earned with the answer";
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>()->currency, SHOP_CURRENCY_TAROT);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>()->price, 30u);
    sItemSellRecord stored = *mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>();
    stored.items[0].count = 0;
    ShopAnswer answer = mShop.Sold(stored, 0);
    ASSERT_TRUE(answer.applied && !answer.fault);
    EXPECT_EQ(answer.pointCurrency, SHOP_CURRENCY_TAROT);
    EXPECT_EQ(answer.points, 30);
    EXPECT_EQ(mTarot, SHOP_POINT_CAP);
    EXPECT_EQ(answer.pointBalance, SHOP_POINT_CAP);

    // A sale the database refused earns nothing.
    ASSERT_EQ(mShop.Sell(mRequester, NPC, 34, 2, mPosts), eShopSellResult::Done);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>()->price, 10u);
    // The posted record goes back unedited, as the error code alone decides. The 2 * 5 = 10 force
    // points were not yet credited, so there is nothing to take back and the stack keeps its 5
    // units.
    answer = mShop.Sold(*mPosts.Last<SQL_GAME_PROCESS_ITEM_SELL>(), 1);
    ASSERT_TRUE(answer.applied && answer.fault);
    EXPECT_EQ(Force(), 0u);
    EXPECT_EQ(mInventory.Slot(34)->count, 5);
}
