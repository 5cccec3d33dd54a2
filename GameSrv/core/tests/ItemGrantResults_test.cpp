// The items the database grants, through real connections and the dispatcher: an NPC event away from its NPC is
// refused before anything is posted; each answer takes the cash box's bit once (a late one is dropped), tells the
// client what the database did and leaves the bag alone; failures close the connection, except the hourly grant's.
#include <cstring>

#include "GameSrv/core/tests/LogCapture.h"
#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/db/ItemGrantRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/ItemGrants.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemGrantProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"

namespace
{
// The expected log lines contain this number as CHARACTER_IDX(21).
constexpr std::uint32_t GRANTEE = 21;

// A row of one unit with every other field zero; the mark goes into useMark.
TB_INVENTORY Granted(std::int32_t idx, std::int32_t itemId, std::int8_t mark = 0)
{
    TB_INVENTORY row{};
    row.idx = idx;
    row.itemId = itemId;
    row.count = 1;
    row.useMark = mark;
    return row;
}

// The tests turn on one bit of the player's inventory requests: Pending sets it as if a grant had
// been asked for, an answer takes it, and Requests shows what is left. Since an answer uses the
// bit up, each one that should be handled needs its own Pending call before it.
class ItemGrantResults : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        mPlayer = &Join(600 + GRANTEE, GRANTEE, u"Granted");
    }
    void Pending()
    {
        cCSLock lock(mGame->Lock());
        // Or-ed in, so other requests' bits stay as they are.
        mPlayer->player->InventoryRequests() |= INVENTORY_PENDING_GRANT;
    }
    // Returns the whole word, so a 0 shows that no other request bit was left either.
    std::uint32_t Requests()
    {
        cCSLock lock(mGame->Lock());
        return mPlayer->player->InventoryRequests();
    }

    Speaker* mPlayer = nullptr;
};
} // namespace

TEST_F(ItemGrantResults, AnNpcEventAwayFromItsNpcIsRefusedWithoutARequest)
{
    // No Pending call comes first: the bit must still be clear afterwards, which shows that a
    // refused request does not set it.
    Say(*mPlayer, Bytes(MsgNpcEventItemReq{{NM_NPC, NM_NPC_EVENT_ITEM_GIVE_REQ}, 999, 2}));
    EXPECT_EQ(RefusalOf(*mPlayer, NM_NPC, NM_NPC_EVENT_ITEM_GIVE), 2);
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_ITEM_NPC_EVENT).empty());
    EXPECT_EQ(Requests(), 0u);
}

TEST_F(ItemGrantResults, AnNpcEventAnswersTheProcedureWordOnceAndALateAnswerIsDropped)
{
    cLogCapture capture;
    // Answered with no bit set. Its result 5 differs from the 0 of the next answer, so the first
    // reply read tells which of the two was sent.
    sItemNpcEventRecord late{};
    late.characterIdx = GRANTEE;
    late.kind = 2;
    late.result = 5;
    Answer(*mPlayer, SQL_GAME_PROCESS_ITEM_NPC_EVENT, late);

    Pending();
    sItemNpcEventRecord answer{};
    answer.characterIdx = GRANTEE;
    answer.kind = 2;
    answer.result = 0;
    answer.count = 2;
    answer.rows[0] = Granted(31, 20001);
    // The second row carries a mark, the first does not; the client is told only the result word.
    answer.rows[1] = Granted(32, 20002, 1);
    Answer(*mPlayer, SQL_GAME_PROCESS_ITEM_NPC_EVENT, answer);
    EXPECT_EQ(ResultOf(*mPlayer, NM_NPC, NM_NPC_EVENT_ITEM_GIVE), 0) << "the late 5 never went";
    EXPECT_EQ(Requests(), 0u);

    Pending();
    // A word other than 0 with no rows is still a normal answer: the client gets the 3 and the
    // connection stays open for the next step.
    answer.result = 3;
    answer.count = 0;
    Answer(*mPlayer, SQL_GAME_PROCESS_ITEM_NPC_EVENT, answer);
    EXPECT_EQ(ResultOf(*mPlayer, NM_NPC, NM_NPC_EVENT_ITEM_GIVE), 3);

    Pending();
    // Here the error comes from the database call and not from the record's result word. It closes
    // the connection, so this step has to be the last.
    Answer(*mPlayer, SQL_GAME_PROCESS_ITEM_NPC_EVENT, answer, 1);
    EXPECT_TRUE(capture.Has("ERROR(1) - SQL_GAME_PROCESS_ITEM_NPC_EVENT - CHARACTER_IDX(21)"));
    EXPECT_TRUE(mPlayer->client->WaitClosed());
}

