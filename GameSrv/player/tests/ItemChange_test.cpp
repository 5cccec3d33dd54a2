/*
 * Tests opening a box item, which trades one unit for money and a random choice of other items.
 * Open rolls against the box's change row, works out the money, applies the outcome to bag and
 * purse at once and posts it. Changed takes the database's answer and either confirms the rows,
 * with indexes for the new ones, or puts bag and purse back. Chance replaces the random source by
 * a script whose order matters: the first 15-bit value decides the money, the following ones the
 * shuffle. The last test checks the money formula by itself.
 */
#include "GameSrv/player/ItemChange.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <set>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/tests/BagFixture.h"

namespace
{
// Defines count from 1, so the arrays in SetUp are read at define - 1. DEFINES repeats the last
// value as the number of defines and has to grow with the list.
enum Define : std::uint32_t
{
    BOX = 1,    // change row 1: money 100 to 200, two of potion, blade, charm and gem
    POTION = 2, // stacks of 10
    BLADE = 3,  // a weapon: keeps its level
    CHARM = 4,  // type 2: its level becomes 0
    GEM = 5,    // limited by a drop window
    PURSE = 6,  // change row 2: always 70, chances no roll above 500,000 reaches
    CRATE = 7,  // change row 3: 25 potions
    DEFINES = 7,
};

using Posts = cRecordingPort;

// Scripted draws: one value of the character's cursor, the 15-bit values in order, and the windows that hold back.
struct Chance final : cItemChangeChance
{
    // A fraction that the roll scales to a million: 0.3 becomes 300,000, which reaches a chance of
    // 500,000 but not one of 100,000.
    double million = 0.3;
    std::deque<std::uint32_t> rand15;
    std::set<std::uint32_t> heldBack;
    std::vector<std::uint32_t> given;

