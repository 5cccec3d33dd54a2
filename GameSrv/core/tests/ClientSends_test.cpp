// The send functions over real loopback sockets: reply sizes, the server move, the channel list, the frame
// numbers, the bound of the pending-send block, and the sends that reach a connection by its handle.
#include "GameSrv/core/tests/GameServerFixture.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/world/WorldSend.h"
#include "common/net/NetAddress.h"
#include "common/tests/TempFolder.h"
#include "common/tests/TestPaths.h"

namespace
{
class ClientSends : public GameServerTest
{
protected:
    void SetUp() override
    {
        GameServerTest::SetUp();
        Start();
        mClient = Connect();
        mConnection = Newest();
    }
    std::unique_ptr<cWorldClient> mClient;
    PerSocketContext* mConnection = nullptr;
};
} // namespace

TEST_F(ClientSends, ResultAckAndMoveFrames)
{
    {
        cCSLock lock(mGame->Lock());
        mGame->Sessions().SendResult(mConnection, NM_NPC, 10, 0x01020304);
        mGame->Sessions().SendAck(mConnection, NM_PARTY, 5);
        mGame->Sessions().SendServerMove(mConnection, 0x0100007F, 14601);
    }
    const auto result = mClient->Read();
    ASSERT_TRUE(result.has_value()) << mClient->LastError();
    EXPECT_EQ(result->header.tos, TOS_SERVER_MESSAGE);
    EXPECT_EQ(result->header.tlen, 14);
    MsgResult reply{};
    std::memcpy(&reply, result->payload.data(), sizeof(reply));
    EXPECT_EQ(reply.head.category, NM_NPC);
    EXPECT_EQ(reply.head.protocol, 10);
    EXPECT_EQ(reply.result, 0x01020304u);

    const auto ack = mClient->Read();
    ASSERT_TRUE(ack.has_value());
    EXPECT_EQ(ack->header.tlen, 10);
    EXPECT_EQ(ack->payload, (std::vector<char>{char(NM_PARTY), 5}));

    const auto move = mClient->Frames().ReadFrame(); // a move frame carries no category: never scrambled
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->header.tos, TOS_SERVER_MOVE);
    EXPECT_EQ(move->header.tlen, 14);
    EXPECT_EQ(move->header.seq, 4u);
}

TEST_F(ClientSends, ChannelListHoldsTheOpenChannelsUpTo22)
{
    {
        cCSLock lock(mGame->Lock());
        ChannelTableEntry* table = mGame->Link().GetChannelTable();
        table[0] = {1, 2};
        table[2] = {1, 5};
        table[29] = {1, 3};
        mGame->Sessions().SendChannelList(mConnection, mGame->GetChannelNo(), mGame->Link().GetChannelTable());
    }
    const auto list = mClient->ReadMessage(NM_USER, NM_USER_CHANNEL_LIST);
    ASSERT_TRUE(list.has_value()) << mClient->LastError();
    ASSERT_EQ(list->payload.size(), 10u + 2 * 5);
    MsgChannelList head{};
    std::memcpy(&head, list->payload.data(), sizeof(head));
    EXPECT_EQ(head.channelNo, 1u);
    EXPECT_EQ(head.count, 2u);
    MsgChannelEntry entries[2]{};
    std::memcpy(entries, list->payload.data() + sizeof(head), sizeof(entries));
    EXPECT_EQ(entries[0].channelNo, 1u);
    EXPECT_EQ(entries[0].status, 2);
    EXPECT_EQ(entries[1].channelNo, 3u);
    EXPECT_EQ(entries[1].status, 5);
}

