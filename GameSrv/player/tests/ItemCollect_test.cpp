/*
 * Tests the collection album: Collect puts one unit of a bag item on a collection position, and
 * Exchange trades one unit of each card of a page for that page's reward. Both change memory at
 * once, post the outcome and hold back further requests until the answer. Collected and Exchanged
 * take that answer, which confirms the rows and brings the indexes of new ones; a placement whose
 * request failed is undone. The posts carry whole counts, so the tests can turn a posted record
 * into an answer by filling in indexes and use marks.
 */
#include "GameSrv/player/ItemCollect.h"

#include <gtest/gtest.h>

#include <optional>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/tests/BagFixture.h"

namespace
{
enum Define : std::uint32_t
{
    PAGE0_ITEM = 1, // a collection item of page 0, stacks of 10
    PAGE3_ITEM = 2, // sub-type 3: its positions lie past the album
    CARD = 3,       // stacks of 10
    REWARD0 = 4,    // page 0's reward, stacks of 10
    REWARD1 = 5,    // page 1's reward, no stack
    DEFINES = 5,    // page 2 has no reward define
};

using Posts = cRecordingPort;

class ItemCollectTest : public BagFixture
{
protected:
    void SetUp() override
    {
        const std::int8_t types[] = {7, 7, 3, 3, 3};
        // For the type 7 items the sub-type is the page they belong to. Page 3 does not exist in
        // the album, so the second item has no position to go to.
        const std::int8_t subTypes[] = {0, 3, 0, 0, 0};
        const std::int16_t stacks[] = {10, 10, 10, 10, 1};
        // A page's reward has the id REWARD_FIRST plus the page number. REWARD_FIRST + 2 is left
        // undefined, which makes page 2 a page that can be full and still give nothing.
        const std::uint32_t ids[] = {9001, 9002, 9003, album::REWARD_FIRST, album::REWARD_FIRST + 1};
        DefineItems(DEFINES, [&](std::uint32_t define) {
            ItemDefineRow row{};
            row.mItemId = ids[define - 1];
            row.mType = types[define - 1];
            row.mSubType = subTypes[define - 1];
            row.mStackLimit = stacks[define - 1];
            row.mValue175 = define == REWARD0 ? 5 : 0; // possession limit
            return row;
        });
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        mRequester.characterIdx = 77;
    }

    // Every card position of the page holds two cards, but the first, which holds one.
    void FillPage(std::uint32_t page)
    {
        // An exchange uses up the single card on the first position and leaves one on each of the
        // others, so one page shows both outcomes.
        for (std::uint16_t i = 0; i < ALBUM_PAGE_CARDS; ++i)
            Hold(static_cast<std::uint16_t>(album::FirstCard(page) + i), CARD, i == 0 ? 1 : 2);
    }

    cItemCollect mCollect{mInventory, mLedger, mPending};
    Posts mPosts;
};
} // namespace

