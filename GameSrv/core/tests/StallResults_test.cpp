// A stall sale's answer handed to the dispatcher as the pool would: the seller is paid and his record reduced
// whether or not the buyer's connection still serves the buyer; the buyer's side follows only on that connection.
#include <optional>

#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/PlayerStall.h"

namespace
{
// Plays a stall sale up to the point where its request has been posted, then feeds the answer back
// through ServerResult. SetUp leaves the seller with five potions offered at 30 each, of which the
// buyer has asked for two. Answer turns the recorded request into a result for a matching or a
// foreign socket, and ExpectSettled compares both players afterwards, so it has to follow Answer.
constexpr std::uint32_t SELLER = 70, BUYER = 80;
constexpr std::uint32_t POTION = 1;

// EXPECT_EQ binds its arguments by reference; this hands it a copy instead of a reference into the
// inventory record.
template <class T>
T V(T value)
{
    return value;
}

class StallResults : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        ASSERT_TRUE(mItems.AllocItemDefine(1));
        ItemDefineRow potion{};
        potion.mIdx = POTION;
        potion.mItemId = 9001;
        potion.mType = 3;
        potion.mStackLimit = 200;
        ASSERT_TRUE(mItems.InsertItemDefine(potion));
        // Both join before the lock is taken below; Trader takes it for itself.
        mSeller = &Trader(SELLER, u"Seller");
        mBuyer = &Trader(BUYER, u"Buyer");
        cCSLock lock(mGame->Lock());
        std::int32_t placed = 0;
        TB_INVENTORY* record = mSeller->player->Inventory().Put(*mItems.GetItemDefine(POTION), 33, 5, placed);
        ASSERT_NE(record, nullptr);
        record->idx = 133;
        ASSERT_TRUE(mBuyer->player->Purse().Settle(1'000));
        mSeller->player->Stall().Open();
        StallChange change;
        ASSERT_EQ(mSeller->player->Stall().Put(33, 30, true, change), eStallResult::Done);
        // The request goes to the recording port, where Answer fetches it; the assertion after it
        // makes sure there is one to fetch.
        ASSERT_EQ(mBuyer->player->Stall().Buy(BUYER, mSeller->player->Stall(), SELLER, 33, 2, mPosts),
                  eStallResult::Done);
        ASSERT_TRUE(mPosts.Last<SQL_GAME_PROCESS_STALL_SELL_GET>());
    }
    Speaker& Trader(std::uint32_t characterIdx, const char16_t* name)
    {
        Speaker& speaker = Join(500 + characterIdx, characterIdx, name);
        cCSLock lock(mGame->Lock());
        GetClientInfo(speaker.connection).complete.inventory = 1;
        PlayerProgress progress{};
        // A zeroed progress would put both ends at 0, so the first bag and warehouse sizes are
        // set.
        progress.backEnd = inventory::BAG_END_FIRST;
        progress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        speaker.player->Character().SetProgress(progress);
        return speaker;
    }
    // The stored sale answered for the posting connection, or for one that no longer serves the buyer.
    void Answer(bool buyerConnected)
    {
        sStallSellGetRecord stored = *mPosts.Last<SQL_GAME_PROCESS_STALL_SELL_GET>();
        // 900 is the index given by the store, and the mark by which ExpectSettled sees that the
        // answer reached the buyer.
        stored.bought.idx = 900;
        stored.sold.count = static_cast<std::int16_t>(stored.sold.count - stored.bought.count);
        std::vector<char> buffer(32768, 0);
        std::memcpy(buffer.data(), &stored, sizeof(stored));
        PerIoContext context{};
        context.buffer = buffer.data();
        context.length = static_cast<std::uint32_t>(buffer.size());
        context.offset = sizeof(stored);
        context.iParam = SQL_GAME_PROCESS_STALL_SELL_GET;
        cCSLock lock(mGame->Lock());
        // The socket decides whose answer this is. One number off, it no longer matches the
        // buyer's connection, though the buyer himself is still there to be inspected.
        context.socket = mBuyer->connection->socket;
        if (!buyerConnected)
            context.socket = context.socket + 1;
        mGame->ServerResult(context);
    }

    // The seller paid and his entry reduced; the buyer's side only on his own connection.
    void ExpectSettled(bool buyerConnected)
    {
        cCSLock lock(mGame->Lock());
        // Two potions at 30 make 60, and 5 - 2 leaves 3, so the stall keeps its entry.
        EXPECT_EQ(mSeller->player->Purse().Money(), 60u);
        EXPECT_EQ(V(mSeller->player->Inventory().Slot(33)->count), 3);
        EXPECT_EQ(mSeller->player->Stall().Entries().size(), 1u);
        // The buyer's slot holds a record in both cases; only its index tells them apart. Without
        // the answer his inventory request also stays open.
        EXPECT_EQ(mBuyer->player->Inventory().Slot(33)->idx == 900, buyerConnected) << "the stored row's index";
        EXPECT_EQ(mBuyer->player->InventoryRequests() == 0, buyerConnected);
    }

    cItemManager mItems;
    Speaker* mSeller = nullptr;
    Speaker* mBuyer = nullptr;
    cRecordingPort mPosts;
};
} // namespace

TEST_F(StallResults, TheSellerIsPaidWhileTheBuyerIsConnected)
{
    Answer(true);
    ExpectSettled(true);
    EXPECT_TRUE(mSeller->client->ReadMessage(NM_ITEM, NM_ITEM_STALL_SOLD));
    EXPECT_TRUE(mBuyer->client->ReadMessage(NM_ITEM, NM_ITEM_STALL_BUY_RESULT));
}

TEST_F(StallResults, TheSellerIsPaidWhenTheBuyersConnectionHasGone)
{
    Answer(false);
    ExpectSettled(false);
    EXPECT_TRUE(mSeller->client->ReadMessage(NM_ITEM, NM_ITEM_STALL_SOLD));
}
