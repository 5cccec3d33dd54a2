/*
 * Drives the item timers through a clock passed in as a number: each test loads cool times or
 * bills at NOW, then calls again with a later time, so nothing waits. Cool times are shared by a
 * group of item defines, while a bill limits how long one item may be held. Bills are loaded, then
 * started, then walked by RunBills, which charges playing time and ends bills that have run out.
 * The requests this makes land in a recording port, where tests read them back by SQL code. The
 * pending flags link the walks: while a bill's removal awaits its answer, the next one is held
 * back.
 */
#include "GameSrv/player/ItemTimers.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "GameSrv/services/pools/CooltimePool.h"
#include "GameSrv/services/pools/ItemBillPool.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/PlayerInventory.h"

namespace
{
constexpr std::time_t NOW = 1'700'000'000;
constexpr std::int32_t CHARACTER = 42;

using Posts = cRecordingPort;

class ItemTimersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Define 1 cools 30 s and shares its group (1) with define 2, whose own cool time is 60 s.
        ASSERT_TRUE(mItems.AllocItemDefine(2));
        for (std::uint32_t i = 1; i <= 2; ++i)
        {
            ItemDefineRow row{};
            row.mIdx = i;
            row.mItemId = 8000 + i;
            row.mAbilityIdx = 1;
            row.mStackLimit = 10;
            ASSERT_TRUE(mItems.InsertItemDefine(row));
        }
        ASSERT_TRUE(mItems.AllocItemAbility(1));
        ItemAbilityRow ability{};
        ability.mIdx = 1;
        ability.mValue22 = 30'000;
        ability.mCooltimeIdx = 1;
        ASSERT_TRUE(mItems.InsertItemAbility(ability));
        ASSERT_TRUE(mItems.AllocItemCooltime(1));
        // Both entries belong to group 1 and name a define with its own cool time in milliseconds.
        // The unequal times let a test tell whether a use applies the used item's 30 s or the
        // member's own 60 s.
        const ItemCooltimeEntry group[] = {{0, 1, 30'000, 0}, {0, 2, 60'000, 0}};
        ASSERT_TRUE(mItems.InsertItemCooltime(1, group));
        mProgress.backEnd = inventory::BAG_END_FIRST;
    }
    // Runs before the fixture's members are destroyed, so the timers are emptied while the pools
    // and the item tables still exist.
    void TearDown() override { mTimers.Reset(); }

    // Scans the list of running cool times for the define. The division drops part seconds, so 999
    // ms reads as 0, the same as a define that is not cooling at all.
    std::int64_t SecondsLeft(std::uint32_t key, std::time_t now) const
    {
        for (const ItemCoolTimeEntry& entry : mTimers.CoolTimesLeft(now))
            if (entry.itemIndex == key)
                return entry.remainingMs / 1000;
        return 0;
    }

    // Members are built in this order and destroyed in reverse. The records and the progress must
    // stay above the inventory, which is constructed from them.
    cMemoryPool mAllocator;
    cCooltimePool mCoolPool;
    cItemBillPool mBillPool;
    cItemManager mItems;
    PlayerProgress mProgress{};
    std::array<TB_INVENTORY, inventory::SLOTS> mRecords{};
    cPlayerInventory mInventory{mRecords, mProgress};
    std::uint32_t mPending = 0;
    cItemTimers mTimers;
    Posts mPosts;
};

TEST_F(ItemTimersTest, AGroupMemberCoolingLongerKeepsItsTime)
{
    // Define 2 still has 40 s left; a use of define 1 (30 s) leaves it so and starts define 1.
    mTimers.LoadCoolTime({2, 1, 60'000, 40'000}, NOW);
    TB_INVENTORY used{};
    used.itemIdx = 1;
    mTimers.Use(used, NOW);
    // A use may lengthen a group member's wait but not shorten it: 40 s left is more than the 30 s
    // of the used item, so it stands.
    EXPECT_EQ(SecondsLeft(2, NOW), 40);
    EXPECT_EQ(SecondsLeft(1, NOW), 30);
    EXPECT_TRUE(mTimers.IsCoolTime(1, NOW + 29));
    // 20 s later it has 20 s left: restarted at the smaller cool time.
    mTimers.Use(used, NOW + 20);
    // 40 - 20 = 20 s were left, less than the used item's 30 s, so define 2 starts again. It gets
    // 30 s, the smaller of 30 and its own 60.
    EXPECT_EQ(SecondsLeft(2, NOW + 20), 30);
    // The end is exclusive: started at NOW + 20 for 30 s, define 1 is ready at NOW + 50 exactly.
    EXPECT_FALSE(mTimers.IsCoolTime(1, NOW + 50));
}

TEST_F(ItemTimersTest, LogoutSavesCoolTimesAboveFifteenSecondsInMilliseconds)
{
    // Exactly 15,000 ms left is on the limit and is not saved; 16,000 ms is above it. The return
    // value counts the saved ones, here 1.
    mTimers.LoadCoolTime({1, 1, 30'000, 15'000}, NOW);
    mTimers.LoadCoolTime({2, 1, 60'000, 16'000}, NOW);
    EXPECT_EQ(mTimers.SaveCoolTimes(CHARACTER, NOW, mPosts), 1u);
    ASSERT_EQ(mPosts.All<SQL_GAME_PROCESS_INVENTORY_COOLTIME_INSERT>().size(), 1u);
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_INVENTORY_COOLTIME_INSERT>()[0].characterIdx, CHARACTER);
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_INVENTORY_COOLTIME_INSERT>()[0].itemIndex, 2u);
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_INVENTORY_COOLTIME_INSERT>()[0].remainingMs, 16'000u);
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_INVENTORY_COOLTIME_INSERT>()[0].durationMs, 60'000u);
    // Saving empties the timers, including the cool time that was too short to be stored.
    EXPECT_EQ(mTimers.CoolTimeCount(), 0u);
}

