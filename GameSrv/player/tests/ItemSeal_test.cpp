#include "GameSrv/player/ItemSeal.h"

#include <gtest/gtest.h>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/tests/BagFixture.h"

namespace
{
constexpr std::uint32_t SWORD = 1;

class ItemSealTest : public BagFixture
{
protected:
    void SetUp() override
    {
        DefineItems(1, [](std::uint32_t) {
            ItemDefineRow row{};
            row.mItemId = 9001;
            row.mStackLimit = 1;
            return row;
        });
        mProgress.backEnd = inventory::BAG_END_FIRST;
        mProgress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
    }
    // A sword in the slot, sealed as given.
    void Sealed(std::uint16_t slot, std::int8_t seal) { Hold(slot, SWORD).value41 = seal; }

    cItemSeal mSeal{mInventory, mLedger, mPending};
    cRecordingPort mPosts;
};
} // namespace

TEST_F(ItemSealTest, AnOpenedRecordIsPostedWithSealZeroAndStoredByItsAnswer)
{
    Sealed(33, SEAL_PAPERS);
    ASSERT_EQ(mSeal.Open(77, 33, mPosts), eSealOffResult::Done);
    const auto posted = mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SEAL_OFF>();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->characterIdx, 77);
    EXPECT_EQ(posted->item.idx, 133);
    EXPECT_EQ(posted->item.slot, 33);
    EXPECT_EQ(posted->item.value41, SEAL_OPEN);
    EXPECT_EQ(mInventory.Slot(33)->value41, SEAL_OPEN) << "memory holds the outcome at once";
    EXPECT_EQ(mSeal.Open(77, 33, mPosts), eSealOffResult::Refused) << "one request at a time";

    sInventorySealOffRecord stored = *posted;
    stored.result = 0;
    const ItemSealAnswer answer = mSeal.Opened(stored, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(answer.item.idx, 133);
    EXPECT_EQ(answer.item.value41, SEAL_OPEN);
    EXPECT_EQ(mPending, 0u);
    EXPECT_FALSE(mLedger.IsPending(33));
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
    const Case cases[] = {
        {"request failed", 5, 0, 0, ResultFault::Kind::RequestError},
        {"not sealed with papers there", 0, 2, 0, ResultFault::Kind::RetValue},
        {"another record", 0, 0, 999, ResultFault::Kind::Inventory},
    };
    Sealed(40, SEAL_PAPERS);
    for (const Case& test : cases)
    {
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
        EXPECT_EQ(mPending, test.pending) << test.name;
        EXPECT_FALSE(mLedger.IsPending(test.slot)) << test.name;
    }
    EXPECT_FALSE(mPosts.Last<SQL_GAME_PROCESS_INVENTORY_SEAL_OFF>());
}