TEST_F(ItemCollectTest, OneUnitOfAStackReplacesTheItemOnItsCollectionPosition)
{
    // With three units the stack is split: two stay in row 133 and one becomes a new row in the
    // album.
    Hold(33, PAGE0_ITEM, 3);
    // Page 0's collection positions are 280 to 284.
    Hold(282, PAGE0_ITEM);
    ASSERT_EQ(mCollect.Collect(mRequester, 33, 282, mPosts), eItemCollectResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_ITEM_COLLECT>());
    sItemCollectRecord stored = *mPosts.Last<SQL_GAME_PROCESS_ITEM_COLLECT>();
    EXPECT_EQ(stored.characterIdx, 77);
    // The item already on position 282 is named by its row, 382. When the position is empty this
    // idx is 0, as the next test shows.
    EXPECT_EQ(stored.replaced.idx, 382);
    EXPECT_EQ(stored.bag.idx, 133);
    EXPECT_EQ(stored.bag.count, 2);
    // A new row is posted with idx 0, while memory marks it NOT_STORED_YET until the answer brings
    // the real index.
    EXPECT_EQ(stored.album.idx, 0);
    EXPECT_EQ(stored.album.slot, 282);
    EXPECT_EQ(stored.album.count, 1);
    EXPECT_EQ(mInventory.Slot(33)->count, 2) << "memory holds the outcome at once";
    EXPECT_EQ(mInventory.Slot(282)->idx, inventory::NOT_STORED_YET);
    // Position 283 is free and on the right page, so it is the unanswered request that stops this
    // one.
    EXPECT_EQ(mCollect.Collect(mRequester, 33, 283, mPosts), eItemCollectResult::Pending);

    // Plays the database, which numbers the new row and marks the replaced one as gone.
    stored.album.idx = 900;
    stored.replaced.useMark = 1;
    const ItemCollectAnswer answer = mCollect.Collected(stored, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    ASSERT_TRUE(answer.replaced);
    EXPECT_EQ(answer.replaced->idx, 382);
    // The flags stand for the bag row and the album row, in that order; only the album row is new.
    EXPECT_EQ(answer.added, (std::vector<bool>{false, true}));
    EXPECT_EQ(mInventory.Slot(282)->idx, 900);
    EXPECT_EQ(mInventory.Slot(33)->count, 2);
    EXPECT_EQ(mPending, 0u);
    EXPECT_FALSE(mCollect.Collected(stored, 0).applied) << "a late answer is dropped";
}

TEST_F(ItemCollectTest, ALastUnitMovesItsRowAndAFailedAnswerPutsItBack)
{
    // A single unit is not split. Row 140 itself moves to the album, so the bag side is posted
    // with count 0 and no new row is created.
    Hold(40, PAGE0_ITEM);
    ASSERT_EQ(mCollect.Collect(mRequester, 40, 280, mPosts), eItemCollectResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_ITEM_COLLECT>());
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_COLLECT>()->bag.count, 0);
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_COLLECT>()->album.idx, 140) << "the same row moves";
    EXPECT_EQ(mPosts.Last<SQL_GAME_PROCESS_ITEM_COLLECT>()->replaced.idx, 0);
    EXPECT_FALSE(mInventory.IsUsed(40));
    const ItemCollectAnswer failed = mCollect.Collected(*mPosts.Last<SQL_GAME_PROCESS_ITEM_COLLECT>(), 7);
    ASSERT_TRUE(failed.fault);
    EXPECT_EQ(failed.fault->kind, ResultFault::Kind::RequestError);
    EXPECT_EQ(mInventory.Slot(40)->idx, 140);
    EXPECT_FALSE(mInventory.IsUsed(280));

    // The same request again: it can succeed only if the failure gave slot 40 its item back,
    // emptied position 280 and cleared the pending mark.
    ASSERT_EQ(mCollect.Collect(mRequester, 40, 280, mPosts), eItemCollectResult::Done);
    const ItemCollectAnswer moved = mCollect.Collected(*mPosts.Last<SQL_GAME_PROCESS_ITEM_COLLECT>(), 0);
    ASSERT_TRUE(moved.applied && !moved.fault);
    // A move creates no row, so neither flag is set although the album position was empty before.
    EXPECT_EQ(moved.added, (std::vector<bool>{false, false}));
    EXPECT_EQ(mInventory.Slot(280)->idx, 140);
    EXPECT_FALSE(mInventory.IsUsed(40));
}

