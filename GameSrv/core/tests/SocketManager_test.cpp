// The per-connection pass and the staged save: the save places, the keep-alive expiry, the exits to the character
// list and to another server, and the decay of the load limits.
#include "GameSrv/core/tests/GameServerFixture.h"

#include <algorithm>

#include "common/Clock.h"

namespace
{
class SocketManager : public GameServerTest
{
protected:
    void SetUp() override
    {
        GameServerTest::SetUp();
        Start();
    }
    std::size_t PostsOf(std::uint32_t code, PerSocketContext* connection)
    {
        const auto posts = mJournal->Posts();
        return std::count_if(posts.begin(), posts.end(), [&](const PostedRequest& post) {
            return post.code == code && post.connection == connection;
        });
    }
};

void Member(clientInfo& client)
{
    client.complete.member = 1;
    client.memberIdx = 77;
    client.loginIdx = 88;
}
} // namespace

TEST_F(SocketManager, SeventeenthClosingCharacterWaitsWhileSixteenSavesRun)
{
    std::vector<std::unique_ptr<cWorldClient>> clients;
    std::vector<PerSocketContext*> connections;
    for (int i = 0; i < 17; ++i)
    {
        clients.push_back(Connect());
        connections.push_back(Newest());
    }
    cCSLock lock(mGame->Lock());
    mGame->mNextDecayTick = TickMs() + 10'000; // no place falls free by time here
    for (PerSocketContext* connection : connections)
    {
        clientInfo& client = GetClientInfo(connection);
        Member(client);
        client.complete.character = 1;
        client.gameInDb.inventory = 1; // a load still in flight holds every save after it took its place
        mGame->CloseSocket(connection);
    }
    mGame->SocketManager(TickMs());
    const auto placed = std::count_if(connections.begin(), connections.end(),
                                      [](PerSocketContext* c) { return GetClientInfo(c).saveCounted == 1; });
    EXPECT_EQ(placed, 16);
    EXPECT_EQ(mGame->mSaveCount, 16u);
    // At shutdown the limit does not hold.
    PerSocketContext* waiting = *std::find_if(connections.begin(), connections.end(),
                                              [](PerSocketContext* c) { return GetClientInfo(c).saveCounted == 0; });
    EXPECT_FALSE(mGame->UpdateComplete(waiting, true, false));
    EXPECT_EQ(GetClientInfo(waiting).saveCounted, 0);
    EXPECT_FALSE(mGame->UpdateComplete(waiting, true, true));
    EXPECT_EQ(mGame->mSaveCount, 16u);
}