    double NextMillion() override { return million; }
    std::uint32_t Rand15() override
    {
        // An exhausted script goes on with 0, so a test that does not care about the draws still
        // gets the same outcome on each run.
        if (rand15.empty())
            return 0;
        const std::uint32_t value = rand15.front();
        rand15.pop_front();
        return value;
    }
    // Says no for the ids in heldBack and leaves the output argument unwritten.
    bool SelectDropItemKind(std::uint32_t itemId, std::uint32_t&) override { return !heldBack.contains(itemId); }
    void ItemGiven(std::uint32_t itemId) override { given.push_back(itemId); }
};

class ItemChangeTest : public BagFixture
{
protected:
    void SetUp() override
    {
        const std::int8_t types[] = {3, 3, 0, 2, 3, 3, 3};
        const std::int16_t stacks[] = {10, 10, 1, 1, 10, 10, 10};
        // Defines 1, 6 and 7 refer to change rows 1, 2 and 3. The 0 of the others means there is
        // nothing to open, which the "no change row" case relies on.
        const std::uint32_t changes[] = {1, 0, 0, 0, 0, 2, 3};
        DefineItems(DEFINES, [&](std::uint32_t define) {
            ItemDefineRow row{};
            row.mItemId = Id(static_cast<Define>(define));
            row.mType = types[define - 1];
            row.mStackLimit = stacks[define - 1];
            row.mChangeIdx = changes[define - 1];
            row.mValue175 = define == POTION ? 30 : 0; // possession limit
            return row;
        });
        ASSERT_TRUE(mItems.AllocItemChange(3));
        ItemChangeRow box{};
        box.mIdx = 1;
        box.mMoney1 = 100;
        box.mMoney2 = 200;
        // The number of items given out of the entries the roll reaches, here two.
        box.mRate = 2;
        Entries(box, {{POTION, 5, 0, 500'000}, {BLADE, 1, 3, 1'000'000}, {CHARM, 1, 3, 1'000'000},
                      {GEM, 1, 0, 1'000'000}, {POTION, 1, 0, 100'000}});
        ASSERT_TRUE(mItems.InsertItemChange(box));
        ItemChangeRow purse{};
        purse.mIdx = 2;
        // Equal bounds leave no range to draw from, so the purse gives 70 whatever value is drawn.
        purse.mMoney1 = purse.mMoney2 = 70;
        purse.mRate = 1;
        Entries(purse, {{POTION, 1, 0, 500'000}});
        ASSERT_TRUE(mItems.InsertItemChange(purse));
        ItemChangeRow crate{};
        crate.mIdx = 3;
        crate.mRate = 1;
        Entries(crate, {{POTION, 25, 0, 1'000'000}});
        ASSERT_TRUE(mItems.InsertItemChange(crate));
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        mRequester.characterIdx = 77;
    }

    struct Entry
    {
        Define define;
        std::int16_t count;
        std::int8_t level;
        std::int32_t chance;
    };
    // Appends to the row's parallel arrays at mItemCount, so the row has to come in zeroed for the
    // first entry to land at index 0. The caller keeps the list within the length of the arrays.
    static void Entries(ItemChangeRow& row, std::initializer_list<Entry> entries)
    {
        for (const Entry& e : entries)
        {
            row.mItemIds[row.mItemCount] = static_cast<std::int32_t>(Id(e.define));
            row.mCounts[row.mItemCount] = e.count;
            row.mEnhanced[row.mItemCount] = e.level;
            row.mChangeRates[row.mItemCount] = e.chance;
            ++row.mItemCount;
        }
    }
    static std::uint32_t Id(Define define) { return 9000 + define; }
    // The database's answer: every record stored with its whole count, new rows numbered from 500, a row at 0 gone.
    sInventoryChangeRecord Stored() const
    {
        // Needs a posted request that is still open: it reads the last post and, through the
        // ledger, the counts from before the change. It therefore has to run before Changed.
        sInventoryChangeRecord stored = *mPosts.Last<SQL_GAME_PROCESS_INVENTORY_CHANGE>();
        for (std::uint32_t i = 0; i < stored.count; ++i)
        {
            TB_INVENTORY& row = stored.items[i];
            // The post carries differences, so the earlier count is added back: a box stack of 2
            // sent as -1 is stored as 1. This must be read before idx is filled in below, because
            // an idx of 0 is what marks a new row.
            const std::int16_t before = row.idx == 0 ? 0 : mLedger.Before(row.slot)->count;
            if (row.idx == 0)
                row.idx = static_cast<std::int32_t>(500 + i);
            row.count = static_cast<std::int16_t>(before + row.count);
            // The purse's only unit gives 1 - 1 = 0 and so comes back marked as gone.
            row.useMark = row.count == 0 ? 1 : 0;
        }
        return stored;
    }

    cItemChange mChange{mInventory, mLedger, mPending, mPurse};
    Posts mPosts;
    Chance mChance;
};
} // namespace

TEST_F(ItemChangeTest, ASeededRollGivesMoneyAndAShuffledChoiceOfTheEntriesItReaches)
{
    Hold(33, BOX, 2);
    // r = 300,000 reaches the potion, blade, charm and gem but not the last potion; the gem's window holds it back.
    mChance.heldBack = {Id(GEM)};
    // Money 100 + 1 + 49 mod 100; the shuffle of three swaps 0<->2, 1<->0, 2<->2: blade, charm, potion.
    mChance.rand15 = {49, 2, 0, 5};
    ASSERT_EQ(mChange.Open(mRequester, 33, mChance, mPosts), eItemChangeResult::Done);
    EXPECT_EQ(mMoney, 150u) << "held at once";
    EXPECT_EQ(mPending, INVENTORY_PENDING_ITEM_CHANGE);
    // The box gives two items, so the shuffled list is cut after blade and charm; the potion was
    // reached but is not given.
    EXPECT_EQ(mChance.given, (std::vector<std::uint32_t>{Id(BLADE), Id(CHARM)}));
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_CHANGE>());
    const sInventoryChangeRecord sent = *mPosts.Last<SQL_GAME_PROCESS_INVENTORY_CHANGE>();
    EXPECT_EQ(sent.characterIdx, 77);
    EXPECT_EQ(sent.money, 150);
    ASSERT_EQ(sent.count, 3u);
    EXPECT_EQ(sent.items[0].idx, 133);
    EXPECT_EQ(sent.items[0].count, -1);
    const struct
    {
        std::int16_t slot;
        std::uint32_t itemId;
        std::int8_t level;
    } news[] = {{34, Id(BLADE), 3}, {35, Id(CHARM), 0}};
    for (std::size_t i = 0; i < 2; ++i)
    {
        const TB_INVENTORY& row = sent.items[i + 1];
        EXPECT_EQ(row.idx, 0);
        EXPECT_EQ(row.slot, news[i].slot);
        EXPECT_EQ(static_cast<std::uint32_t>(row.itemId), news[i].itemId);
        EXPECT_EQ(row.count, 1);
        EXPECT_EQ(row.value16, news[i].level) << "a weapon keeps its level, a type-2 item does not";
    }
    // Slot 33 still holds one box, so Pending comes from the unanswered request and not from an
    // empty slot.
    EXPECT_EQ(mChange.Open(mRequester, 33, mChance, mPosts), eItemChangeResult::Pending);

    const sInventoryChangeRecord stored = Stored();
    const ItemChangeAnswer answer = mChange.Changed(stored, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(answer.money, 150);
    // One flag for each record in posting order: the box was there before, the two items are new
    // rows.
    EXPECT_EQ(answer.added, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(mInventory.Slot(33)->count, 1);
    // Stored numbers a new row 500 plus its place in the record. The box has place 0, so the items
    // get 501 and 502.
    EXPECT_EQ(mInventory.Slot(34)->idx, 501);
    EXPECT_EQ(mInventory.Slot(35)->idx, 502);
    EXPECT_EQ(mPending, 0u);
    EXPECT_EQ(mMoney, 150u);
    EXPECT_FALSE(mChange.Changed(stored, 0).applied) << "a late answer is dropped";
}

TEST_F(ItemChangeTest, ARollAboveEveryChanceUsesTheBoxAndGivesOnlyItsFixedMoney)
{
    Hold(33, PURSE, 1);
    // A stack with room for more potions, which shows that none was given: it still holds 3 at the
    // end.
    Hold(34, POTION, 3);
    // 900,000 lies above the purse's single chance of 500,000, so no entry is chosen and the post
    // holds only the box's own row.
    mChance.million = 0.9;
    ASSERT_EQ(mChange.Open(mRequester, 33, mChance, mPosts), eItemChangeResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_CHANGE>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_CHANGE>()->money, 70)
        << "highest equal to lowest gives the lowest";
    ASSERT_EQ(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_CHANGE>()->count, 1u);
    EXPECT_FALSE(mInventory.IsUsed(33)) << "the last unit leaves at once";
    const ItemChangeAnswer answer = mChange.Changed(Stored(), 0);
    ASSERT_TRUE(answer.applied && !answer.fault);
    ASSERT_EQ(answer.records.size(), 1u);
    EXPECT_EQ(answer.records[0].useMark, 1);
    EXPECT_FALSE(mInventory.IsUsed(33));
    EXPECT_EQ(mInventory.Slot(34)->count, 3);
    EXPECT_EQ(mMoney, 70u);
}

TEST_F(ItemChangeTest, RefusalsChangeNothing)
{
    const struct
    {
        const char* what;
        Define box;
        std::uint16_t slot;
        eItemChangeResult result;
        // The fields from here on have defaults, so a case lists values only as far as the last
        // one it needs to change.
        std::uint32_t money = 0;
        bool dead = false;
        std::int8_t seal = 0;
        // 23 blades take slots 34 to 56 and leave one free. 22 leave two, which hold 20 of the
        // crate's 25 potions. Blades do not stack with anything given, so they offer no other
        // place.
        std::int16_t fill = 0; // bag slots 34 on holding a blade
        bool post = true;
        std::uint32_t pending = 0;
        bool overweight = false;
        // The warehouse counts towards the limit: 6 held there and 25 from the crate make 31, one
        // more than allowed.
        std::int16_t potionsHeld = 0; // in the warehouse; thirty at most
    } cases[] = {
        {"another request pending", BOX, 33, eItemChangeResult::Pending, 0, false, 0, 0, true, 1},
        {"dead", BOX, 33, eItemChangeResult::Refused, 0, true},
        {"not a bag slot", BOX, 20, eItemChangeResult::Refused},
        {"an empty slot", BOX, 40, eItemChangeResult::Refused},
        {"sealed", BOX, 33, eItemChangeResult::Sealed, 0, false, 1},
        {"no change row", POTION, 33, eItemChangeResult::Refused},
        {"the purse cannot take it", BOX, 33, eItemChangeResult::PurseFull, MONEY_CAP - 100},
        {"one empty slot for two items", BOX, 33, eItemChangeResult::NoRoom, 0, false, 0, 23},
        // 25 potions need three slots: the units that would find no place are refused rather than lost.
        {"units without a place", CRATE, 33, eItemChangeResult::NoRoom, 0, false, 0, 22},
        {"post failed", BOX, 33, eItemChangeResult::Refused, 0, false, 0, 0, false},
        {"overweight", BOX, 33, eItemChangeResult::Refused, 0, false, 0, 0, true, 0, true},
        {"25 potions to 6 held", CRATE, 33, eItemChangeResult::OverLimit, 0, false, 0, 0, true, 0, false, 6},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so that blades or warehouse potions of one case do not take up
        // room or limit in the next.
        mRecords = {};
        mInventory.Reset();
        // Two units, so that opening one does not free slot 33 for the items; the cases about room
        // depend on this.
        Hold(33, c.box, 2).value41 = c.seal;
        for (std::uint16_t slot = 34; slot < 34 + c.fill; ++slot)
            Hold(slot, BLADE);
        if (c.potionsHeld > 0)
            Hold(inventory::WAREHOUSE_FIRST, POTION, c.potionsHeld);
        mRequester.overweight = c.overweight;
        mMoney = c.money;
        mPending = c.pending;
        mRequester.dead = c.dead;
        mPosts = Posts{};
        mPosts.go = c.post;
        mChance = Chance{};
        // The first draw sets the money: 100 + 1 + 99 = 200, the most this box gives. A purse at
        // MONEY_CAP - 100 has room for only half of it.
        mChance.rand15 = {99};
        // Taken after the case is set up, so the comparison sees only what Open does.
        const auto before = mRecords;
        EXPECT_EQ(mChange.Open(mRequester, c.slot, mChance, mPosts), c.result) << c.what;
        EXPECT_TRUE(Same(before)) << c.what;
        EXPECT_EQ(mMoney, c.money) << c.what;
        EXPECT_EQ(mPending, c.pending) << c.what;
        // This covers the failed post too, so an item may be reported as given only once the post
        // has gone out.
        EXPECT_TRUE(mChance.given.empty()) << c.what;
    }
}

TEST_F(ItemChangeTest, AFailedOrMismatchingAnswerPutsBagAndPurseBack)
{
    // The first round fails by its request result, the second reports success with a row that
    // differs from what memory expects. Both have to end in the same restored state.
    for (const bool failed : {true, false})
    {
        mRecords = {};
        mInventory.Reset();
        mMoney = 0;
        Hold(33, BOX, 2);
        mChance = Chance{};
        ASSERT_EQ(mChange.Open(mRequester, 33, mChance, mPosts), eItemChangeResult::Done);
        sInventoryChangeRecord answer = Stored();
        // No entry of the box gives 9 units, so this count cannot match the first new row,
        // whichever item was drawn.
        if (!failed)
            answer.items[1].count = 9;
        const ItemChangeAnswer outcome = mChange.Changed(answer, failed ? 5u : 0u);
        ASSERT_TRUE(outcome.applied);
        ASSERT_TRUE(outcome.fault);
        EXPECT_EQ(outcome.fault->kind, failed ? ResultFault::Kind::RequestError : ResultFault::Kind::Inventory);
        EXPECT_EQ(mInventory.Slot(33)->count, 2);
        EXPECT_FALSE(mInventory.IsUsed(34));
        // Open had already added 101, which is 100 + 1 + 0 from the empty script, and the fault
        // takes it out again.
        EXPECT_EQ(mMoney, 0u);
        EXPECT_EQ(mPending, 0u);
    }
}

// With the highest above the lowest, the result is lowest + 1 + g mod (highest - lowest). The
// lowest itself is thus not reached: g 0 gives 101 and g 99 gives 200. 32,767 mod 100 is 67, hence
// 168. Equal or reversed bounds give the lowest.
TEST(ItemChangeMoney, TheGapOrTheLowest)
{
    const struct
    {
        std::int32_t lowest, highest;
        std::uint32_t g;
        std::int64_t money;
    } cases[] = {{100, 200, 0, 101}, {100, 200, 99, 200}, {100, 200, 32'767, 168}, {50, 50, 7, 50}, {80, 20, 7, 80}};
    for (const auto& c : cases)
    {
        ItemChangeRow row{};
        row.mMoney1 = c.lowest;
        row.mMoney2 = c.highest;
        EXPECT_EQ(ItemChangeMoney(row, c.g), c.money) << c.lowest << ".." << c.highest << " g " << c.g;
    }
}