TEST_F(ItemCollectTest, RefusedPlacementsChangeNothing)
{
    Hold(33, PAGE0_ITEM, 2);
    Hold(34, PAGE3_ITEM);
    Hold(35, CARD);
    // The same item as in slot 33 apart from value41, so that this value alone explains the Sealed
    // answer.
    Hold(36, PAGE0_ITEM).value41 = 2;
    const struct
    {
        const char* what;
        // Page 0 has its cards on 258 to 279 and its collection positions on 280 to 284, so 279 is
        // one too low. Page 1's 22 cards start at 285, which makes 307 its first collection
        // position.
        std::uint16_t bag, albumSlot;
        eItemCollectResult result;
        std::uint32_t pending = 0;
        bool dead = false;
        // The two values used below, 5 and 2, both lead to Busy, unlike a dead character, who gets
        // Refused.
        std::uint8_t stopState = 0;
    } cases[] = {
        {"another request pending", 33, 280, eItemCollectResult::Pending, 1},
        {"dead", 33, 280, eItemCollectResult::Refused, 0, true},
        {"pushed", 33, 280, eItemCollectResult::Busy, 0, false, 5},
        {"busy", 33, 280, eItemCollectResult::Busy, 0, false, 2},
        {"not a bag slot", 20, 280, eItemCollectResult::Refused},
        {"past the album", 33, 358, eItemCollectResult::Refused},
        {"a card position", 33, 279, eItemCollectResult::Refused},
        {"another page's position", 33, 307, eItemCollectResult::Refused},
        {"an empty bag slot", 37, 280, eItemCollectResult::Refused},
        {"not a collection item", 35, 280, eItemCollectResult::Refused},
        {"sub-type 3", 34, 280, eItemCollectResult::Refused},
        {"sealed", 36, 280, eItemCollectResult::Sealed},
    };
    for (const auto& c : cases)
    {
        mPending = c.pending;
        mRequester.dead = c.dead;
        mRequester.stopState = c.stopState;
        // A fresh port for each case, so that Last cannot return a post from an earlier one.
        mPosts = Posts{};
        // The bag is filled once for all cases. Taking the snapshot again in each round ties a
        // change to the case that caused it.
        const auto before = mRecords;
        EXPECT_EQ(mCollect.Collect(mRequester, c.bag, c.albumSlot, mPosts), c.result) << c.what;
        EXPECT_TRUE(Same(before)) << c.what;
        EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_ITEM_COLLECT>()) << c.what;
        EXPECT_EQ(mPending, c.pending) << c.what;
    }
}

TEST_F(ItemCollectTest, AFullPageGivesItsRewardForOneUnitOfEachCard)
{
    FillPage(0);
    // Four held with a limit of five: the reward makes 4 + 1 = 5, which is just allowed.
    Hold(33, REWARD0, 4);
    ASSERT_EQ(mCollect.Exchange(mRequester, 0, mPosts), eCollectChangeResult::Done);
    ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_ITEM_COLLECT_CHANGE>());
    sItemCollectChangeRecord stored = *mPosts.Last<SQL_GAME_PROCESS_ITEM_COLLECT_CHANGE>();
    EXPECT_EQ(stored.firstCard, 258);
    EXPECT_EQ(stored.lastCard, 279);
    EXPECT_EQ(stored.reward.idx, 133) << "the reward's stack grows";
    EXPECT_EQ(stored.reward.count, 5);
    // 258 to 279 are 22 positions, so cards[0] is slot 258 and cards[21] is slot 279. Their counts
    // are those after the exchange: 1 - 1 = 0 and 2 - 1 = 1.
    ASSERT_EQ(stored.count, ALBUM_PAGE_CARDS);
    EXPECT_EQ(stored.cards[0].count, 0);
    EXPECT_EQ(stored.cards[21].count, 1);
    EXPECT_FALSE(mInventory.IsUsed(258)) << "the last card leaves at once";

    // The used-up card comes back marked as gone; the other 21 rows are answered as they were
    // posted.
    stored.cards[0].useMark = 1;
    const ItemCollectAnswer answer = mCollect.Exchanged(stored, 0);
    ASSERT_TRUE(answer.applied && !answer.fault);
    // The reward's record comes first and the 22 cards follow, so added[0] speaks of the reward.
    ASSERT_EQ(answer.records.size(), ALBUM_PAGE_CARDS + 1);
    EXPECT_FALSE(answer.added[0]);
    EXPECT_EQ(mInventory.Slot(33)->count, 5);
    EXPECT_FALSE(mInventory.IsUsed(258));
    EXPECT_EQ(mInventory.Slot(279)->count, 1);
    EXPECT_EQ(mPending, 0u);

    // Page 1's reward does not stack: a new row, its idx answered.
    FillPage(1);
    ASSERT_EQ(mCollect.Exchange(mRequester, 1, mPosts), eCollectChangeResult::Done);
    stored = *mPosts.Last<SQL_GAME_PROCESS_ITEM_COLLECT_CHANGE>();
    EXPECT_EQ(stored.reward.idx, 0);
    // Slot 33 is taken by page 0's reward, so the new row goes to the next bag slot.
    EXPECT_EQ(stored.reward.slot, 34);
    stored.reward.idx = 950;
    stored.cards[0].useMark = 1;
    const ItemCollectAnswer added = mCollect.Exchanged(stored, 0);
    ASSERT_TRUE(added.applied && !added.fault);
    EXPECT_TRUE(added.added[0]);
    EXPECT_EQ(mInventory.Slot(34)->idx, 950);
}