TEST_F(SocketManager, KeepAliveExpiryClosesAndStartsTheSaveInOnePass)
{
    cManualClock clock;
    auto client = Connect();
    PerSocketContext* connection = Newest();
    {
        cCSLock lock(mGame->Lock());
        Member(GetClientInfo(connection));
        mRequests->answer = nullptr; // the logout stays in flight
    }
    clock.Advance(kKeepAliveMs + 1);
    mGame->SocketManager(TickMs());
    cCSLock lock(mGame->Lock());
    EXPECT_TRUE(connection->flags & SOCKET_FLAG_CLOSING);
    EXPECT_EQ(PostsOf(0x1004, connection), 1u);
    const PostedRequest logout = mJournal->Posts().back();
    EXPECT_EQ(logout.record, std::string("\x58\0\0\0\x4D\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(logout.flags, COMMONDB_MEMBER_LOGOUT);
}

TEST_F(SocketManager, GameOutKeepsTheSessionAndAnswersFour)
{
    auto client = Connect();
    PerSocketContext* connection = Newest();
    {
        cCSLock lock(mGame->Lock());
        clientInfo& session = GetClientInfo(connection);
        Member(session);
        session.characterIdx = 5;
        session.request.gameOut = 1;
        session.request.inventory = 1;
        session.channelListTick = 1;
    }
    mGame->SocketManager(TickMs());
    const auto reply = client->ReadMessage(NM_PLAYER, 4);
    ASSERT_TRUE(reply.has_value()) << client->LastError();
    EXPECT_EQ(reply->payload, (std::vector<char>{NM_PLAYER, 4, 0, 0, 0, 0}));
    cCSLock lock(mGame->Lock());
    const clientInfo& session = GetClientInfo(connection);
    EXPECT_EQ(Word(session.complete), COMPLETE_MEMBER);
    EXPECT_EQ(Word(session.request), 0u);
    EXPECT_EQ(session.channelListTick, 0u);
    EXPECT_EQ(session.memberIdx, 77u);
    EXPECT_EQ(session.characterIdx, 5u);
}

TEST_F(SocketManager, MoveThatCannotBePostedIsPostedOnTheNextPass)
{
    auto client = Connect();
    PerSocketContext* connection = Newest();
    {
        cCSLock lock(mGame->Lock());
        clientInfo& session = GetClientInfo(connection);
        Member(session);
        session.characterIdx = 5;
        EXPECT_TRUE(mGame->RequestGameToGame(connection, (1u << 16) | 3));
        mRequests->postsSucceed = false;
    }
    mGame->SocketManager(TickMs());
    {
        cCSLock lock(mGame->Lock());
        EXPECT_TRUE(GetClientInfo(connection).request.gameToGame);
        EXPECT_FALSE(GetClientInfo(connection).complete.gameToGame);
        mRequests->postsSucceed = true;
    }
    mGame->SocketManager(TickMs());
    cCSLock lock(mGame->Lock());
    const clientInfo& session = GetClientInfo(connection);
    EXPECT_FALSE(session.request.gameToGame);
    EXPECT_TRUE(session.complete.gameToGame && session.commonDb.gameToGame);
    const PostedRequest move = mJournal->Posts().back();
    ASSERT_EQ(move.code, 0x1007u);
    std::uint32_t fields[5] = {};
    std::memcpy(fields, move.record.data(), sizeof(fields));
    EXPECT_EQ(fields[0], 88u);
    EXPECT_EQ(fields[1], 1u);
    EXPECT_EQ(fields[2], 3u);
    EXPECT_EQ(fields[3], 1u);
    EXPECT_EQ(fields[4], 5u);
    EXPECT_EQ(move.record.size(), 36u);
}

TEST_F(SocketManager, VanishedCharacterGivesItsPlaceBackAndTheMemberIsStillLoggedOut)
{
    auto client = Connect();
    PerSocketContext* connection = Newest();
    cCSLock lock(mGame->Lock());
    clientInfo& session = GetClientInfo(connection);
    Member(session);
    session.complete.character = 1;
    session.characterIdx = 5;
    mRequests->answer = nullptr;
    EXPECT_FALSE(mGame->UpdateComplete(connection, true, false));
    EXPECT_TRUE(Logged("CriticalError UpdateComplete::CharacterIdx(=5) - cPlayer Pointer is NULL."));
    EXPECT_EQ(mGame->mSaveCount, 0u);
    EXPECT_FALSE(mGame->UpdateComplete(connection, true, false));
    EXPECT_EQ(PostsOf(0x1004, connection), 1u);
}

TEST_F(SocketManager, LoadLimitsFallByOneEveryTenSeconds)
{
    {
        cCSLock lock(mGame->Lock());
        mGame->mSelectCount = 2;
        mGame->mGameInCount = 0;
        mGame->mSaveCount = 16;
    }
    const std::uint64_t start = TickMs();
    mGame->SocketManager(start);
    mGame->SocketManager(start + 5'000);
    EXPECT_EQ(mGame->mSelectCount, 1u);
    EXPECT_EQ(mGame->mSaveCount, 15u);
    mGame->SocketManager(start + 10'001);
    EXPECT_EQ(mGame->mSelectCount, 0u);
    EXPECT_EQ(mGame->mGameInCount, 0u);
    EXPECT_EQ(mGame->mSaveCount, 14u);
}
