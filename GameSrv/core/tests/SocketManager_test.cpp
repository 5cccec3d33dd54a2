// The per-connection pass and the staged save: the save places, the keep-alive expiry, the exits to the character
// list and to another server, and the decay of the load limits.
#include "GameSrv/core/tests/GameServerFixture.h"

#include <algorithm>
#include <functional>

#include "GameSrv/core/link/GameSender.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"
#include "common/Clock.h"
#include "common/log/LogRecords.h"
#include "tools/testkit/LinkPeer.h"

namespace
{
// Runs the server's per-connection pass and the staged save by hand and checks what they leave
// behind. Each test connects clients, writes the state it needs straight into a connection's
// record under the game lock, then calls SocketManager with a tick of its choice or UpdateComplete
// directly. Results are read from the record's bit words, the server's counters and the journal of
// posted requests. The game thread runs beside the tests, so posts are picked out by code and
// connection and not by position.
class SocketManager : public GameServerTest
{
protected:
    void SetUp() override
    {
        GameServerTest::SetUp();
        // Channel() is called on the fully built object, so a derived fixture's override decides
        // the channel the server starts on.
        Start(Channel());
    }
    virtual std::uint32_t Channel() const { return 1; }
    // Both code and connection must match, so the same request posted for another connection, or
    // for none, is not counted.
    std::size_t PostsOf(std::uint32_t code, PerSocketContext* connection)
    {
        const auto posts = mJournal->Posts();
        return std::count_if(posts.begin(), posts.end(), [&](const PostedRequest& post) {
            return post.code == code && post.connection == connection;
        });
    }
    // The game thread posts its own start-up requests meanwhile, so the newest post need not be the one looked for.
    PostedRequest LastPostOf(std::uint32_t code, PerSocketContext* connection)
    {
        const auto posts = mJournal->Posts();
        const auto found = std::find_if(posts.rbegin(), posts.rend(), [&](const PostedRequest& post) {
            return post.code == code && post.connection == connection;
        });
        // No match gives an empty request with code 0; AScheduledMoveWaitsForItsTime relies on
        // that to show that nothing was posted.
        return found == posts.rend() ? PostedRequest{} : *found;
    }
};

// Makes the connection look logged in without a login exchange. The two numbers come back in the
// posted records, low byte first: 77 as 4D 00 00 00 and 88 as 58 00 00 00.
void Member(clientInfo& client)
{
    client.complete.member = 1;
    client.memberIdx = 77;
    client.loginIdx = 88;
}
} // namespace

// Seventeen characters are due for a save and there are sixteen places. The one left over must
// keep waiting without being counted, and only the shutdown call may pass the limit.
TEST_F(SocketManager, SeventeenthClosingCharacterWaitsWhileSixteenSavesRun)
{
    std::vector<std::unique_ptr<cWorldClient>> clients;
    std::vector<PerSocketContext*> connections;
    for (int i = 0; i < 17; ++i)
    {
        clients.push_back(Connect());
        connections.push_back(Newest());
    }
    // Held to the end of the test, so the set-up, the pass and the counts see one unchanged state.
    cCSLock lock(mGame->Lock());
    mGame->mNextDecayTick = TickMs() + 10'000; // no place falls free by time here
    for (PerSocketContext* connection : connections)
    {
        clientInfo& client = GetClientInfo(connection);
        Member(client);
        client.complete.character = 1;
        client.gameInDb.inventory = 1; // a load still in flight holds every save after it took its place
        mGame->Sessions().CloseSocket(connection);
    }
    mGame->SocketManager(TickMs());
    // The flag on each connection and the server's total are checked separately, because a place
    // must be given back by the connection that took it: 16 flags set and a total of 16.
    const auto placed = std::count_if(connections.begin(), connections.end(),
                                      [](PerSocketContext* c) { return GetClientInfo(c).saveCounted == 1; });
    EXPECT_EQ(placed, 16);
    EXPECT_EQ(mGame->mSaveCount, 16u);
    // At shutdown the limit does not hold.
    PerSocketContext* waiting = *std::find_if(connections.begin(), connections.end(),
                                              [](PerSocketContext* c) { return GetClientInfo(c).saveCounted == 0; });
    // The last argument is the shutdown case. With false the seventeenth gets no place; with true
    // it goes on, yet the total still reads 16. Both calls return false, as the connection is not
    // finished yet.
    EXPECT_FALSE(mGame->UpdateComplete(waiting, true, false));
    EXPECT_EQ(GetClientInfo(waiting).saveCounted, 0);
    EXPECT_FALSE(mGame->UpdateComplete(waiting, true, true));
    EXPECT_EQ(mGame->mSaveCount, 16u);
}

