// The level-up mail through a running game process's request path: posted for the character's connection by the
// level's table, apart from a written mail's bit.
#include "GameSrv/core/tests/GameServerFixture.h"

#include <cstring>

#include "GameSrv/db/EventPostRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerPost.h"

namespace
{
// Runs a started game server with one connected client. The connection is registered under key
// 501, the same key mPlayer is initialised with, which ties the player's posts to that connection.
// Mails() then reads what was posted back out of the journal.
class PlayerLevelUpMailPost : public GameServerTest
{
protected:
    void SetUp() override
    {
        GameServerTest::SetUp();
        Start(1);
        mClient = Connect();
        mConnection = Newest();
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mGame->SocketContextPool().RegisterKey(mConnection, 501));
        mPlayer.Init(501, 11, 0, 0, "account");
        mPlayer.SetJob(2000);
    }
    // Keeps posts whose code and size both match. A level-up post of another size is left out, so
    // it would show up as a wrong number of mails and not as a misread record.
    std::vector<sEventLevelUpPostRecord> Mails() const
    {
        std::vector<sEventLevelUpPostRecord> mails;
        for (const PostedRequest& post : mJournal->Posts())
            if (post.code == SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG &&
                post.record.size() == sizeof(sEventLevelUpPostRecord))
            {
                sEventLevelUpPostRecord record;
                std::memcpy(static_cast<void*>(&record), post.record.data(), sizeof(record));
                mails.push_back(record);
            }
        return mails;
    }

    std::unique_ptr<cWorldClient> mClient;
    PerSocketContext* mConnection = nullptr;
    cPlayer mPlayer;
};
} // namespace

TEST_F(PlayerLevelUpMailPost, AMailPostedWhileAWrittenMailIsInFlightLeavesItsBitAlone)
{
    cCSLock lock(mGame->Lock());
    // Set by hand to stand for a written mail still waiting for its answer; posting the level-up
    // mail must neither be held back by this bit nor clear it.
    mPlayer.InventoryRequests() |= INVENTORY_PENDING_POST_WRITE;
    mPlayer.SetLevel(10);
    mPlayer.EventPostLevelUp(true, 0);
    // The second call has to add nothing: the one record found below carries level 10, so level 3
    // posted none.
    mPlayer.SetLevel(3);
    mPlayer.EventPostLevelUp(true, 0); // no mail at level 3
    const std::vector<sEventLevelUpPostRecord> mails = Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].characterIdx, 11);
    EXPECT_EQ(mails[0].level, 10);
    EXPECT_EQ(mails[0].job, 2000);
    EXPECT_EQ(mails[0].count, 2u);
    EXPECT_EQ(mails[0].entries[0].item1, 1200063);
    // The written mail's answer still finds its bit.
    EXPECT_EQ(mPlayer.InventoryRequests() & INVENTORY_PENDING_POST_WRITE, INVENTORY_PENDING_POST_WRITE);
}