TEST_F(ClientSends, MemberIndexSendsAndCloseReachTheRegisteredConnectionOnly)
{
    {
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mGame->SocketContextPool().RegisterKey(mConnection, 4242));
        EXPECT_TRUE(mGame->Sessions().SendResult(4242u, NM_CHAT, 3, 9));
        const char data[] = {NM_CHAT, 5, 'h', 'i'};
        EXPECT_TRUE(mGame->Sessions().SendData(4242u, data, sizeof(data)));
        EXPECT_FALSE(mGame->Sessions().SendData(4243u, data, sizeof(data)));
    }
    const auto result = mClient->ReadMessage(NM_CHAT, 3);
    ASSERT_TRUE(result.has_value()) << mClient->LastError();
    const auto data = mClient->Read();
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->payload, (std::vector<char>{NM_CHAT, 5, 'h', 'i'}));
    EXPECT_FALSE(mGame->Sessions().CloseSocketByIndex(4243));
    EXPECT_TRUE(mGame->Sessions().CloseSocketByIndex(4242));
    EXPECT_TRUE(mClient->WaitClosed());
}

// A handle reaches its connection while it is the member's; once the connection is released and its record taken
// by a new accept of the same member, the old handle reaches nobody, one by one or in a list.
TEST_F(ClientSends, AHandleReachesItsConnectionOnlyAndAReleasedOneNobody)
{
    const char data[] = {NM_CHAT, 5, 'h', 'i'};
    SOCKET handle = INVALID_SOCKET;
    {
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mGame->SocketContextPool().RegisterKey(mConnection, 4242));
        handle = mConnection->socket;
        EXPECT_TRUE(mGame->Sessions().SendDataByHandle(handle, data, sizeof(data)));
    }
    const auto reached = mClient->Read();
    ASSERT_TRUE(reached.has_value()) << mClient->LastError();
    EXPECT_EQ(reached->payload, (std::vector<char>{NM_CHAT, 5, 'h', 'i'}));
    {
        cCSLock lock(mGame->Lock());
        mGame->Sessions().ReleaseConnection(mConnection);
    }
    auto again = Connect();
    PerSocketContext* reused = Newest();
    ASSERT_EQ(reused, mConnection);
    {
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mGame->SocketContextPool().RegisterKey(reused, 4242));
        EXPECT_FALSE(mGame->Sessions().SendDataByHandle(handle, data, sizeof(data)));
        const SOCKET stale[] = {handle};
        mGame->Sessions().SendDataToEach(stale, data, sizeof(data));
        mGame->Sessions().SendAck(reused, NM_CHAT, 99);
        // A connection handed to another server has given its key up: its handle reaches it no more.
        ASSERT_TRUE(mGame->SocketContextPool().UnregisterKey(reused));
        EXPECT_FALSE(mGame->Sessions().SendDataByHandle(reused->socket, data, sizeof(data)));
    }
    const auto first = again->Read();
    ASSERT_TRUE(first.has_value()) << again->LastError();
    EXPECT_EQ(first->payload, (std::vector<char>{NM_CHAT, 99}));
}

TEST_F(ClientSends, MessageGivenBackLeavesNoGapAndAnAbsentMemberGetsNothing)
{
    {
        cCSLock lock(mGame->Lock());
        MsgRoot unsent;
        mGame->Sessions().GetMsgRoot(unsent, mConnection, NM_CHAT, 1);
        mGame->Sessions().ReleaseMsgRoot(unsent, 2);
        MsgRoot nobody;
        EXPECT_EQ(mGame->Sessions().GetMsgRoot(nobody, 4242u, NM_CHAT, 1), nullptr);
        EXPECT_FALSE(mGame->Sessions().SendResult(4242u, NM_CHAT, 1, 0));
        mGame->Sessions().SendAck(mConnection, NM_CHAT, 2);
    }
    // The frame layer checks that the numbers run 1, 2, ...
    const auto ack = mClient->Read();
    ASSERT_TRUE(ack.has_value()) << mClient->LastError();
    EXPECT_EQ(ack->header.seq, 2u);
}