TEST_F(ItemGrantResults, TheHourlyItemsAreListedEvenWhenNoneCameAndAFailureOnlyLogs)
{
    cLogCapture capture;
    sItemTimeEventRecord hour{};
    hour.characterIdx = GRANTEE;
    // Reads the next hourly list. The false ids 999 (no message, or one too short) and 998 (size
    // not matching the count) keep a broken reply apart from a valid empty list. Two ids need
    // exactly the head plus 8 bytes.
    const auto listed = [&]() -> std::vector<std::uint32_t> {
        const auto frame = mPlayer->client->ReadMessage(NM_ITEMEXT, NM_ITEMEXT_TIME_EVENT_ITEMS);
        if (!frame || frame->payload.size() < sizeof(MsgTimeEventItems))
            return {999};
        const auto head = As<MsgTimeEventItems>(*frame);
        std::vector<std::uint32_t> ids(head.count);
        if (frame->payload.size() != sizeof(head) + 4 * ids.size())
            return {998};
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (!ids.empty())
            std::memcpy(ids.data(), frame->payload.data() + sizeof(head), 4 * ids.size());
        return ids;
    };

    Pending();
    Answer(*mPlayer, SQL_GAME_PROCESS_ITEM_TIME_EVENT, hour);
    EXPECT_EQ(listed(), std::vector<std::uint32_t>{});

    // An error word is logged with the word; nothing is sent and the connection stays.
    Pending();
    // The error is in the record's result word this time, while Answer reports no database
    // failure. An NPC event passes such a word on to the client; the hourly grant only logs it.
    hour.result = 4;
    Answer(*mPlayer, SQL_GAME_PROCESS_ITEM_TIME_EVENT, hour);
    EXPECT_TRUE(capture.Has("ERROR(4) - SQL_GAME_PROCESS_ITEM_TIME_EVENT - CHARACTER_IDX(21)"));
    EXPECT_EQ(Requests(), 0u);

    Pending();
    hour.result = 0;
    hour.count = 2;
    // The list carries the item ids 20001 and 10001 in row order, not the row numbers 41 and 42.
    hour.rows[0] = Granted(41, 20001);
    hour.rows[1] = Granted(42, 10001);
    Answer(*mPlayer, SQL_GAME_PROCESS_ITEM_TIME_EVENT, hour);
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{20001, 10001})) << "the error word sent nothing before";
}

TEST_F(ItemGrantResults, TheCafeGiftIsToldToACharacterInTheWorldAndAFailureCloses)
{
    cLogCapture capture;
    sItemPcGiveRecord gift{};
    gift.characterIdx = GRANTEE;
    gift.count = 1;
    gift.entries[0].item = Granted(51, 50001);
    Pending();
    Answer(*mPlayer, SQL_GAME_PROCESS_ITEM_PC_GIVE, gift);
    // The character is already in the world, so the notice goes out with the answer.
    EXPECT_TRUE(mPlayer->client->ReadMessage(NM_PLAYEREXT, NM_PLAYEREXT_PC_ITEM_GIVEN));
    EXPECT_EQ(Requests(), 0u);

    Pending();
    // The same gift with a database error, 7, which is logged and closes the connection, unlike an
    // error of the hourly grant.
    Answer(*mPlayer, SQL_GAME_PROCESS_ITEM_PC_GIVE, gift, 7);
    EXPECT_TRUE(capture.Has("ERROR(7) - SQL_GAME_PROCESS_ITEM_PC_GIVE - CHARACTER_IDX(21)"));
    EXPECT_TRUE(mPlayer->client->WaitClosed());
}

TEST_F(ItemGrantResults, TheCafeGiftAnsweredBeforeTheWorldEntryWaitsForIt)
{
    sItemPcGiveRecord gift{};
    gift.characterIdx = GRANTEE;
    gift.count = 1;
    gift.entries[0].item = Granted(52, 50001);
    {
        cCSLock lock(mGame->Lock());
        // Puts the joined character back to before its world entry, with the cafe premium started,
        // so the gift's answer finds nobody in the world to tell.
        mPlayer->player->ClearGameIn();
        mPlayer->player->Duties().StartCafePremium(true);
    }
    Pending();
    Answer(*mPlayer, SQL_GAME_PROCESS_ITEM_PC_GIVE, gift);
    // A later answer's reply arrives first: nothing was told in between.
    Pending();
    // Serves as a marker: messages on one connection arrive in order, so once its reply is read, a
    // gift notice sent earlier would have been read too.
    Answer(*mPlayer, SQL_GAME_PROCESS_ITEM_NPC_EVENT, sItemNpcEventRecord{0, GRANTEE, 2, 0, 0, {}});
    // Reads every frame and not just the wanted kind, so a gift notice ahead of the marker is
    // noticed. A missing frame ends the test instead of looping on.
    for (;;)
    {
        const auto frame = mPlayer->client->Read();
        ASSERT_TRUE(frame);
        EXPECT_FALSE(IsMessage(frame->payload, NM_PLAYEREXT, NM_PLAYEREXT_PC_ITEM_GIVEN));
        if (IsMessage(frame->payload, NM_NPC, NM_NPC_EVENT_ITEM_GIVE))
            break;
    }
    // Taken only after the reading is done, so the game is not locked while the test waits for
    // frames.
    cCSLock lock(mGame->Lock());
    EXPECT_TRUE(mPlayer->player->Duties().TakePcItemNotice()) << "kept for the entry";
}
