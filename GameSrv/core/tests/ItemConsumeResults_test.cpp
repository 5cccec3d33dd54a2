// Units a skill's cost or a map-change item takes, through a real connection and the dispatcher: the bag's records
// change at once, pending, each record taken from is shown to the client (NM_ITEM 84) and 0x2074 carries the units
// taken; the answer writes the records as stored, a failed one puts them back and shows them again.
#include <cstring>
#include <vector>

#include "GameSrv/core/tests/LogCapture.h"
#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/ItemConsumeRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/PlayerItemConsume.h"
#include "GameSrv/protocol/ItemConsumeProtocol.h"

namespace
{
// The log line expected in the failure test spells this number out as CHARACTER_IDX(31), so the
// two must change together.
constexpr std::uint32_t CHARACTER = 31;
constexpr std::uint32_t POTION = 1; // define row 1: item 9001, stacks of 10
constexpr std::int32_t POTION_ID = 9001;

// Hands back a copy, because EXPECT_EQ takes its arguments by reference and a reference cannot be
// bound to a field of a packed record.
template <class T>
T V(T value)
{
    return value;
}

// One shape for two kinds of data, so both compare the same way. In a notice the count is what the
// slot has left; in a posted entry it is what was taken. Taking all of slot 33 gives {11, 33, 0}
// in the first and {11, 33, 3} in the second.
struct Shown
{
    std::int32_t idx;
    std::int16_t slot;
    std::int16_t count;
    bool operator==(const Shown&) const = default;
};

// Each test starts from one potion definition and two stacks, and reaches the player directly only
// under the game's lock. Count, Pending and TakeFive take that lock themselves; Stored does not.
class ItemConsumeResults : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        ASSERT_TRUE(mItems.AllocItemDefine(1));
        ItemDefineRow potion{};
        potion.mIdx = POTION;
        potion.mItemId = POTION_ID;
        potion.mType = 3;
        potion.mStackLimit = 10;
        ASSERT_TRUE(mItems.InsertItemDefine(potion));
        mHero = &Join(700 + CHARACTER, CHARACTER, u"Consumer");
        // Held to the end of SetUp, so it also covers both Stored calls.
        cCSLock lock(mGame->Lock());
        GetClientInfo(mHero->connection).complete.inventory = 1;
        PlayerProgress progress{};
        progress.backEnd = inventory::BAG_END_FIRST;
        mHero->player->Character().SetProgress(progress);
        // Seven units in two stacks, with slot 34 empty between them: a request for five has to
        // span both stacks, and one for eight cannot be met.
        Stored(33, 3, 11);
        Stored(35, 4, 12);
    }
    // Overwrites the idx after the placing, so that notices and posted entries can be compared
    // with known numbers. The potion's definition and mHero must be in place first.
    void Stored(std::uint16_t slot, std::int16_t count, std::int32_t idx)
    {
        std::int32_t placed = 0;
        TB_INVENTORY* record = mHero->player->Inventory().Put(*mItems.GetItemDefine(POTION), slot, count, placed);
        ASSERT_NE(record, nullptr);
        record->idx = idx;
    }
    // An empty slot and an unused record both give 0, so a 0 alone does not tell whether a request
    // is still open; Pending does.
    std::int16_t Count(std::uint16_t slot)
    {
        cCSLock lock(mGame->Lock());
        const TB_INVENTORY* record = mHero->player->Inventory().Slot(slot);
        return IsInventorySlotUsed(record) ? record->count : 0;
    }
    bool Pending(std::uint16_t slot)
    {
        cCSLock lock(mGame->Lock());
        return mHero->player->Items().IsPending(slot);
    }
    // The next `n` NM_ITEM 84 notices.
    std::vector<Shown> Notices(std::size_t n)
    {
        std::vector<Shown> shown;
        for (std::size_t i = 0; i < n; ++i)
        {
            // A missing or wrongly sized frame ends the reading early. The shorter list then fails
            // the caller's comparison.
            const auto frame = mHero->client->ReadMessage(NM_ITEM, NM_ITEM_USED);
            if (!frame || frame->payload.size() != sizeof(MsgItemUsed))
                break;
            const auto notice = As<MsgItemUsed>(*frame);
            EXPECT_EQ(V(notice.item.itemId), POTION_ID);
            shown.push_back({notice.item.idx, notice.item.slot, notice.item.count});
        }
        return shown;
    }
    // Five units taken: all of slot 33, two of slot 35; the request as posted.
    sItemUseRecord TakeFive()
    {
        {
            // The check and the taking share one lock, so the bag cannot change between them. It
            // is released before the posts are looked at.
            cCSLock lock(mGame->Lock());
            EXPECT_TRUE(CanUseItemCount(*mHero->player, POTION_ID, 5));
            EXPECT_TRUE(UseItemByIndex(*mHero->player, POTION_ID, 5));
        }
        const auto posts = Posted(SQL_GAME_PROCESS_ITEM_USE_SKILL);
        EXPECT_EQ(posts.size(), 1u);
        sItemUseRecord posted{};
        // EXPECT_EQ does not stop the function, and ASSERT_EQ cannot be used where a value is
        // returned, so this guard keeps back() off an empty list. The caller then gets a zeroed
        // record.
        if (!posts.empty())
            std::memcpy(&posted, posts.back()->buffer, sizeof(posted));
        return posted;
    }

    cItemManager mItems;
    Speaker* mHero = nullptr;
};
} // namespace