TEST_F(ClientSends, FramesBeyondThePendingBlockWaitForTheNextFlushInOrder)
{
    // 16,384 + (8 + second) + 10 (an acknowledgement) bytes queued before the next flush: what does not fit one
    // flush's worth waits behind it, and the client still gets every frame, in order.
    struct Case
    {
        std::uint32_t second;
        std::uint32_t pending; // once queued
    } cases[] = {{16366, CLIENT_SEND_BLOCK}, {16367, CLIENT_SEND_BLOCK + 1}};
    for (const Case& c : cases)
    {
        auto client = Connect();
        PerSocketContext* connection = Newest();
        {
            cCSLock lock(mGame->Lock());
            ASSERT_EQ(connection->sendLength, 0u); // the welcome is gone
            MsgRoot first;
            mGame->Sessions().GetMsgRoot(first, connection, NM_CHAT, 1);
            mGame->Sessions().SendPacket(first, 16384 - 8);
            MsgRoot second;
            mGame->Sessions().GetMsgRoot(second, connection, NM_CHAT, 1);
            mGame->Sessions().SendPacket(second, c.second);
            mGame->Sessions().SendAck(connection, NM_CHAT, 2);
            EXPECT_FALSE(connection->flags & SOCKET_FLAG_CLOSING) << c.second;
            EXPECT_EQ(connection->sendLength, c.pending) << c.second;
        }
        for (const std::size_t length : {std::size_t{16384 - 8}, std::size_t{c.second}, std::size_t{2}})
        {
            const auto frame = client->Read();
            ASSERT_TRUE(frame.has_value()) << client->LastError();
            EXPECT_EQ(frame->payload.size(), length);
        }
    }
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("PendingSend"), std::string::npos) << line;
}

TEST_F(ClientSends, OutputBeyondTheBlockAndTheOutputLimitCloses)
{
    // Two whole frames fill the block and the output limit's worth more wait behind it: the next one closes.
    constexpr std::uint32_t kFrame = 16384;
    constexpr std::uint32_t kFitting = (CLIENT_SEND_BLOCK + CLIENT_MAX_UNSENT) / kFrame;
    cCSLock lock(mGame->Lock());
    for (std::uint32_t frame = 1; frame <= kFitting + 1; ++frame)
    {
        MsgRoot msg;
        ASSERT_NE(mGame->Sessions().GetMsgRoot(msg, mConnection, NM_CHAT, 1), nullptr);
        mGame->Sessions().SendPacket(msg, kFrame - 8);
        ASSERT_EQ(bool(mConnection->flags & SOCKET_FLAG_CLOSING), frame == kFitting + 1) << frame;
    }
    const std::string limit = std::to_string(CLIENT_SEND_BLOCK + CLIENT_MAX_UNSENT);
    EXPECT_TRUE(Logged("WARNING - cGameProcess::PushSendBuffer:PendingSend(=" + limit + ") + Frame(=16384) over " +
                       limit + " bytes:INETNUM(=127.0.0.1)."));
}

// Frames to many are admitted when the flush files them: one that takes a recipient past the output limit ends that
// recipient alone, with the line a frame to one writes, and the others still get it.
TEST_F(ClientSends, AFrameToManyPastTheOutputLimitEndsOnlyThatRecipient)
{
    constexpr std::uint32_t kFrame = 16384;
    constexpr std::uint32_t kFitting = (CLIENT_SEND_BLOCK + CLIENT_MAX_UNSENT) / kFrame;
    auto other = Connect();
    PerSocketContext* otherConnection = Newest();
    std::string payload(kFrame - 8, 'x');
    payload[0] = static_cast<char>(NM_CHAT);
    {
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mGame->SocketContextPool().RegisterKey(mConnection, 9201));
        ASSERT_TRUE(mGame->SocketContextPool().RegisterKey(otherConnection, 9202));
        for (std::uint32_t frame = 1; frame <= kFitting; ++frame)
        {
            MsgRoot msg;
            ASSERT_NE(mGame->Sessions().GetMsgRoot(msg, mConnection, NM_CHAT, 1), nullptr);
            mGame->Sessions().SendPacket(msg, kFrame - 8);
        }
        const SOCKET to[] = {mConnection->socket, otherConnection->socket};
        mGame->Sessions().SendDataToEach(to, payload.data(), static_cast<std::uint32_t>(payload.size()));
        ASSERT_FALSE(mConnection->flags & SOCKET_FLAG_CLOSING);
        mGame->Sessions().IoContextPresent();
        EXPECT_TRUE(mConnection->flags & SOCKET_FLAG_ENDED);
        EXPECT_FALSE(otherConnection->flags & SOCKET_FLAG_CLOSING);
    }
    const std::string limit = std::to_string(CLIENT_SEND_BLOCK + CLIENT_MAX_UNSENT);
    EXPECT_TRUE(Logged("WARNING - cGameProcess::PushSendBuffer:PendingSend(=" + limit + ") + Frame(=16384) over " +
                       limit + " bytes:INETNUM(=127.0.0.1)."));
    const auto frame = other->Read();
    ASSERT_TRUE(frame.has_value()) << other->LastError();
    EXPECT_EQ(frame->payload, std::vector<char>(payload.begin(), payload.end()));
}

