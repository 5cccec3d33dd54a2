// A change item opened through a real connection and the dispatcher draws its roll at the character's own cursor
// into the million random table: that cursor advances and wraps, the table's shared cursor stays where it was.
#include <cstring>
#include <memory>
#include <tuple>

#include "GameSrv/data/RandomTable.h"
#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/core/tests/RandomTableFile.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/db/ItemChangeRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/tests/StatusTables.h"
#include "GameSrv/protocol/ItemChangeProtocol.h"
#include "GameSrv/world/StatusAttributes.h"

namespace
{
enum Define : std::uint32_t
{
    BOX = 1,    // change row 1: no money, one potion at a roll of 500,000 or less
    POTION = 2,
};
constexpr std::int32_t BOX_ID = 9001;
constexpr std::int32_t POTION_ID = 9002;

class ItemChangeDraw : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        mStatusTables.Load();
        // Made after the world's parts: the newest item manager is the world's.
        mItems = std::make_unique<cItemManager>();
        ASSERT_TRUE(mItems->AllocItemDefine(2));
        for (const auto& [define, id, change] : {std::tuple{BOX, BOX_ID, 1u}, std::tuple{POTION, POTION_ID, 0u}})
        {
            ItemDefineRow row{};
            row.mIdx = define;
            row.mItemId = id;
            row.mType = 3;
            row.mStackLimit = 10;
            row.mChangeIdx = change;
            ASSERT_TRUE(mItems->InsertItemDefine(row));
        }
        ASSERT_TRUE(mItems->AllocItemChange(1));
        ItemChangeRow box{};
        box.mIdx = 1;
        box.mRate = 1;
        box.mItemCount = 1;
        box.mItemIds[0] = POTION_ID;
        box.mCounts[0] = 1;
        box.mChangeRates[0] = 500'000;
        ASSERT_TRUE(mItems->InsertItemChange(box));
        // Rolls of 900,000, 100,000 and 900,000: only the middle one reaches the potion.
        mRandom = std::make_unique<cRandomTable>();
        ASSERT_TRUE(mRandom->LoadMillion(WriteRandomTable(mFolder, "million", 'R', 'T', 3, {0.9, 0.1, 0.9}).c_str()));
    }

    // A character in the world with a box in its first bag slot.
    Speaker& Opener(std::uint32_t characterIdx)
    {
        Speaker& speaker = Join(700 + characterIdx, characterIdx, u"Opener");
        Holding(speaker, *mItems->GetItemDefine(BOX), 33, 11);
        // A carry limit, without which nothing more is taken on.
        cCSLock lock(mGame->Lock());
        speaker.player->Experience().SetJob(1000);
        speaker.player->Character().SetLevel(1);
        speaker.player->Combat().CalcPlayerStatusAll();
        EXPECT_GT(speaker.player->Combat().Status().Attribute(ATTR_CARRY_LIMIT), 0.0f);
        return speaker;
    }

    cTestStatusTables mStatusTables;
    cTempFolder mFolder;
    std::unique_ptr<cItemManager> mItems;
    std::unique_ptr<cRandomTable> mRandom;
};
} // namespace

TEST_F(ItemChangeDraw, TheChangeDrawsAtTheCharactersCursorAndLeavesTheSharedOne)
{
    struct Case
    {
        std::uint32_t cursor;
        bool potion;
        std::uint32_t after;
    } cases[] = {
        {1, true, 2},  // 0.1: the potion
        {2, false, 0}, // 0.9 at the table's end: the box alone, the cursor wraps
        {4, true, 2},  // beyond the count: reduced to 1 first
    };
    std::uint32_t character = 40;
    for (const Case& c : cases)
    {
        Speaker& opener = Opener(character++);
        {
            cCSLock lock(mGame->Lock());
            mRandom->SetSharedCursor(0); // 0.9 there: no potion
            opener.player->ItemChangeCursor() = c.cursor;
        }
        const std::size_t before = Posted(SQL_GAME_PROCESS_INVENTORY_CHANGE).size();
        Say(opener, Bytes(MsgItemChangeReq{{NM_ITEM, NM_ITEM_CHANGE_REQ}, 33}));
        const auto posts = Posted(SQL_GAME_PROCESS_INVENTORY_CHANGE);
        ASSERT_EQ(posts.size(), before + 1)
            << c.cursor << ": refused with " << RefusalOf(opener, NM_ITEM, NM_ITEM_CHANGE_RESULT);
        sInventoryChangeRecord posted{};
        std::memcpy(&posted, posts.back()->buffer, sizeof(posted));
        const std::uint32_t records = posted.count;
        ASSERT_EQ(records, c.potion ? 2u : 1u) << c.cursor;
        const std::int32_t box = posted.items[0].itemId;
        EXPECT_EQ(box, BOX_ID) << c.cursor;
        const std::int32_t given = posted.items[records - 1].itemId;
        EXPECT_EQ(given, c.potion ? POTION_ID : BOX_ID) << c.cursor;
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(opener.player->ItemChangeCursor(), c.after) << c.cursor;
        EXPECT_EQ(mRandom->GetSharedCursor(), 0u) << c.cursor;
    }
}

TEST_F(ItemChangeDraw, EachCharacterStartsAtAFreshCursorOfTheLoadedTable)
{
    cPlayer player;
    player.ItemChangeCursor() = 7;
    player.Init(41, 7, 0, 0, "account");
    EXPECT_LT(player.ItemChangeCursor(), 3u);
    mRandom.reset();
    player.ItemChangeCursor() = 7;
    player.Init(42, 8, 0, 0, "account");
    EXPECT_EQ(player.ItemChangeCursor(), 0u);
}
