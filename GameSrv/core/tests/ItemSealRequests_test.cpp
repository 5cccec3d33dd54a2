// An item sealed with seal papers opened through a real connection and the dispatcher: the request posts the
// record with its seal open, a refusal is answered on NM_ITEMEXT 16, and the stored answer is sent as the record's
// wire form.
#include <cstring>
#include <memory>

#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/ItemSealRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/ItemSeal.h"
#include "GameSrv/protocol/ItemSealProtocol.h"

namespace
{
constexpr std::uint32_t SWORD = 1;
constexpr std::int32_t SWORD_ID = 9001;

class ItemSealRequests : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        // Made after the world's parts: the newest item manager is the world's.
        mItems = std::make_unique<cItemManager>();
        ASSERT_TRUE(mItems->AllocItemDefine(1));
        ItemDefineRow row{};
        row.mIdx = SWORD;
        row.mItemId = SWORD_ID;
        row.mStackLimit = 1;
        ASSERT_TRUE(mItems->InsertItemDefine(row));
    }

    // A character in the world with a sword sealed with papers in its first bag slot.
    Speaker& Holder(std::uint32_t characterIdx)
    {
        Speaker& speaker = Join(700 + characterIdx, characterIdx, u"Holder");
        if (TB_INVENTORY* sword = Holding(speaker, *mItems->GetItemDefine(SWORD), 33, 11))
        {
            cCSLock lock(mGame->Lock());
            sword->value41 = SEAL_PAPERS;
        }
        return speaker;
    }
    void Open(Speaker& speaker, std::uint16_t slot)
    {
        Say(speaker, Bytes(MsgItemSealOffReq{{NM_ITEMEXT, NM_ITEMEXT_SEAL_OFF_REQ}, slot}));
    }

    std::unique_ptr<cItemManager> mItems;
};
} // namespace

TEST_F(ItemSealRequests, AnOpenedItemIsPostedAndItsStoredRecordSent)
{
    Speaker& holder = Holder(40);
    Open(holder, 34);
    EXPECT_EQ(RefusalOf(holder, NM_ITEMEXT, NM_ITEMEXT_SEAL_OFF_RESULT),
              static_cast<std::int64_t>(eSealOffResult::Refused));
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_INVENTORY_SEAL_OFF).empty());

    Open(holder, 33);
    const auto posts = Posted(SQL_GAME_PROCESS_INVENTORY_SEAL_OFF);
    ASSERT_EQ(posts.size(), 1u) << RefusalOf(holder, NM_ITEMEXT, NM_ITEMEXT_SEAL_OFF_RESULT);
    sInventorySealOffRecord posted{};
    std::memcpy(&posted, posts.back()->buffer, sizeof(posted));
    EXPECT_EQ(posted.characterIdx, 40);
    EXPECT_EQ(posted.item.idx, 11);
    EXPECT_EQ(posted.item.value41, SEAL_OPEN);
    // A second while the first is in flight.
    Open(holder, 33);
    EXPECT_EQ(RefusalOf(holder, NM_ITEMEXT, NM_ITEMEXT_SEAL_OFF_RESULT),
              static_cast<std::int64_t>(eSealOffResult::Refused));

    posted.result = 0;
    Answer(holder, SQL_GAME_PROCESS_INVENTORY_SEAL_OFF, posted);
    const auto frame = holder.client->ReadMessage(NM_ITEMEXT, NM_ITEMEXT_SEAL_OFF_RESULT);
    ASSERT_TRUE(frame);
    const std::vector<char>& bytes = frame->payload;
    ASSERT_EQ(bytes.size(), 49u);
    std::uint32_t result = 1;
    std::int32_t idx = 0, itemId = 0;
    std::int16_t slot = 0;
    std::memcpy(&result, bytes.data() + 2, sizeof(result));
    std::memcpy(&idx, bytes.data() + 6, sizeof(idx));
    std::memcpy(&itemId, bytes.data() + 10, sizeof(itemId));
    std::memcpy(&slot, bytes.data() + 14, sizeof(slot));
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(idx, 11);
    EXPECT_EQ(itemId, SWORD_ID);
    EXPECT_EQ(slot, 33);
    EXPECT_EQ(bytes[6 + offsetof(ItemWireRecord, value37)], SEAL_OPEN);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(holder.player->Inventory().Slot(33)->value41, SEAL_OPEN);
    EXPECT_EQ(holder.player->InventoryRequests(), 0u);
}