// What was sent to a connection before it closed goes out before its end, a frame to many as a frame to one.
TEST_F(ClientSends, FramesSentBeforeACloseGoOutBeforeTheEnd)
{
    {
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mGame->SocketContextPool().RegisterKey(mConnection, 9203));
        const char notice[] = {static_cast<char>(NM_CHAT), 7, 'b', 'y', 'e'};
        const SOCKET to[] = {mConnection->socket};
        mGame->Sessions().SendDataToEach(to, notice, sizeof(notice));
        mGame->Sessions().SendAck(mConnection, NM_CHAT, 8);
        mGame->Sessions().CloseSocket(mConnection);
        // Sent after the close: not admitted.
        mGame->Sessions().SendDataToEach(to, notice, sizeof(notice));
        mGame->Sessions().SendAck(mConnection, NM_CHAT, 9);
    }
    const auto notice = mClient->Read();
    ASSERT_TRUE(notice.has_value()) << mClient->LastError();
    EXPECT_EQ(notice->payload, (std::vector<char>{char(NM_CHAT), 7, 'b', 'y', 'e'}));
    const auto ack = mClient->Read();
    ASSERT_TRUE(ack.has_value()) << mClient->LastError();
    EXPECT_EQ(ack->payload, (std::vector<char>{char(NM_CHAT), 8}));
    EXPECT_FALSE(mClient->Read().has_value());
}

// A client entering a crowd is sent every player in sight in one frame: a thousand appear records do not make it a
// client that does not read.
TEST_F(ClientSends, ACrowdsAppearRecordsInOneFrameDoNotClose)
{
    constexpr std::uint32_t kAppear = 400;
    {
        cCSLock lock(mGame->Lock());
        for (int player = 0; player < 1000; ++player)
        {
            MsgRoot msg;
            ASSERT_NE(mGame->Sessions().GetMsgRoot(msg, mConnection, NM_CHAT, 1), nullptr);
            mGame->Sessions().SendPacket(msg, kAppear - 8);
        }
        EXPECT_FALSE(mConnection->flags & SOCKET_FLAG_CLOSING);
    }
    for (int player = 0; player < 1000; ++player)
    {
        {
            cCSLock lock(mGame->Lock());
            mGame->Sessions().IoContextPresent();
        }
        const auto frame = mClient->Read();
        ASSERT_TRUE(frame.has_value()) << player << ": " << mClient->LastError();
        ASSERT_EQ(frame->payload.size(), kAppear - 8) << player;
    }
}