TEST_F(ItemCollectTest, RefusedExchangesChangeNothing)
{
    // Pages 0 and 2 are full, so their cases get past the check for missing cards and fail for the
    // reason they name.
    FillPage(0);
    FillPage(2);
    // Page 1 gets 21 of its 22 cards, on 285 to 305; 306 stays empty.
    for (std::uint16_t slot = 285; slot < 285 + ALBUM_PAGE_CARDS - 1; ++slot)
        Hold(slot, CARD);
    const struct
    {
        const char* what;
        std::int8_t page;
        eCollectChangeResult result;
        std::uint32_t pending = 0;
        bool fullBag = false;
        bool overweight = false;
        // Units in the warehouse count: five held and one offered would make 6, above the limit of
        // 5.
        std::int16_t rewardsHeld = 0; // of page 0, in the warehouse; five at most
    } cases[] = {
        {"another request pending", 0, eCollectChangeResult::Pending, 1},
        {"page 3", 3, eCollectChangeResult::BadPage},
        {"page -1", -1, eCollectChangeResult::BadPage},
        {"one card missing", 1, eCollectChangeResult::PageNotFull},
        {"no reward define", 2, eCollectChangeResult::Refused},
        {"no room for the reward", 0, eCollectChangeResult::NoRoom, 0, true},
        {"overweight", 0, eCollectChangeResult::Refused, 0, false, true},
        {"the reward at its possession limit", 0, eCollectChangeResult::OverLimit, 0, false, false, 5},
    };
    for (const auto& c : cases)
    {
        // BAG_END_FIRST is itself a bag slot, hence the <=. Emptying the bag first keeps the cards
        // of the full-bag case out of the cases after it.
        for (std::uint16_t slot = inventory::BAG_FIRST; slot <= inventory::BAG_END_FIRST; ++slot)
            mInventory.RemoveBySlot(slot);
        // Filled with cards and not with rewards, because a reward stack with room could take the
        // unit without needing a free slot.
        if (c.fullBag)
            for (std::uint16_t slot = inventory::BAG_FIRST; slot <= inventory::BAG_END_FIRST; ++slot)
                Hold(slot, CARD);
        mInventory.RemoveBySlot(inventory::WAREHOUSE_FIRST);
        if (c.rewardsHeld > 0)
            Hold(inventory::WAREHOUSE_FIRST, REWARD0, c.rewardsHeld);
        mRequester.overweight = c.overweight;
        mPending = c.pending;
        mPosts = Posts{};
        // Taken once the bag and warehouse are arranged, so that only changes made by Exchange can
        // show.
        const auto before = mRecords;
        EXPECT_EQ(mCollect.Exchange(mRequester, c.page, mPosts), c.result) << c.what;
        EXPECT_TRUE(Same(before)) << c.what;
        EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_ITEM_COLLECT_CHANGE>()) << c.what;
        EXPECT_EQ(mPending, c.pending) << c.what;
    }
}