TEST_F(SocketManager, KeepAliveExpiryClosesAndStartsTheSaveInOnePass)
{
    // TickMs() follows this clock, so it is made before Connect(): the connection's own times and
    // the tick given to the pass then come from the same source.
    cManualClock clock;
    auto client = Connect();
    PerSocketContext* connection = Newest();
    {
        cCSLock lock(mGame->Lock());
        Member(GetClientInfo(connection));
        mRequests->answer = nullptr; // the logout stays in flight
    }
    // One millisecond past the limit, so a single pass has to see the expiry.
    clock.Advance(kKeepAliveMs + 1);
    mGame->SocketManager(TickMs());
    cCSLock lock(mGame->Lock());
    EXPECT_TRUE(connection->flags & SOCKET_FLAG_CLOSING);
    EXPECT_EQ(PostsOf(0x1004, connection), 1u);
    const PostedRequest logout = LastPostOf(0x1004, connection);
    // Login index 88 (58), member index 77 (4D), then four zero bytes. The length 12 is given
    // because the text holds zero bytes and would otherwise end after the first character.
    EXPECT_EQ(logout.record, std::string("\x58\0\0\0\x4D\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(logout.flags, COMMONDB_MEMBER_LOGOUT);
}

// However a member's connection closes, its logout is posted once and its record is released within the passes
// that follow, and no later pass closes or saves it again.
TEST_F(SocketManager, ClosedConnectionIsReleasedOnceWhateverClosedIt)
{
    // Time moves only when a case advances it, so no case but the keep-alive one can be closed by
    // expiry.
    cManualClock clock;
    struct Case
    {
        const char* what;
        // The client is passed by reference to its owner, so that the first case can destroy it
        // and so drop the connection.
        std::function<void(std::unique_ptr<cWorldClient>&, PerSocketContext*)> close;
    } cases[] = {
        {"the client leaves", [](std::unique_ptr<cWorldClient>& client, PerSocketContext*) { client.reset(); }},
        {"a malformed frame",
         [](std::unique_ptr<cWorldClient>& client, PerSocketContext*) {
             ASSERT_TRUE(client->Frames().SendRaw(cFrameClient::BuildFrame(8, 3, 8, 1)));
         }},
        {"the keep-alive runs out",
         [&clock](std::unique_ptr<cWorldClient>&, PerSocketContext*) { clock.Advance(kKeepAliveMs + 1); }},
        {"the server closes it",
         [this](std::unique_ptr<cWorldClient>&, PerSocketContext* connection) {
             cCSLock lock(mGame->Lock());
             mGame->Sessions().CloseSocket(connection);
         }},
        {"its output passes the limit",
         [this](std::unique_ptr<cWorldClient>&, PerSocketContext* connection) {
             cCSLock lock(mGame->Lock());
             // Sends until the server itself marks the connection as closing, so the test need not
             // know the size of the output limit.
             while (!(connection->flags & SOCKET_FLAG_CLOSING))
             {
                 MsgRoot msg;
                 ASSERT_NE(mGame->Sessions().GetMsgRoot(msg, connection, NM_CHAT, 1), nullptr);
                 mGame->Sessions().SendPacket(msg, 16384 - 8);
             }
         }},
    };
    // Takes the lock for the count alone and lets it go on return, since the next pass is run
    // without it.
    const auto busy = [this] {
        cCSLock lock(mGame->Lock());
        std::uint32_t busy = 0, free = 0, total = 0;
        mGame->GetSocketContextCount(busy, free, total);
        return busy;
    };
    for (const Case& c : cases)
    {
        auto client = Connect();
        PerSocketContext* connection = Newest();
        // The context belongs to a pool and can still be read after its release. The remembered
        // socket value is what shows later that the record no longer stands for this connection.
        const SOCKET socket = SocketOf(connection);
        {
            cCSLock lock(mGame->Lock());
            Member(GetClientInfo(connection));
        }
        c.close(client, connection);
        // Each poll runs a pass of its own, because a close takes several passes to finish. Zero
        // busy contexts means this connection is gone, as the earlier cases have already waited
        // for theirs.
        EXPECT_TRUE(WaitUntil([&] {
            mGame->SocketManager(TickMs());
            return busy() == 0;
        })) << c.what;
        // Further passes over the released record: a second close or logout would show in the
        // count of posts below.
        for (int pass = 0; pass < 3; ++pass)
            mGame->SocketManager(TickMs());
        cCSLock lock(mGame->Lock());
        EXPECT_NE(connection->socket, socket) << c.what;
        EXPECT_EQ(PostsOf(0x1004, connection), 1u) << c.what;
        EXPECT_EQ(mGame->SocketContextPool().GetBusyHead(), nullptr) << c.what;
        // The pool may hand the same context to the next case, whose count by connection would
        // then include this logout.
        mJournal->Clear();
    }
}

// Leaving for the character list ends the game part of the session but not the login.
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
        // A second request bit and a list tick are set as well, to show that the pass clears the
        // whole request word and the tick, not just the bit it acted on.
        session.request.inventory = 1;
        session.channelListTick = 1;
    }
    mGame->SocketManager(TickMs());
    const auto reply = client->ReadMessage(NM_PLAYER, 4);
    ASSERT_TRUE(reply.has_value()) << client->LastError();
    EXPECT_EQ(reply->payload, (std::vector<char>{NM_PLAYER, 4, 0, 0, 0, 0}));
    cCSLock lock(mGame->Lock());
    const clientInfo& session = GetClientInfo(connection);
    // Of the complete bits only the member bit is left; the member and character indexes stay in
    // the record.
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
        // The target packs the server into the upper 16 bits and the channel into the lower: (1 <<
        // 16) | 3 is server 1, channel 3, which the record below carries as two separate fields.
        EXPECT_TRUE(mGame->RequestGameToGame(connection, (1u << 16) | 3));
        // Turned off only after the request was accepted: the request just sets a bit, and the
        // post is made by the pass.
        mRequests->postsSucceed = false;
    }
    mGame->SocketManager(TickMs());
    {
        cCSLock lock(mGame->Lock());
        // A failed post must leave the request bit standing and the complete bit clear, as that is
        // what makes the next pass try again.
        EXPECT_TRUE(GetClientInfo(connection).request.gameToGame);
        EXPECT_FALSE(GetClientInfo(connection).complete.gameToGame);
        mRequests->postsSucceed = true;
    }
    mGame->SocketManager(TickMs());
    cCSLock lock(mGame->Lock());
    const clientInfo& session = GetClientInfo(connection);
    // Once posted, the request bit is gone and the complete and commonDb bits take over, so the
    // move is not posted a second time.
    EXPECT_FALSE(session.request.gameToGame);
    EXPECT_TRUE(session.complete.gameToGame && session.commonDb.gameToGame);
    const PostedRequest move = LastPostOf(0x1007, connection);
    // Stops here when no move was found, since the empty request has no record to copy the fields
    // from.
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