// A client that stops reading: once the socket takes no more, output beyond the waiting bound closes the
// connection, and the TCP server's line goes to the world server's log.
TEST_F(ClientSends, OutputAClientDoesNotReadIsBoundedAndLogged)
{
    constexpr int kMostPasses = 100'000; // far more than loopback buffers hold; the bound is hit long before
    bool closing = false;
    sockaddr_in peer{}; // read under the lock: a released record forgets it
    for (int pass = 0; pass < kMostPasses && !closing; ++pass)
    {
        cCSLock lock(mGame->Lock());
        MsgRoot frame;
        ASSERT_NE(mGame->Sessions().GetMsgRoot(frame, mConnection, NM_CHAT, 1), nullptr);
        mGame->Sessions().SendPacket(frame, 16384 - 8);
        mGame->Sessions().IoContextPresent();
        closing = mConnection->flags & SOCKET_FLAG_CLOSING;
        peer = mConnection->addr;
    }
    ASSERT_TRUE(closing);
    const std::string line = "cIocpServer::SendExec - " + FormatAddress(peer) +
                             " has more than " + std::to_string(CLIENT_MAX_UNSENT) +
                             " bytes of output waiting; the connection is closed.";
    EXPECT_TRUE(Logged(line));
}

// A connection the server closes ends for its client at once, though its record stays held while its save runs:
// one too far behind loses what waited, another is written what was queued before the close.
TEST_F(ClientSends, AClosedClientSeesTheEndWhileItsRecordIsHeld)
{
    const auto queueFrame = [this](PerSocketContext* connection) {
        MsgRoot msg;
        ASSERT_NE(mGame->Sessions().GetMsgRoot(msg, connection, NM_CHAT, 1), nullptr);
        mGame->Sessions().SendPacket(msg, 16384 - 8);
    };
    struct Case
    {
        const char* what;
        std::function<void(PerSocketContext*)> close; // under the game lock
        bool replied;                                 // a reply was queued before the close
    } cases[] = {
        {"its output passes the bound within one frame",
         [&](PerSocketContext* connection) {
             while (!(connection->flags & SOCKET_FLAG_CLOSING))
                 queueFrame(connection);
         },
         false},
        {"it does not read what its socket was given",
         [&](PerSocketContext* connection) {
             while (!(connection->flags & SOCKET_FLAG_CLOSING))
             {
                 queueFrame(connection);
                 mGame->Sessions().IoContextPresent();
             }
         },
         false},
        {"the server closes it behind a reply",
         [this](PerSocketContext* connection) {
             mGame->Sessions().SendResult(connection, NM_CHAT, 3, 9);
             mGame->Sessions().CloseSocket(connection);
         },
         true},
    };
    {
        cCSLock lock(mGame->Lock());
        mRequests->answer = nullptr; // every logout stays in flight: the records stay held
    }
    std::uint32_t member = 700;
    for (const Case& c : cases)
    {
        auto client = Connect();
        PerSocketContext* connection = Newest();
        const SOCKET socket = SocketOf(connection);
        {
            cCSLock lock(mGame->Lock());
            clientInfo& session = GetClientInfo(connection);
            session.complete.member = 1;
            session.memberIdx = ++member;
            session.loginIdx = member;
            c.close(connection);
        }
        if (c.replied)
        {
            EXPECT_TRUE(client->ReadMessage(NM_CHAT, 3).has_value()) << c.what << ": " << client->LastError();
        }
        EXPECT_TRUE(client->WaitClosed()) << c.what;
        EXPECT_TRUE(WaitUntil([&] { return PostsOf(0x1004).size() == member - 700; })) << c.what;
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(connection->socket, socket) << c.what; // the save in flight holds the record
        EXPECT_TRUE(connection->flags & SOCKET_FLAG_ENDED) << c.what;
    }
}

