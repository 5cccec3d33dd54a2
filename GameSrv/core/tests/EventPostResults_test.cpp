// The event mails through real connections and the dispatcher: a game master's prize mail is posted once at a time
// and answered with the database's result and the request's value, its receiver told; the level-up mails' answer
// tells the character of its new mails; an answer with nothing of its kind in flight is dropped.
#include <cstring>

#include "GameSrv/core/tests/LogCapture.h"
#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/db/EventPostRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/EventPostsInFlight.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerPost.h"

namespace
{
constexpr std::uint32_t MASTER = 11, PLAYER = 12;

class EventPostResults : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        mMaster = &Join(500 + MASTER, MASTER, u"Master");
        mPlayer = &Join(500 + PLAYER, PLAYER, u"Player");
        cCSLock lock(mGame->Lock());
        GetClientInfo(mMaster->connection).slevel = 1;
    }
    void Prize(const char16_t* to)
    {
        MsgEventPrizePostReq mail{};
        mail.head = {NM_CHAT, NM_CHAT_EVENT_PRIZE_POST_REQ};
        Name(mail.recipient, to);
        Name(mail.title, u"Winner");
        mail.value = 77;
        Say(*mMaster, Bytes(mail));
    }
    std::vector<sEventPrizePostRecord> PrizesPosted()
    {
        std::vector<sEventPrizePostRecord> posted;
        for (PerIoContext* context : Posted(SQL_GAME_PROCESS_EVENT_PRIZE_POST_INSERT))
        {
            sEventPrizePostRecord record{};
            std::memcpy(&record, context->buffer, sizeof(record));
            posted.push_back(record);
        }
        return posted;
    }

    Speaker* mMaster = nullptr;
    Speaker* mPlayer = nullptr;
};
} // namespace

TEST_F(EventPostResults, APrizeMailIsPostedOnceAtATimeAndItsAnswerTellsBothSides)
{
    Prize(u"Player");
    Prize(u"Player");
    const auto refused = mMaster->client->ReadMessage(NM_CHAT, NM_CHAT_EVENT_PRIZE_POST_RESULT);
    ASSERT_TRUE(refused);
    EXPECT_EQ(As<MsgEventPrizePostResult>(*refused).result, 1u) << "one in flight already";
    const auto posted = PrizesPosted();
    ASSERT_EQ(posted.size(), 1u);
    sEventPrizePostRecord stored = posted[0];
    EXPECT_EQ(stored.kind, EVENT_POST_KIND);
    EXPECT_EQ(stored.kind2, EVENT_PRIZE_KIND2);
    EXPECT_EQ(stored.senderIdx, static_cast<std::int32_t>(MASTER));
    EXPECT_EQ(stored.title[0], u'W');
    EXPECT_EQ(stored.value, 77);

    stored.receiverIdx = PLAYER;
    stored.result = 0;
    Answer(*mMaster, SQL_GAME_PROCESS_EVENT_PRIZE_POST_INSERT, stored);
    const auto answered = mMaster->client->ReadMessage(NM_CHAT, NM_CHAT_EVENT_PRIZE_POST_RESULT);
    ASSERT_TRUE(answered);
    EXPECT_EQ(As<MsgEventPrizePostResult>(*answered).result, 0u);
    EXPECT_EQ(As<MsgEventPrizePostResult>(*answered).value, 77);
    EXPECT_TRUE(mPlayer->client->ReadMessage(NM_CHAT, NM_CHAT_POST_ARRIVAL));

    // Repeated, the answer is dropped; a refused mail is answered with the database's code and told to nobody.
    Answer(*mMaster, SQL_GAME_PROCESS_EVENT_PRIZE_POST_INSERT, stored);
    EXPECT_TRUE(NothingBefore(*mMaster));
    Prize(u"Nobody");
    stored.result = 1;
    Answer(*mMaster, SQL_GAME_PROCESS_EVENT_PRIZE_POST_INSERT, stored);
    const auto unknown = mMaster->client->ReadMessage(NM_CHAT, NM_CHAT_EVENT_PRIZE_POST_RESULT);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(As<MsgEventPrizePostResult>(*unknown).result, 1u);
    EXPECT_TRUE(NothingBefore(*mPlayer));
}

TEST_F(EventPostResults, LevelUpMailsAreToldAndTheirFailedEntriesLogged)
{
    sEventLevelUpPostRecord record{};
    record.characterIdx = PLAYER;
    record.level = 10;
    record.count = 2;
    record.entries[0] = {LEVELUP_ENTRY_ITEM, 4, {}, 0, 1200061, 1, 0, 0, {}, 0, 3};
    record.entries[1] = {LEVELUP_ENTRY_MESSAGE, 5, {}, 0, 0, 0, 0, 0, {}, 0, 0};
    // Nothing in flight: dropped.
    Answer(*mPlayer, SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG, record);
    EXPECT_TRUE(NothingBefore(*mPlayer));

    for (int i = 0; i < 2; ++i)
    {
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(PostLevelUpMail(*mPlayer->player, record));
    }
    // The member's requests run in their order: the pool holds the second until the first is answered.
    EXPECT_EQ(Posted(SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG).size(), 1u);
    cLogCapture log;
    Answer(*mPlayer, SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG, record);
    EXPECT_TRUE(mPlayer->client->ReadMessage(NM_CHAT, NM_CHAT_POST_ARRIVAL));
    EXPECT_TRUE(log.Has("ERROR(3) - cPlayer::CbEventPostLevelUp - CHARACTER_IDX(=12), (level:10) (eventType:7)"));
    // The second mail's answer is its own: a failed request is logged and tells nothing.
    Answer(*mPlayer, SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG, record, 1);
    EXPECT_TRUE(log.Has("cPlayer::CbEventPostLevelUp - CHARACTER_IDX(=12), (level:10) (requstResult:1)"));
    EXPECT_TRUE(NothingBefore(*mPlayer));
}

TEST_F(EventPostResults, AReachedLevelPostsItsTableMailAndLeavesAWrittenMailsBitAlone)
{
    cCSLock lock(mGame->Lock());
    cPlayer& player = *mPlayer->player;
    player.Experience().SetJob(2000);
    player.InventoryRequests() |= INVENTORY_PENDING_POST_WRITE;
    player.Character().SetLevel(3);
    player.Experience().EventPostLevelUp(true, 0); // no mail at level 3
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG).empty());
    player.Character().SetLevel(10);
    player.Experience().EventPostLevelUp(true, 0);
    const std::vector<PerIoContext*> posted = Posted(SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG);
    ASSERT_EQ(posted.size(), 1u);
    sEventLevelUpPostRecord record{};
    std::memcpy(&record, posted[0]->buffer, sizeof(record));
    EXPECT_EQ(record.characterIdx, static_cast<std::int32_t>(PLAYER));
    EXPECT_EQ(record.level, 10);
    EXPECT_EQ(record.job, 2000);
    EXPECT_EQ(record.count, 2u);
    EXPECT_EQ(record.entries[0].item1, 1200063) << "the base job's level-10 item";
    EXPECT_EQ(player.InventoryRequests() & INVENTORY_PENDING_POST_WRITE, INVENTORY_PENDING_POST_WRITE);
}
