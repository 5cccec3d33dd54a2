// The item-and-money ledger with a fake post: a change is written and marked, a post that does not go or a failed
// answer puts memory back, the answer writes what was stored, and pending slots or purse refuse another change.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "GameSrv/data/ItemLedger.h"

namespace
{
TB_INVENTORY Item(std::int32_t idx, std::int16_t count)
{
    TB_INVENTORY item{};
    item.idx = idx;
    item.count = count;
    return item;
}

class ItemLedgerTest : public ::testing::Test
{
protected:
    ItemLedgerTest()
    {
        mSlots[1] = Item(11, 5);
        mSlots[2] = Item(12, 1);
    }
    // The fake post: counts its calls and answers as set.
    cItemLedger::Post Poster()
    {
        return [this] {
            ++mPosts;
            return mPostGoes;
        };
    }

    std::array<TB_INVENTORY, 4> mSlots{};
    std::uint32_t mPurse = 1000;
    cItemLedger mLedger{mSlots, mPurse};
    int mPosts = 0;
    bool mPostGoes = true;
};
} // namespace

TEST_F(ItemLedgerTest, AChangeIsWrittenAndMarkedThenTheAnswerWritesWhatWasStored)
{
    const cItemLedger::SlotContent use[] = {{1, Item(11, 4)}};
    ASSERT_TRUE(mLedger.Change(use, 900, Poster()));
    EXPECT_EQ(mPosts, 1);
    EXPECT_EQ(mSlots[1].count, 4);
    EXPECT_EQ(mPurse, 900u);
    EXPECT_TRUE(mLedger.IsPending(1));
    EXPECT_TRUE(mLedger.IsPursePending());

    // The database stored another count than expected: its answer wins.
    const cItemLedger::SlotContent stored[] = {{1, Item(11, 3)}};
    mLedger.Apply(stored, 850);
    EXPECT_EQ(mSlots[1].count, 3);
    EXPECT_EQ(mPurse, 850u);
    EXPECT_FALSE(mLedger.IsPending(1));
    EXPECT_FALSE(mLedger.IsPursePending());
}

TEST_F(ItemLedgerTest, APostThatDoesNotGoOrAFailedAnswerPutsMemoryBack)
{
    const cItemLedger::SlotContent change[] = {{1, Item(11, 4)}, {2, TB_INVENTORY{}}};
    const std::uint16_t slots[] = {1, 2};
    for (const bool postGoes : {false, true})
    {
        mPostGoes = postGoes;
        EXPECT_EQ(mLedger.Change(change, 0, Poster()), postGoes);
        if (postGoes)
            mLedger.Restore(slots, true);
        EXPECT_EQ(mSlots[1].count, 5) << postGoes;
        EXPECT_EQ(mSlots[2].idx, 12) << postGoes;
        EXPECT_EQ(mPurse, 1000u) << postGoes;
        EXPECT_FALSE(mLedger.IsPending(1) || mLedger.IsPending(2) || mLedger.IsPursePending()) << postGoes;
    }
}

TEST_F(ItemLedgerTest, PendingSlotsOrPurseAndBadSlotsRefuseAChangeWithoutPosting)
{
    const cItemLedger::SlotContent first[] = {{1, Item(11, 4)}};
    ASSERT_TRUE(mLedger.Change(first, 900, Poster()));
    const struct
    {
        std::vector<cItemLedger::SlotContent> slots;
        std::optional<std::uint32_t> purse;
    } refused[] = {
        {{{1, Item(11, 2)}}, std::nullopt},                   // the slot is pending
        {{{2, Item(12, 0)}}, 800},                            // the purse is pending
        {{{4, Item(13, 1)}}, std::nullopt},                   // outside the bag
        {{{3, Item(13, 1)}, {3, Item(13, 2)}}, std::nullopt}, // one slot twice
    };
    for (const auto& c : refused)
        EXPECT_FALSE(mLedger.Change(c.slots, c.purse, Poster()));
    EXPECT_EQ(mPosts, 1);
    EXPECT_EQ(mSlots[1].count, 4);
    EXPECT_EQ(mSlots[3].idx, 0);
    EXPECT_EQ(mPurse, 900u);
    EXPECT_FALSE(mLedger.IsPending(3));

    // Another slot without money goes beside the pending one.
    const cItemLedger::SlotContent other[] = {{2, TB_INVENTORY{}}};
    EXPECT_TRUE(mLedger.Change(other, std::nullopt, Poster()));
}

TEST_F(ItemLedgerTest, AnAnswerForASlotNotMarkedIsWrittenAndARestoreLeavesItAlone)
{
    const cItemLedger::SlotContent stored[] = {{2, TB_INVENTORY{}}, {9, Item(19, 1)}};
    mLedger.Apply(stored);
    EXPECT_EQ(mSlots[2].idx, 0);
    const std::uint16_t slots[] = {1};
    mLedger.Restore(slots, true);
    EXPECT_EQ(mSlots[1].count, 5);
    EXPECT_EQ(mPurse, 1000u);
}