TEST_F(ClientSends, OverflowingContextIsDumpedAndKept)
{
    cTempFolder folder{"iodump"};
    std::filesystem::current_path(folder.Path());
    PerIoContext* context = mGame->Sessions().AllocIoContext(IO_REQUEST_SEND);
    WritePacketHeader(context->buffer, 0, TOS_SERVER_MESSAGE, 10, 3);
    context->buffer[8] = NM_CHAT;
    context->buffer[9] = 9;
    ScramblePayload(mTable, 0, 10, context->buffer); // as a queued frame is
    context->offset = context->length;
    context->internalHigh = 1;
    mGame->Sessions().ReleaseIoContext(context, "Test");
    EXPECT_TRUE(Logged("WARNING - cGameProcess::ReleaseIoContext:Error(=0x00000001h) / CallStack(=Test)."));
    std::vector<std::filesystem::path> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        dumps.push_back(entry.path());
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0].filename().string().rfind("GAMESRV_RELEASEIOCONTEXT_", 0), 0u);
    std::stringstream text;
    text << std::ifstream(dumps[0]).rdbuf();
    EXPECT_EQ(text.str().rfind("IP:0.0.0.0 / offset:16384 / length:16384 / internal:0 / internalHigh:1 / "
                               "requestType:1 / requestResult:0 / iParam:0x0000 / lParam:0x0000\n"
                               "ver:0, hlen:8, tos:6, tlen:10, seq:3\nCategory:7, Protocol:9\n\nbuffer:",
                               0),
              0u)
        << text.str().substr(0, 300);
    // The record stayed busy; put right, it goes back.
    context->offset = 0;
    context->internalHigh = 0;
    mGame->Sessions().ReleaseIoContext(context);
    std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
}

TEST_F(ClientSends, ContextThatCannotGoBackIsLoggedByTheSendFunction)
{
    cTempFolder folder{"iodump"};
    std::filesystem::current_path(folder.Path());
    struct Case
    {
        bool sent;
        const char* line;
    };
    for (const Case& c : {Case{false, "WARNING - cGameProcess::ReleaseMsgRoot:Error(=0x00000001h)"},
                          Case{true, "WARNING - cGameProcess::SendExec:Error(=0x00000001h)"}})
    {
        cCSLock lock(mGame->Lock());
        MsgRoot msg;
        ASSERT_NE(mGame->Sessions().GetMsgRoot(msg, mConnection, NM_CHAT, 9), nullptr);
        PerIoContext* context = msg.context;
        context->internalHigh = context->length; // the pool refuses a record that claims more than it holds
        if (c.sent)
            mGame->Sessions().SendPacket(msg, 2);
        else
            mGame->Sessions().ReleaseMsgRoot(msg, 2);
        EXPECT_TRUE(Logged(c.line)) << c.line;
        context->offset = 0;
        context->internalHigh = 0;
        mGame->Sessions().ReleaseIoContext(context);
    }
    EXPECT_FALSE(Logged("WARNING - cGameProcess::ReleaseIoContext:Error(=0x00000001h)"));
    std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
}

// The I/O threads write each flush's output, several threads at once: a connection's frames still arrive whole and
// numbered in order across many flushes, large ones (written in parts) among small ones.
TEST_F(ClientSends, FramesOfManyFlushesArriveInOrder)
{
    constexpr int kFlushes = 120;
    std::vector<std::size_t> lengths;
    for (int flush = 0; flush < kFlushes; ++flush)
        for (const std::size_t length : {std::size_t{2}, std::size_t{9000} + flush, std::size_t{40}})
            lengths.push_back(length);
    // The client reads while the frames are queued, so what waits never depends on the sockets' buffer sizes.
    std::vector<std::size_t> read;
    std::string readError;
    std::thread reader([&] {
        for (std::size_t i = 0; i < lengths.size(); ++i)
        {
            const auto frame = mClient->Read(); // the frame layer checks that the numbers run 1, 2, ...
            if (!frame)
            {
                readError = std::to_string(i) + ": " + mClient->LastError();
                return;
            }
            read.push_back(frame->payload.size());
        }
    });
    bool built = true; // an assertion may not leave the reader running: a failure ends the loop instead
    for (std::size_t i = 0; built && i < lengths.size(); i += 3)
    {
        cCSLock lock(mGame->Lock());
        for (std::size_t j = i; built && j < i + 3; ++j)
        {
            MsgRoot msg;
            built = mGame->Sessions().GetMsgRoot(msg, mConnection, NM_CHAT, 1) != nullptr;
            if (built)
                mGame->Sessions().SendPacket(msg, static_cast<std::uint32_t>(lengths[j]));
        }
        mGame->Sessions().IoContextPresent(); // the game thread's own flushes run between these
    }
    reader.join();
    ASSERT_TRUE(built);
    ASSERT_TRUE(readError.empty()) << readError;
    EXPECT_EQ(read, lengths);
    EXPECT_FALSE(IsClosing(mConnection));
}

