/*
 * Checks how an item in the bag is broken up into other items, from the random draw to the results
 * reaching the bag. Start begins a wait, End takes the fee and one unit in memory and posts them,
 * and Disjoined settles or undoes that and draws the results. Get then moves results into the bag
 * and posts them, Got settles or undoes that, and KeepResults posts what was left. The calls work
 * on the bag, ledger, pending state and purse of the fixture. The posts are only recorded; the
 * tests edit copies of them and hand them back as the database's answers.
 */
#include "GameSrv/player/PlayerDisjoin.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/tests/BagFixture.h"
#include "common/FileSystem.h"

namespace
{
// The scale of the draws: 499'999 becomes 0.499999, and the top draw 999'999 stays below 1.
constexpr std::uint32_t MILLION = 1'000'000;

// A list of results with the given {item id, weight, count} entries.
DisjointList ListOf(std::initializer_list<DisjointResult> entries)
{
    // The list holds pointers, so each entry is copied into an object of its own; the initializer
    // list's storage does not outlive the call.
    DisjointList list;
    for (const DisjointResult& entry : entries)
        list.push_back(std::make_unique<DisjointResult>(entry));
    return list;
}

// The draws in order, as fractions of a million.
cDisjoinResults::Draw Draws(std::vector<std::uint32_t> perMillion)
{
    // The position is shared, so copies of the returned function go on in one sequence instead of
    // each starting again. Reading past the last draw throws from at(), which fails a test whose
    // code draws more often than it was given numbers for.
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
        // Compared strictly with r, which runs from 1 to 1'000'000. So 1 is never enough and
        // 1'000'001 always is; with 500'000, a first draw of 499'998 gives r = 499'999 and passes,
        // while 499'999 gives r = 500'000 and fails.
        std::uint32_t chance;
        std::uint32_t first;
        // Picks the entry once the chance has passed. 299'998 gives s = 299'999, below the first
        // weight of 300'000; 299'999 gives s = 300'000 and falls to the second entry. The top draw
        // gives s = 1'000'000, equal to the sum of the weights, so no entry is reached. A list
        // sure to yield needs a sum of 1'000'001, as in the tests below.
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
        results.DrawPair(1, &list, test.chance, Draws({test.first, test.second}));
        if (test.item == 0)
            EXPECT_TRUE(results.Empty()) << test.name;
        else
        {
            ASSERT_EQ(results.Entries().size(), 1u) << test.name;
            EXPECT_EQ(results.Entries()[0].itemId, test.item) << test.name;
        }
    }
    cDisjoinResults none;
    // The single number given shows that no second draw is made without a list; it would throw.
    none.DrawPair(1, nullptr, 1'000'001, Draws({0}));
    EXPECT_TRUE(none.Empty()) << "a pair without a list yields nothing";
}

TEST(DisjoinResults, OneItemDrawnTwiceIsOneEntryAndSixEntriesTakeNoMore)
{
    cDisjoinResults results;
    // Weight and chance of 1'000'001 make every draw a hit, so only the merging and the limit are
    // under test: twice 3 gives one entry of 6.
    const DisjointList same = ListOf({{700, 1'000'001, 3}});
    results.DrawPair(2, &same, 1'000'001, Draws({0, 0}));
    results.DrawPair(2, &same, 1'000'001, Draws({0, 0}));
    ASSERT_EQ(results.Entries().size(), 1u);
    EXPECT_EQ(results.Entries()[0].count, 6);

    // Five further items bring the list to its six entries.
    for (std::uint32_t item = 701; item <= 705; ++item)
    {
        const DisjointList one = ListOf({{item, 1'000'001, 1}});
        results.DrawPair(3, &one, 1'000'001, Draws({0, 0}));
    }
    ASSERT_EQ(results.Entries().size(), DISJOINT_RESULTS);
    const DisjointList another = ListOf({{706, 1'000'001, 1}});
    results.DrawPair(4, &another, 1'000'001, Draws({0, 0}));
    results.DrawPair(2, &same, 1'000'001, Draws({0, 0}));
    ASSERT_EQ(results.Entries().size(), DISJOINT_RESULTS);
    EXPECT_EQ(results.Entries()[0].count, 6) << "a full list takes nothing, not even more of an item it holds";

    // Taking the whole count drops the entry and the later ones move up, so 701 is now first. That
    // frees one place, and item 700 comes back at the end, not at its old position.
    results.Remove(700, 6);
    ASSERT_EQ(results.Entries().size(), 5u);
    EXPECT_EQ(results.Entries()[0].itemId, 701u) << "the entries in use stay first, in their order";
    results.Add(700, 2);
    EXPECT_EQ(results.Entries().back().itemId, 700u);
}

