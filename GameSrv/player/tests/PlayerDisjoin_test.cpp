#include "GameSrv/player/PlayerDisjoin.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/tests/BagFixture.h"

namespace
{
constexpr std::uint32_t MILLION = 1'000'000;

// A list of results with the given {item id, weight, count} entries.
DisjointList ListOf(std::initializer_list<DisjointResult> entries)
{
    DisjointList list;
    for (const DisjointResult& entry : entries)
        list.push_back(std::make_unique<DisjointResult>(entry));
    return list;
}

// The draws in order, as fractions of a million.
cDisjoinResults::Draw Draws(std::vector<std::uint32_t> perMillion)
{
    auto next = std::make_shared<std::size_t>(0);
    return [perMillion, next] { return perMillion.at((*next)++) / double(MILLION); };
}
} // namespace

TEST(DisjoinResults, APairYieldsWhenItsFirstDrawIsBelowItsChanceAndTheSecondFallsInAnEntrysBand)
{
    // r = 1 + the first draw, s = 1 + the second; an entry's band runs from the weights before it up to (not
    // including) the weights through it.
    const DisjointList list = ListOf({{501, 300'000, 1}, {502, 700'000, 2}});
    struct Case
    {
        const char* name;
        std::uint32_t chance;
        std::uint32_t first;
        std::uint32_t second;
        std::uint32_t item; // 0: nothing
    };
    const Case cases[] = {
        {"chance 0 never", 0, 0, 0, 0},
        {"chance 1 never", 1, 0, 0, 0},
        {"chance 1,000,001 always, even at the top draw", 1'000'001, 999'999, 0, 501},
        {"r equal to the chance yields nothing", 500'000, 499'999, 0, 0},
        {"r just below the chance yields", 500'000, 499'998, 0, 501},
        {"s at the first band's top", 1'000'001, 0, 299'998, 501},
        {"s equal to the first weight falls in the second band", 1'000'001, 0, 299'999, 502},
        {"s at the sum of the weights chooses nothing", 1'000'001, 0, 999'999, 0},
    };
    for (const Case& test : cases)
    {
        cDisjoinResults results;
        results.DrawPair(&list, test.chance, Draws({test.first, test.second}));
        if (test.item == 0)
            EXPECT_TRUE(results.Empty()) << test.name;
        else
        {
            ASSERT_EQ(results.Entries().size(), 1u) << test.name;
            EXPECT_EQ(results.Entries()[0].itemId, test.item) << test.name;
        }
    }
    cDisjoinResults none;
    none.DrawPair(nullptr, 1'000'001, Draws({0}));
    EXPECT_TRUE(none.Empty()) << "a pair without a list yields nothing";
}

TEST(DisjoinResults, OneItemDrawnTwiceIsOneEntryAndSixEntriesTakeNoMore)
{
    cDisjoinResults results;
    const DisjointList same = ListOf({{700, 1'000'001, 3}});
    results.DrawPair(&same, 1'000'001, Draws({0, 0}));
    results.DrawPair(&same, 1'000'001, Draws({0, 0}));
    ASSERT_EQ(results.Entries().size(), 1u);
    EXPECT_EQ(results.Entries()[0].count, 6);

    for (std::uint32_t item = 701; item <= 705; ++item)
    {
        const DisjointList one = ListOf({{item, 1'000'001, 1}});
        results.DrawPair(&one, 1'000'001, Draws({0, 0}));
    }
    ASSERT_EQ(results.Entries().size(), DISJOINT_RESULTS);
    const DisjointList another = ListOf({{706, 1'000'001, 1}});
    results.DrawPair(&another, 1'000'001, Draws({0, 0}));
    results.DrawPair(&same, 1'000'001, Draws({0, 0}));
    ASSERT_EQ(results.Entries().size(), DISJOINT_RESULTS);
    EXPECT_EQ(results.Entries()[0].count, 6) << "a full list takes nothing, not even more of an item it holds";

    results.Remove(700, 6);
    ASSERT_EQ(results.Entries().size(), 5u);
    EXPECT_EQ(results.Entries()[0].itemId, 701u) << "the entries in use stay first, in their order";
    results.Add(700, 2);
    EXPECT_EQ(results.Entries().back().itemId, 700u);
}

namespace
{
constexpr std::uint32_t DISJOIN_BLADE = 1;
constexpr std::int32_t DISJOIN_FEE = 100;

class PlayerDisjoinTest : public BagFixture
{
protected:
    void SetUp() override
    {
        DefineItems(1, [](std::uint32_t) {
            ItemDefineRow row{};
            row.mItemId = 7201;
            row.mStackLimit = 5;
            row.mDisjointIdx = 1;
            return row;
        });
        ASSERT_TRUE(mItems.AllocItemDisjoint(1));
        ItemDisjointRow row{};
        row.mIdx = 1;
        row.mValues[0] = 7201;
        row.mValues[1] = DISJOIN_FEE;
        ASSERT_TRUE(mItems.InsertItemDisjoint(row));
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        mMoney = 1'000;
        mRequester.characterIdx = 77;
    }

    cPlayerDisjoin mDisjoin{mInventory, mLedger, mPending, mPurse};
    cRecordingPort mPosts;
};
} // namespace

TEST_F(PlayerDisjoinTest, TheWaitsEndHoldsTheFeeAndTheUnitAndPostsBothInOneRequest)
{
    Hold(40, DISJOIN_BLADE, 2);
    ASSERT_EQ(mDisjoin.Start(mRequester, 40, 10'000), eDisjoinStartResult::Done);
    EXPECT_FALSE(mDisjoin.IsDue(12'999));
    ASSERT_TRUE(mDisjoin.IsDue(13'000));
    ASSERT_EQ(mDisjoin.End(mRequester, mPosts), eDisjoinEndResult::Done);
    const auto posted = mPosts.Last<SQL_GAME_PROCESS_INVENTORY_DISJOINT>();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->characterIdx, 77);
    EXPECT_EQ(posted->money, -DISJOIN_FEE);
    EXPECT_EQ(posted->item.idx, 140);
    EXPECT_EQ(posted->item.count, 1);
    EXPECT_EQ(mMoney, 900u) << "the fee is held";
    EXPECT_EQ(mInventory.Slot(40)->count, 1);
    EXPECT_FALSE(mDisjoin.IsWaiting());
    EXPECT_EQ(mDisjoin.Start(mRequester, 40, 20'000), eDisjoinStartResult::Pending);

    sInventoryDisjointRecord stored = *posted;
    stored.item.useMark = 0;
    const DisjoinAnswer answer = mDisjoin.Disjoined(stored, 0, Draws(std::vector<std::uint32_t>(12, 0)));
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(answer.money, -DISJOIN_FEE);
    EXPECT_FALSE(answer.removed);
    EXPECT_EQ(mPending, 0u);
    EXPECT_FALSE(mLedger.IsPending(40));
    EXPECT_EQ(mInventory.Slot(40)->count, 1);
    EXPECT_FALSE(mDisjoin.Disjoined(stored, 0, Draws(std::vector<std::uint32_t>(12, 0))).applied) << "a late answer is dropped";
}

TEST_F(PlayerDisjoinTest, AFailedFeeOrUnitPutsPurseAndBagBackAndIsAFault)
{
    struct Case
    {
        const char* name;
        std::uint32_t requestResult;
        std::int32_t idx; // 0: the posted one
        ResultFault::Kind fault;
    };
    const Case cases[] = {
        {"the purse could not pay, the transaction rolled back", 5, 0, ResultFault::Kind::RequestError},
        {"another row answered", 0, 999, ResultFault::Kind::Inventory},
    };
    Hold(40, DISJOIN_BLADE, 1);
    for (const Case& test : cases)
    {
        const Records before = Snapshot();
        ASSERT_EQ(mDisjoin.Start(mRequester, 40, 0), eDisjoinStartResult::Done) << test.name;
        ASSERT_EQ(mDisjoin.End(mRequester, mPosts), eDisjoinEndResult::Done) << test.name;
        EXPECT_FALSE(mInventory.IsUsed(40)) << "the last unit is taken in memory";
        sInventoryDisjointRecord answered = *mPosts.Last<SQL_GAME_PROCESS_INVENTORY_DISJOINT>();
        answered.item.useMark = 1;
        if (test.idx != 0)
            answered.item.idx = test.idx;
        const DisjoinAnswer answer = mDisjoin.Disjoined(answered, test.requestResult, Draws({}));
        ASSERT_TRUE(answer.fault) << test.name;
        EXPECT_EQ(answer.fault->kind, test.fault) << test.name;
        EXPECT_TRUE(Same(before)) << test.name;
        EXPECT_EQ(mMoney, 1'000u) << test.name;
        EXPECT_EQ(mPending, 0u) << test.name;
        EXPECT_FALSE(mLedger.IsPending(40)) << test.name;
    }
}

TEST_F(PlayerDisjoinTest, AStartOrEndThatCannotDisjoinChangesNothing)
{
    Hold(40, DISJOIN_BLADE, 1);
    Hold(41, DISJOIN_BLADE, 1).value41 = SEAL_PAPERS;
    Hold(42, DISJOIN_BLADE, 1).useMark = 1;
    const Records before = Snapshot();
    struct Case
    {
        const char* name;
        std::uint16_t slot;
        std::uint32_t money;
        bool dead;
        bool locked;
        eDisjoinStartResult result;
    };
    const Case cases[] = {
        {"dead", 40, 1'000, true, false, eDisjoinStartResult::Refused},
        {"item password", 40, 1'000, false, true, eDisjoinStartResult::ItemLocked},
        {"sealed", 41, 1'000, false, false, eDisjoinStartResult::Sealed},
        {"engaged", 42, 1'000, false, false, eDisjoinStartResult::Refused},
        {"empty", 43, 1'000, false, false, eDisjoinStartResult::Refused},
        {"not a bag slot", 20, 1'000, false, false, eDisjoinStartResult::Refused},
        {"the fee not payable", 40, 99, false, false, eDisjoinStartResult::Refused},
        {"the fee just payable", 40, 100, false, false, eDisjoinStartResult::Done},
    };
    for (const Case& test : cases)
    {
        mMoney = test.money;
        mRequester.dead = test.dead;
        mRequester.itemLocked = test.locked;
        EXPECT_EQ(mDisjoin.Start(mRequester, test.slot, 0), test.result) << test.name;
    }
    // The purse spent during the wait: the end is refused once, the wait is over and nothing moved.
    mMoney = 50;
    EXPECT_EQ(mDisjoin.End(mRequester, mPosts), eDisjoinEndResult::Refused);
    EXPECT_FALSE(mDisjoin.IsWaiting());
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mMoney, 50u);
    EXPECT_TRUE(mPosts.All<SQL_GAME_PROCESS_INVENTORY_DISJOINT>().empty());

    mMoney = 1'000;
    mPosts.go = false;
    ASSERT_EQ(mDisjoin.Start(mRequester, 40, 0), eDisjoinStartResult::Done);
    EXPECT_EQ(mDisjoin.End(mRequester, mPosts), eDisjoinEndResult::Refused) << "a post that does not go";
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mMoney, 1'000u);
    EXPECT_EQ(mPending, 0u);
}