// An idle connection holds its receive block and nothing else: no receive buffer waits on it, and its output lives
// in chunks of the shared store only until it is written.
TEST_F(ClientSends, AnIdleConnectionHoldsOnlyItsReceiveBlock)
{
    std::vector<std::unique_ptr<cWorldClient>> clients;
    for (int i = 0; i < 8; ++i)
        clients.push_back(Connect());
    const std::size_t connections = clients.size() + 1;
    const auto idle = [&] {
        cCSLock lock(mGame->Lock());
        std::uint32_t busy = 0, free = 0, total = 0;
        mGame->GetIoContextCount(busy, free, total);
        return busy == 0 && mGame->SocketContextPool().GetBlockBytes() == connections * CLIENT_RECV_BLOCK;
    };
    EXPECT_TRUE(WaitUntil(idle));

    {
        cCSLock lock(mGame->Lock());
        mGame->Sessions().SendAck(mConnection, NM_CHAT, 2);
        EXPECT_EQ(mConnection->sendLength, 10u);
    }
    EXPECT_TRUE(mClient->ReadMessage(NM_CHAT, 2).has_value()) << mClient->LastError();
    EXPECT_TRUE(WaitUntil(idle));
    // Bytes that come wake the connection: it takes a buffer for them (here a keep-alive, which moves the
    // deadline), and gives it back.
    const auto deadline = [&] {
        cCSLock net(mGame->NetLock());
        return mConnection->timeout;
    };
    const std::uint64_t before = deadline();
    ASSERT_TRUE(mClient->KeepAlive()) << mClient->LastError();
    EXPECT_TRUE(WaitUntil([&] { return deadline() != before; }));
    EXPECT_TRUE(WaitUntil(idle));
}

namespace
{
class GridSends : public ChatTalkTest
{
protected:
    // The frames the speaker got before an acknowledgement sent now (sight messages among them).
    std::vector<std::vector<char>> Received(Speaker& speaker)
    {
        {
            cCSLock lock(mGame->Lock());
            mGame->Sessions().SendAck(speaker.connection, NM_CHAT, 99);
        }
        std::vector<std::vector<char>> frames;
        for (auto next = speaker.client->Read(); next.has_value(); next = speaker.client->Read())
        {
            if (next->payload == std::vector<char>{char(NM_CHAT), 99})
                return frames;
            frames.push_back(next->payload);
        }
        ADD_FAILURE() << speaker.client->LastError();
        return frames;
    }
};
} // namespace

// A message to those in sight reaches each player whose window holds the sender's cell once, the sender left out
// when asked, and nobody beyond sight.
TEST_F(GridSends, ABroadcastReachesEachPlayerInSightOnce)
{
    Speaker& sender = Join(801, 1801, u"Sender");
    Speaker& near = Join(802, 1802, u"Near", 6500.0f, 6000.0f);
    Speaker& far = Join(803, 1803, u"Far", 40000.0f, 40000.0f);
    const std::vector<char> all{char(NM_CHAT), 7, 'a'}, others{char(NM_CHAT), 7, 'o'};
    {
        cCSLock lock(mGame->Lock());
        mGame->QuickSend(sender.player, all.data(), static_cast<std::uint32_t>(all.size()));
        SendToPlayersAround(*sender.player, true, others.data(), others.size());
    }
    const struct
    {
        Speaker& speaker;
        long all, others;
    } cases[] = {{sender, 1, 0}, {near, 1, 1}, {far, 0, 0}};
    for (const auto& c : cases)
    {
        const std::vector<std::vector<char>> frames = Received(c.speaker);
        EXPECT_EQ(std::count(frames.begin(), frames.end(), all), c.all) << c.speaker.player->GetObjectId();
        EXPECT_EQ(std::count(frames.begin(), frames.end(), others), c.others) << c.speaker.player->GetObjectId();
    }
}