namespace
{
constexpr std::uint32_t DISJOIN_BLADE = 1;
// Signed, since the request carries the fee as a change of the purse, here -100.
constexpr std::int32_t DISJOIN_FEE = 100;

// One kind of item with a fee of 100 and no result pairs in its row, so these tests follow the fee
// and the unit alone.
class PlayerDisjoinTest : public BagFixture
{
protected:
    void SetUp() override
    {
        DefineItems(1, [](std::uint32_t) {
            ItemDefineRow row{};
            row.mItemId = 7201;
            row.mStackLimit = 5;
            // Leads from the item to the row inserted below, whose first value is the item id and
            // whose second is the fee.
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

    // Works on the members of BagFixture, which are constructed before it, so the tests read the
    // effects straight from the bag, the purse and the pending state.
    cPlayerDisjoin mDisjoin{mInventory, mLedger, mPending, mPurse};
    // Keeps what is posted for the tests to look at; with go set to false a post fails at once.
    cRecordingPort mPosts;
};
} // namespace

TEST_F(PlayerDisjoinTest, TheWaitsEndHoldsTheFeeAndTheUnitAndPostsBothInOneRequest)
{
    Hold(40, DISJOIN_BLADE, 2);
    ASSERT_EQ(mDisjoin.Start(mRequester, 40, 10'000), eDisjoinStartResult::Done);
    // The wait lasts 3'000: begun at 10'000, it is due at 13'000 and not one earlier.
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
    // The wait is over, but the posted request has no answer yet, and until then no new disjoin
    // may start.
    EXPECT_EQ(mDisjoin.Start(mRequester, 40, 20'000), eDisjoinStartResult::Pending);

    // The posted record serves as the answer. The slot still holds a unit, so useMark is 0 and the
    // answer reports nothing removed.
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
        // End takes no time and does not check the wait, so it works right after Start; whoever
        // calls it has to ask IsDue first.
        ASSERT_EQ(mDisjoin.Start(mRequester, 40, 0), eDisjoinStartResult::Done) << test.name;
        ASSERT_EQ(mDisjoin.End(mRequester, mPosts), eDisjoinEndResult::Done) << test.name;
        EXPECT_FALSE(mInventory.IsUsed(40)) << "the last unit is taken in memory";
        sInventoryDisjointRecord answered = *mPosts.Last<SQL_GAME_PROCESS_INVENTORY_DISJOINT>();
        answered.item.useMark = 1;
        // The posted record had the idx of the item in slot 40; an answer with 999 does not match
        // it and is a fault although the request itself succeeded.
        if (test.idx != 0)
            answered.item.idx = test.idx;
        // With no numbers to draw, any draw would throw: a failed answer must be undone without
        // drawing results.
        const DisjoinAnswer answer = mDisjoin.Disjoined(answered, test.requestResult, Draws({}));
        ASSERT_TRUE(answer.fault) << test.name;
        EXPECT_EQ(answer.fault->kind, test.fault) << test.name;
        // The second case relies on this as well, since it starts from the unit and the money the
        // first one gave back.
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
        // All three conditions are set anew for each case. The last case also leaves the requester
        // alive and unlocked for the steps after the loop.
        mMoney = test.money;
        mRequester.dead = test.dead;
        mRequester.itemLocked = test.locked;
        EXPECT_EQ(mDisjoin.Start(mRequester, test.slot, 0), test.result) << test.name;
    }
    // At the carry limit nothing is disjoined, a sealed item neither (the weight is told first), nor ended.
    mMoney = 1'000;
    mRequester.overweight = true;
    EXPECT_EQ(mDisjoin.Start(mRequester, 40, 0), eDisjoinStartResult::Refused) << "overweight";
    EXPECT_EQ(mDisjoin.Start(mRequester, 41, 0), eDisjoinStartResult::Refused) << "overweight and sealed";
    mRequester.overweight = false;
    // Neither the wait left by the table's last case nor the refusals after it stand in the way of
    // a new start.
    ASSERT_EQ(mDisjoin.Start(mRequester, 40, 0), eDisjoinStartResult::Done);
    // The weight can change during the wait, so End checks it again.
    mRequester.overweight = true;
    EXPECT_EQ(mDisjoin.End(mRequester, mPosts), eDisjoinEndResult::Refused) << "overweight at the end";
    mRequester.overweight = false;
    ASSERT_EQ(mDisjoin.Start(mRequester, 40, 0), eDisjoinStartResult::Done);
    // The purse spent during the wait: the end is refused once, the wait is over and nothing moved.
    mMoney = 50;
    EXPECT_EQ(mDisjoin.End(mRequester, mPosts), eDisjoinEndResult::Refused);
    EXPECT_FALSE(mDisjoin.IsWaiting());
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mMoney, 50u);
    EXPECT_TRUE(mPosts.All<SQL_GAME_PROCESS_INVENTORY_DISJOINT>().empty());

    mMoney = 1'000;
    // End has already taken the fee and the unit when the post fails. No answer will come to undo
    // that, so it must put both back itself and leave nothing pending.
    mPosts.go = false;
    ASSERT_EQ(mDisjoin.Start(mRequester, 40, 0), eDisjoinStartResult::Done);
    EXPECT_EQ(mDisjoin.End(mRequester, mPosts), eDisjoinEndResult::Refused) << "a post that does not go";
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mMoney, 1'000u);
    EXPECT_EQ(mPending, 0u);
}

namespace
{
constexpr std::uint32_t DISJOIN_ORE = 2;

// The blade's row draws two ore (define 2, item 30002) for certain; the item manager reads the list from a working
// directory of its own, as the server reads its content.
class PlayerDisjoinTakeTest : public PlayerDisjoinTest
{
protected:
    // Replaces the base's SetUp instead of calling it, because the item table needs two rows here.
    // The fee stays 0, so no money is set.
    void SetUp() override
    {
        ASSERT_TRUE(mItems.AllocItemDefine(2));
        ItemDefineRow blade{};
        blade.mIdx = DISJOIN_BLADE;
        blade.mItemId = 7201;
        blade.mStackLimit = 5;
        blade.mDisjointIdx = 1;
        ASSERT_TRUE(mItems.InsertItemDefine(blade));
        ItemDefineRow ore{};
        ore.mIdx = DISJOIN_ORE;
        ore.mItemId = 30002;
        ore.mStackLimit = 3;
        ore.mValue175 = 6; // at most six held
        ASSERT_TRUE(mItems.InsertItemDefine(ore));
        ASSERT_TRUE(mItems.AllocItemDisjoint(1));
        ItemDisjointRow row{};
        row.mIdx = 1;
        // The pairs of a row start at the third value: the list 7201, then its chance, here a
        // certain one.
        row.mValues[2] = 7201;
        row.mValues[3] = 1'000'001;
        ASSERT_TRUE(mItems.InsertItemDisjoint(row));
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        mRequester.characterIdx = 77;

        // mkdtemp writes the unique name into this array, so it must be writable and cannot be a
        // pointer to a literal.
        char pattern[] = "/tmp/nyra_disjoin_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        mRoot = pattern;
        const std::filesystem::path resource = mRoot / "Script" / "Resource";
        std::filesystem::create_directories(resource);
        // List 7201 holds one entry: item 30002 with a weight that always hits, four at a time.
        std::ofstream(resource / "item_disjointlist.txt") << "7201\t30002\t1000001\t4\n";
        for (const char* empty : {"Item_NpcStore.txt", "Item_Set.txt", "item_pc.txt"})
            std::ofstream(resource / empty) << "";
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(mRoot);
        const bool loaded = mItems.LoadItemScripts();
        // The working directory belongs to the whole process. It is put back before the assertion
        // can leave SetUp, or later tests would run in a folder that TearDown deletes.
        std::filesystem::current_path(previous);
        ASSERT_TRUE(loaded) << mItems.GetLoadError();

        // One blade disjoined and answered: four ore wait.
        Hold(40, DISJOIN_BLADE, 1);
        ASSERT_EQ(mDisjoin.Start(mRequester, 40, 0), eDisjoinStartResult::Done);
        ASSERT_EQ(mDisjoin.End(mRequester, mPosts), eDisjoinEndResult::Done);
        sInventoryDisjointRecord stored = *mPosts.Last<SQL_GAME_PROCESS_INVENTORY_DISJOINT>();
        // The only blade was taken, so this answer carries useMark 1.
        stored.item.useMark = 1;
        ASSERT_FALSE(mDisjoin.Disjoined(stored, 0, Draws(std::vector<std::uint32_t>(12, 0))).fault);
        ASSERT_EQ(mDisjoin.Results().Entries().size(), 1u);
    }
    // GoogleTest runs this after a failed assertion in SetUp too, so the folder goes either way.
    void TearDown() override { std::filesystem::remove_all(mRoot); }

    cFileSystem mFileSystem;
    std::filesystem::path mRoot;
};
} // namespace

TEST_F(PlayerDisjoinTakeTest, WaitingResultsRefuseANewDisjoinAndATakeThatFailsGivesThemBack)
{
    Hold(41, DISJOIN_BLADE, 1);
    EXPECT_EQ(mDisjoin.Start(mRequester, 41, 0), eDisjoinStartResult::Pending) << "results wait";
    EXPECT_EQ(mDisjoin.Get(mRequester, 999, mPosts), eDisjoinGetResult::NoRoom) << "an item not in the list";

    const Records before = Snapshot();
    // The list is still whole after a post that fails, so the player can try again.
    mPosts.go = false;
    EXPECT_EQ(mDisjoin.Get(mRequester, DISJOINT_GET_ALL, mPosts), eDisjoinGetResult::Refused);
    EXPECT_TRUE(Same(before));
    EXPECT_EQ(mDisjoin.Results().Entries()[0].count, 4);

    // Four ore at three a stack: two new stacks; a failed answer puts the bag and the list back.
    mPosts.go = true;
    ASSERT_EQ(mDisjoin.Get(mRequester, DISJOINT_GET_ALL, mPosts), eDisjoinGetResult::Done);
    // The results leave the list as soon as the request goes out, so they cannot be taken twice
    // while it is under way.
    EXPECT_TRUE(mDisjoin.Results().Empty());
    sItemGetRecord posted = *mPosts.Last<SQL_GAME_PROCESS_ITEM_GET_DISJOINT>();
    ASSERT_EQ(posted.count, 2u);
    // A new stack has no row in the database yet, hence idx 0; the four ore are split 3 and 1.
    EXPECT_EQ(posted.items[0].idx, 0);
    EXPECT_EQ(posted.items[0].count, 3);
    EXPECT_EQ(posted.items[1].count, 1);
    DisjoinGetAnswer failed = mDisjoin.Got(posted, 5);
    ASSERT_TRUE(failed.fault);
    EXPECT_TRUE(Same(before));
    ASSERT_EQ(mDisjoin.Results().Entries().size(), 1u);
    EXPECT_EQ(mDisjoin.Results().Entries()[0].count, 4);

    // Stored: each new stack takes the idx the database gave it.
    ASSERT_EQ(mDisjoin.Get(mRequester, DISJOINT_GET_ALL, mPosts), eDisjoinGetResult::Done);
    posted = *mPosts.Last<SQL_GAME_PROCESS_ITEM_GET_DISJOINT>();
    // Plays the database's part and numbers the new rows 500 and 501, which Got must carry over to
    // the slots.
    for (std::uint32_t i = 0; i < posted.count; ++i)
        posted.items[i].idx = 500 + static_cast<std::int32_t>(i);
    const DisjoinGetAnswer answer = mDisjoin.Got(posted, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    ASSERT_EQ(answer.records.size(), 2u);
    EXPECT_TRUE(answer.added[0]);
    EXPECT_EQ(mInventory.Slot(posted.items[0].slot)->idx, 500);
    EXPECT_EQ(mPending, 0u);
    // The same start was refused as Pending at the top of this test.
    EXPECT_EQ(mDisjoin.Start(mRequester, 41, 0), eDisjoinStartResult::Done) << "nothing waits any more";
}

TEST_F(PlayerDisjoinTakeTest, ResultsLeftUntakenArePostedToBeKeptAndStayWhenThePostFails)
{
    mPosts.go = false;
    // False tells the caller that the results are still in memory; after a post that goes out the
    // list is empty.
    EXPECT_FALSE(mDisjoin.KeepResults(77, mPosts));
    ASSERT_EQ(mDisjoin.Results().Entries().size(), 1u) << "kept for the next try";

    mPosts.go = true;
    ASSERT_TRUE(mDisjoin.KeepResults(77, mPosts));
    const sDisjointResultKeepRecord kept = *mPosts.Last<SQL_GAME_PROCESS_DISJOINT_RESULT_KEEP>();
    EXPECT_EQ(kept.characterIdx, 77);
    ASSERT_EQ(kept.count, 1u);
    EXPECT_EQ(kept.entries[0].itemId, 30002);
    EXPECT_EQ(kept.entries[0].count, 4);
    EXPECT_TRUE(mDisjoin.Results().Empty());
    EXPECT_EQ(mPending, 0u) << "nothing of the character waits for the answer";
}

TEST_F(PlayerDisjoinTakeTest, AResultPastThePossessionLimitWaitsWhole)
{
    // Three ore in the warehouse: four more would be seven, one above the limit.
    Hold(inventory::WAREHOUSE_FIRST, DISJOIN_ORE, 3);
    // The warehouse counts towards the limit of six. Two ore would still fit, but an entry is not
    // split, whether all results are asked for or this item alone.
    EXPECT_EQ(mDisjoin.Get(mRequester, DISJOINT_GET_ALL, mPosts), eDisjoinGetResult::NoRoom);
    EXPECT_EQ(mDisjoin.Get(mRequester, 30002, mPosts), eDisjoinGetResult::NoRoom);
    EXPECT_TRUE(mPosts.All<SQL_GAME_PROCESS_ITEM_GET_DISJOINT>().empty());
    ASSERT_EQ(mDisjoin.Results().Entries().size(), 1u);
    EXPECT_EQ(mDisjoin.Results().Entries()[0].count, 4);
    // Two held: the four reach the limit exactly.
    mInventory.AddCount(mInventory.Slot(inventory::WAREHOUSE_FIRST), -1);
    EXPECT_EQ(mDisjoin.Get(mRequester, DISJOINT_GET_ALL, mPosts), eDisjoinGetResult::Done);
    EXPECT_TRUE(mDisjoin.Results().Empty());
}