TEST_F(ItemConsumeResults, MoreUnitsThanTheBagHoldsFreeTakeNothing)
{
    {
        cCSLock lock(mGame->Lock());
        // One more than the 3 + 4 held. The calls below try an item that is not in the bag and a
        // count of zero.
        EXPECT_FALSE(CanUseItemCount(*mHero->player, POTION_ID, 8));
        EXPECT_FALSE(UseItemByIndex(*mHero->player, POTION_ID, 8));
        EXPECT_FALSE(UseItemByIndex(*mHero->player, POTION_ID + 1, 1));
        EXPECT_FALSE(UseItemByIndex(*mHero->player, POTION_ID, 0));
        // An engaged record's units are held but not free.
        mHero->player->Inventory().Slot(33)->useMark = 3;
        // Only slot 35's four units are free now, one short of five, although the bag still holds
        // seven.
        EXPECT_FALSE(UseItemByIndex(*mHero->player, POTION_ID, 5));
        // Refused although slot 35 has free units: taking by definition does not move on to the
        // next stack when the first is engaged.
        EXPECT_FALSE(UseItemByDefine(*mHero->player, POTION));
    }
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_ITEM_USE_SKILL).empty());
    EXPECT_EQ(Count(33), 3);
    EXPECT_EQ(Count(35), 4);
}

TEST_F(ItemConsumeResults, TheUnitsTakenAreShownPostedAndWrittenAsStored)
{
    const sItemUseRecord posted = TakeFive();
    EXPECT_EQ(V(posted.characterIdx), static_cast<std::int32_t>(CHARACTER));
    // Fatal, because both entries are read next.
    ASSERT_EQ(V(posted.count), 2u);
    EXPECT_EQ((Shown{posted.items[0].idx, posted.items[0].slot, posted.items[0].count}), (Shown{11, 33, 3}));
    EXPECT_EQ((Shown{posted.items[1].idx, posted.items[1].slot, posted.items[1].count}), (Shown{12, 35, 2}));
    // The counts left, 3 - 3 = 0 and 4 - 2 = 2, are shown before the database has answered.
    EXPECT_EQ(Notices(2), (std::vector<Shown>{{11, 33, 0}, {12, 35, 2}}));
    EXPECT_EQ(Count(33), 0);
    EXPECT_EQ(Count(35), 2);
    EXPECT_TRUE(Pending(33) && Pending(35));

    // The database answers the count left and the mark of a row that went with its last unit.
    sItemUseRecord stored = posted;
    stored.items[0].count = 0;
    stored.items[0].useMark = 1;
    // The same number as in the request but with another meaning: there it was the two units
    // taken, here the two left of four.
    stored.items[1].count = 2;
    Answer(*mHero, SQL_GAME_PROCESS_ITEM_USE_SKILL, stored);
    EXPECT_EQ(Count(33), 0);
    EXPECT_EQ(Count(35), 2);
    EXPECT_FALSE(Pending(33) || Pending(35));
}

TEST_F(ItemConsumeResults, AFailedAnswerPutsTheUnitsBackAndShowsThem)
{
    cLogCapture capture;
    const sItemUseRecord posted = TakeFive();
    // Reads the notices of the taking, so that the two read at the end can only be those of the
    // putting back.
    EXPECT_EQ(Notices(2).size(), 2u);
    // The last argument is the database error, which the log shows as WARNING(1); the record
    // itself goes back as it was posted.
    Answer(*mHero, SQL_GAME_PROCESS_ITEM_USE_SKILL, posted, 1);
    EXPECT_TRUE(capture.Has("WARNING(1) - SQL_GAME_PROCESS_ITEM_USE_SKILL - CHARACTER_IDX(31)"));
    EXPECT_EQ(Count(33), 3);
    EXPECT_EQ(Count(35), 4);
    EXPECT_FALSE(Pending(33) || Pending(35));
    // The full counts again: 0 + 3 in slot 33 and 2 + 2 in slot 35.
    EXPECT_EQ(Notices(2), (std::vector<Shown>{{11, 33, 3}, {12, 35, 4}}));
}

TEST_F(ItemConsumeResults, AMapChangeItemTakesOneUnitOfItsFirstRecord)
{
    {
        cCSLock lock(mGame->Lock());
        // A definition row the bag has no item of takes nothing, so the single post expected below
        // belongs to the second call.
        EXPECT_FALSE(UseItemByDefine(*mHero->player, POTION + 1));
        EXPECT_TRUE(UseItemByDefine(*mHero->player, POTION));
    }
    const auto posts = Posted(SQL_GAME_PROCESS_ITEM_USE_SKILL);
    ASSERT_EQ(posts.size(), 1u);
    sItemUseRecord posted{};
    std::memcpy(&posted, posts[0]->buffer, sizeof(posted));
    ASSERT_EQ(V(posted.count), 1u);
    // One unit of the three in slot 33 is posted as taken, and the notice shows the two left.
    EXPECT_EQ((Shown{posted.items[0].idx, posted.items[0].slot, posted.items[0].count}), (Shown{11, 33, 1}));
    EXPECT_EQ(Notices(1), (std::vector<Shown>{{11, 33, 2}}));
    EXPECT_EQ(Count(33), 2);
}