TEST_F(SocketManager, AScheduledMoveWaitsForItsTime)
{
    auto client = Connect();
    PerSocketContext* connection = Newest();
    const std::uint64_t start = TickMs();
    {
        cCSLock lock(mGame->Lock());
        clientInfo& session = GetClientInfo(connection);
        Member(session);
        session.characterIdx = 5;
        ASSERT_TRUE(mGame->RequestGameToGame(connection, (1u << 16) | 101));
        session.gameToGameAt = start + 600'000; // beyond any pass of the game thread's own in this test
    }
    // The tick is handed in, so ten minutes pass without waiting. At start + 599,999 the move is
    // held; at start + 600,000, exactly its time, it goes out.
    mGame->SocketManager(start + 599'999);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(LastPostOf(0x1007, connection).code, 0u) << "not before its time";
        EXPECT_TRUE(GetClientInfo(connection).request.gameToGame);
    }
    mGame->SocketManager(start + 600'000);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(PostsOf(0x1007, connection), 1u);
    EXPECT_TRUE(GetClientInfo(connection).complete.gameToGame);
}

// The record says a character is in the world, but no player was ever added. The save cannot run,
// and the connection must neither keep its save place nor skip the member's logout.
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
    // The first call finds no player, logs it and gives the place back; the second goes on to the
    // logout.
    EXPECT_FALSE(mGame->UpdateComplete(connection, true, false));
    EXPECT_TRUE(Logged("CriticalError UpdateComplete::CharacterIdx(=5) - cPlayer Pointer is NULL."));
    EXPECT_EQ(mGame->mSaveCount, 0u);
    EXPECT_FALSE(mGame->UpdateComplete(connection, true, false));
    EXPECT_EQ(PostsOf(0x1004, connection), 1u);
}