TEST_F(ItemTimersTest, APlayingTimeBillIsChargedEveryTenMinutesAndEnds)
{
    TB_INVENTORY* item = nullptr;
    std::int32_t placed = 0;
    item = mInventory.Put(*mItems.GetItemDefine(1), 33, 1, placed);
    ASSERT_NE(item, nullptr);
    // The bill below names its item by this index, so the record needs it before the walk that
    // ends the bill looks for the item.
    item->idx = 501;
    mTimers.LoadBill({9, 2, 0, 1'000, 501, 0}, NOW);
    const auto shown = mTimers.StartBills(NOW);
    ASSERT_EQ(shown.size(), 1u);
    // The expiry handed out for display is an absolute time: the start plus the 1,000 s remaining.
    EXPECT_EQ(shown[0].expiry, NOW + 1'000);

    // 599 s is one second short of the ten minutes between charges, so the walk posts nothing.
    mTimers.RunBills(CHARACTER, NOW + 599, mInventory, mPending, mPosts, mPosts);
    EXPECT_TRUE(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>().empty());
    mTimers.RunBills(CHARACTER, NOW + 900, mInventory, mPending, mPosts, mPosts);
    ASSERT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>().size(), 1u);
    // The charge takes the whole time since the last one, 900 s, not a round 600: 1,000 - 900
    // leaves 100.
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>()[0].elapsedSeconds, 900);
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>()[0].remainingBefore, 1'000);
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>()[0].remainingAfter, 100);

    // 100 s left, run 700 s more: charged 700 with nothing left, then it ends and its item goes.
    mTimers.RunBills(CHARACTER, NOW + 1'600, mInventory, mPending, mPosts, mPosts);
    ASSERT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>().size(), 2u);
    // Time counts from the previous charge: 1,600 - 900 = 700. The full 700 is reported although
    // 100 was left, and the remainder stops at 0 instead of going negative.
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>()[1].elapsedSeconds, 700);
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>()[1].remainingBefore, 100);
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>()[1].remainingAfter, 0);
    ASSERT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_REMOVE>().size(), 1u);
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_REMOVE>()[0].billIdx, 9);
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_REMOVE>()[0].item.idx, 501);
    // The slot is free as soon as the removal is posted, while the pending flag stays set for the
    // answer.
    EXPECT_FALSE(mInventory.IsUsed(33));
    EXPECT_EQ(mPending, INVENTORY_PENDING_BILL_REMOVE);
    EXPECT_EQ(mTimers.BillCount(), 0u);
}

TEST_F(ItemTimersTest, ADestroyedItemsBillEndsOnTheNextWalkOneEndAtATime)
{
    // These bills are of the other kind, with a day's length and no playing time. No item is put
    // in the bag, so neither 601 nor 602 can be found there.
    mTimers.LoadBill({1, 1, 86'400, 0, 601, 0}, NOW);
    mTimers.LoadBill({2, 1, 86'400, 0, 602, 0}, NOW);
    mTimers.StartBills(NOW);
    mTimers.ItemRemoved(601);
    mTimers.ItemRemoved(602);
    // One second into a day, neither bill has expired; the walk ends the first because its item
    // was reported removed.
    mTimers.RunBills(CHARACTER, NOW + 1, mInventory, mPending, mPosts, mPosts);
    ASSERT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_REMOVE>().size(), 1u);
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_REMOVE>()[0].item.idx, 0) << "the item is no longer held";
    EXPECT_TRUE(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>().empty()) << "a calendar bill is not charged";
    // The second waits for the first one's answer.
    mTimers.RunBills(CHARACTER, NOW + 2, mInventory, mPending, mPosts, mPosts);
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_REMOVE>().size(), 1u);
    // Clearing the flag by hand stands for the database's answer, after which the next walk may
    // end the second bill.
    mPending = 0;
    mTimers.RunBills(CHARACTER, NOW + 3, mInventory, mPending, mPosts, mPosts);
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_REMOVE>().size(), 2u);
}

TEST_F(ItemTimersTest, LeavingChargesPlayingTimeAndLogoutNeverGoesBelowZero)
{
    mTimers.LoadBill({3, 2, 0, 50, 701, 0}, NOW);
    mTimers.StartBills(NOW);
    mTimers.LeaveWorld(CHARACTER, NOW + 20, mPosts);
    EXPECT_FALSE(mTimers.IsRunning());
    ASSERT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>().size(), 1u);
    // Leaving the world charges at once, without waiting for ten minutes: 50 - 20 = 30.
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>()[0].remainingAfter, 30);
    mTimers.Release(CHARACTER, NOW + 100, mPosts);
    ASSERT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>().size(), 2u);
    // The charge on leaving moved the starting point to NOW + 20, so 80 s are counted here and not
    // 100. With 30 left, the result is held at 0.
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>()[1].elapsedSeconds, 80);
    EXPECT_EQ(mPosts.All<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>()[1].remainingAfter, 0);
    EXPECT_EQ(mTimers.BillCount(), 0u);
}
} // namespace