// The pass at start takes one from each count, the one 5 seconds later takes nothing, and the one
// at 10,001 ms takes one again: the saves go 16, 15, 15, 14. A count already at 0 stays there and
// does not wrap round.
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

// Each call of UpdateComplete does one step. For 14 owed bits that makes 18 calls: one to lock the
// player, 14 saves, one to take him out of the world and two for the member, of which only the
// last returns true.
TEST_F(SocketManager, CharacterIsSavedOneStepAPassInTheSaveOrder)
{
    auto client = Connect();
    PerSocketContext* connection = Newest();
    cCSLock lock(mGame->Lock());
    clientInfo& session = GetClientInfo(connection);
    Member(session);
    ASSERT_TRUE(mGame->SocketContextPool().RegisterKey(connection, session.memberIdx));
    session.characterIdx = 5;
    // A mark to find again in the shortcut save, right behind the four bytes of the character
    // index.
    session.shortcutBlock[0] = 0x33;
    // complete bits by number: gameIn, pvpJoin, themeUser, characterUpdate, skillInfluenceUpdate,
    // characterActiveWeapon, skillCoolTime, skillRelease, influenceRelease, recipeCoolTime, shortcut, quest,
    // fortuneData, inventoryCooltime.
    const std::vector<int> order = {2, 16, 20, 5, 10, 6, 11, 9, 8, 19, 13, 15, 18, 4};
    std::uint32_t owed = 0;
    for (int bit : order)
        owed |= 1u << bit;
    SetWord(session.complete, Word(session.complete) | owed | COMPLETE_CHARACTER);
    cPlayer* player = OBJECTMANAGER->AddPlayer(session.memberIdx, 5, u"Saver", 0, 0, "127.0.0.1");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(OBJECTMANAGER->AddPlayer(session.memberIdx, 5, u"Saver", 0, 0, "127.0.0.1"), nullptr);
    // The databases answer the character update, the weapon and shortcut saves at once.
    mRequests->answer = [game = mGame.get(), &session](std::uint32_t code, PerSocketContext* posted) {
        Answer(*game, code, posted);
        if (code == 0x2033)
            session.commonDb.characterUpdate = session.complete.characterUpdate = 0;
        if (code == 0x2038)
            session.commonDb.activeWeapon = session.complete.characterActiveWeapon = 0;
        if (code == 0x20A7)
            session.commonDb.shortcutUpdate = session.complete.shortcut = 0;
    };

    // The first call only locks the player and takes a save place; all the owed bits are still
    // set.
    EXPECT_FALSE(mGame->UpdateComplete(connection, true, false));
    EXPECT_TRUE(player->States().IsGameFinish());
    EXPECT_EQ(Word(session.complete) & owed, owed);
    EXPECT_EQ(mGame->mSaveCount, 1u);
    for (int bit : order)
    {
        EXPECT_FALSE(mGame->UpdateComplete(connection, true, false));
        if (bit == 5)
        {
            // The save logged the inventory first.
            EXPECT_GT(player->Save().GetSnapshotTime(), 0);
        }
        owed &= ~(1u << bit);
        // The member and character bits are masked out because they stay set until every save is
        // done.
        EXPECT_EQ(Word(session.complete) & ~std::uint32_t{COMPLETE_MEMBER | COMPLETE_CHARACTER}, owed) << bit;
    }
    EXPECT_TRUE(session.complete.character);
    // With nothing owed, this call removes the player, clears the character bit and gives the
    // place back.
    EXPECT_FALSE(mGame->UpdateComplete(connection, true, false));
    EXPECT_FALSE(session.complete.character);
    EXPECT_EQ(OBJECTMANAGER->GetPlayer(5), nullptr);
    EXPECT_EQ(mGame->mSaveCount, 0u);
    EXPECT_FALSE(mGame->UpdateComplete(connection, true, false));
    EXPECT_TRUE(mGame->UpdateComplete(connection, true, false));

    std::vector<PostedRequest> posts;
    std::vector<std::uint32_t> codes;
    // 0x2041 is posted without a connection, so it is let in by its code; everything else the game
    // thread posts is left out.
    for (const PostedRequest& post : mJournal->Posts())
        if (post.connection == connection || post.code == 0x2041)
        {
            posts.push_back(post);
            codes.push_back(post.code);
        }
    // Only five posts come from all the steps. The assertion also guards the fixed positions read
    // below.
    ASSERT_EQ(codes, (std::vector<std::uint32_t>{0x2033, 0x2038, 0x20A7, 0x2041, 0x1004}));
    // The logout save: member 77, character 5, reason 9 at +68, forced (the connection's request bit).
    ASSERT_EQ(posts[0].record.size(), 140u);
    EXPECT_EQ(posts[0].record.substr(0, 8), std::string("\x4D\0\0\0\x05\0\0\0", 8));
    EXPECT_EQ(posts[0].record.substr(68, 4), std::string("\x09\0\0\0", 4));
    EXPECT_EQ(posts[0].flags, COMMONDB_CHARACTER_UPDATE);
    EXPECT_EQ(posts[1].record, std::string("\x05\0\0\0\0\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(posts[2].record.size(), 504u);
    EXPECT_EQ(posts[2].record.substr(0, 5), std::string("\x05\0\0\0\x33", 5));
    EXPECT_EQ(posts[3].record, std::string("\x05\0\0\0\0\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(posts[3].connection, nullptr);
}

namespace
{
// The same fixture on channel 102; SetUp of the base class picks the override up.
class PvPChannelExit : public SocketManager
{
protected:
    std::uint32_t Channel() const override { return 102; }
};
} // namespace

TEST_F(PvPChannelExit, ReturnFromTheSecondPvPChannelLogsTheFirst)
{
    cLinkPeer collector;
    ASSERT_TRUE(collector.Open());
    cGameSender sender(collector.Port(), collector.Port(), collector.Port());
    sender.SetPacing(0);
    ASSERT_TRUE(sender.Initialize("127.0.0.1", "127.0.0.1", 1, 32'768));
    mGame->Link().SetLink(&sender, "log-host");
    auto client = Connect();
    PerSocketContext* connection = Newest();
    {
        cCSLock lock(mGame->Lock());
        clientInfo& session = GetClientInfo(connection);
        Member(session);
        session.characterIdx = 5;
        session.gotoCID = (1u << 16) | 4;
        session.request.returnChannel = 1;
    }
    mGame->SocketManager(TickMs());
    std::optional<LogReservedRecord> record;
    // Other datagrams may arrive first and are passed over. When nothing more comes the record
    // stays empty and the test fails below.
    while (auto datagram = collector.Receive())
    {
        if (datagram->Header().tos != TOS_WORLD_LOG_RECORD)
            continue;
        record = cLinkPeer::Read<LogReservedRecord>(datagram->Payload());
        break;
    }
    // The sender is local to this test while the game outlives it, so the link is taken away
    // before the sender is destroyed, and before an assertion can leave the test early.
    mGame->Link().SetLink(nullptr, "");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->kind, eLOG_KIND_RESERVED);
    EXPECT_EQ(record->serverNo, 1u);
    // The record names 101 although this server runs as channel 102.
    EXPECT_EQ(record->event, 101);
    EXPECT_EQ(record->value1, 5u);
    EXPECT_EQ(record->value2, 77u);
}

// A logout ends whatever activity holds a stopped character (a tarot reader or seeker, a stall's owner or visitor)
// and locks him for his save; an activity left holding him would keep him in the world for ever.
TEST_F(SocketManager, ALogoutEndsTheActivityThatHoldsAStoppedCharacter)
{
    for (const std::uint8_t stopState : {1, 2, 3, 4, 5, 6, 7, 8})
    {
        auto client = Connect();
        PerSocketContext* connection = Newest();
        cCSLock lock(mGame->Lock());
        clientInfo& session = GetClientInfo(connection);
        Member(session);
        // Characters 101 to 108, one for each round, so no round meets the player of an earlier
        // one.
        session.characterIdx = 100u + stopState;
        session.complete.character = 1;
        cPlayer* player = OBJECTMANAGER->AddPlayer(session.memberIdx, session.characterIdx, u"Stopped", 0, 0,
                                                   "127.0.0.1");
        ASSERT_NE(player, nullptr);
        player->States().ChangeState(eOBJECT_STATE_STOP);
        player->States().SetStopState(stopState);
        // The player must not be locked beforehand, or the check after the call would prove
        // nothing.
        ASSERT_FALSE(player->States().IsGameFinish());
        EXPECT_FALSE(mGame->UpdateComplete(connection, true, false));
        // Printed as int, because an 8-bit value would come out as a character.
        EXPECT_TRUE(player->States().IsGameFinish()) << "sub-state " << int{stopState};
    }
}
