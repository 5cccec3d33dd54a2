#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <asio.hpp>

#include "common/Clock.h"
#include "common/net/NetAddress.h"
#include "common/tests/WaitUntil.h"
#include "common/tests/net_descriptor_shortage.h"
#include "common/tests/net_framed_server.h"
#include "tools/testkit/FrameClient.h"

namespace
{
constexpr std::uint32_t kIoBufferSize = 1024;

class TcpServerTest : public ::testing::Test
{
protected:
    void Start(std::uint32_t maxConnections = 0)
    {
        mServer.SetMaxConnections(maxConnections);
        ASSERT_TRUE(mServer.Initialize("127.0.0.1", 0, 1, kIoBufferSize));
    }
    std::unique_ptr<cFrameClient> Connect()
    {
        auto client = std::make_unique<cFrameClient>();
        EXPECT_TRUE(client->Connect("127.0.0.1", mServer.GetListenPort())) << client->LastError();
        return client;
    }
    // A connection the server resets at once may already be gone when the connect completes.
    bool ConnectIsClosed()
    {
        cFrameClient client;
        return !client.Connect("127.0.0.1", mServer.GetListenPort()) || client.WaitClosed();
    }
    std::uint64_t OnlyTimeout()
    {
        cCSLock lock(mServer.Lock());
        PerSocketContext* connection = mServer.SocketContextPool().GetBusyHead();
        return connection ? connection->timeout : 0;
    }

    // The server's operational lines from now on.
    void CaptureLog()
    {
        mServer.SetLog([this](const std::string& line) {
            std::lock_guard guard(mLinesLock);
            mLines.push_back(line);
        });
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard guard(mLinesLock);
        return mLines;
    }

    std::mutex mLinesLock;
    std::vector<std::string> mLines;
    cFramedServer mServer;
};

// A frame to send: its TOS and SEQ; seq 0 means "the client's next number".
struct SentFrame
{
    std::uint8_t tos;
    std::uint32_t seq;
    std::string keepAlivePayload = {}; // data frames carry their own numbered payload
};

struct NumberingCase
{
    const char* name;
    std::vector<SentFrame> frames;
    std::size_t delivered; // data frames delivered before the close, or all of them when still open
    bool closes;
};

TEST_F(TcpServerTest, FrameNumbering)
{
    const std::vector<NumberingCase> cases = {
        {"in order", {{kTosData, 1}, {kTosData, 2}, {kTosData, 3}}, 3, false},
        {"repeated number", {{kTosData, 1}, {kTosData, 1}}, 1, true},
        {"skipped number", {{kTosData, 1}, {kTosData, 3}}, 1, true},
        {"first frame not 1", {{kTosData, 2}}, 0, true},
        {"keep-alives consume numbers", {{kTosKeepAlive, 1}, {kTosData, 2}, {kTosKeepAlive, 3}, {kTosData, 4}}, 2, false},
        {"data after keep-alive reusing its number", {{kTosKeepAlive, 1}, {kTosData, 1}}, 0, true},
        {"keep-alive carrying payload", {{kTosData, 1}, {kTosKeepAlive, 2, "xy"}, {kTosData, 3}}, 1, true},
    };
    Start();
    std::size_t total = 0;
    for (const NumberingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto client = Connect();
        std::uint32_t index = 0;
        for (const SentFrame& f : c.frames)
        {
            const std::string payload =
                f.tos == kTosData ? "n" + std::to_string(index++) + ".." : f.keepAlivePayload;
            ASSERT_TRUE(client->SendRaw(cFrameClient::BuildFrame(8, f.tos, static_cast<std::uint16_t>(8 + payload.size()), f.seq, payload)));
        }
        total += c.delivered;
        if (c.closes)
        {
            EXPECT_TRUE(client->WaitClosed());
        }
        EXPECT_TRUE(mServer.WaitFrames(total));
        // A correctly numbered probe proves an open connection still takes frames.
        if (!c.closes)
        {
            ASSERT_TRUE(client->SendRaw(cFrameClient::BuildFrame(8, kTosData, 8, static_cast<std::uint32_t>(c.frames.size() + 1))));
            EXPECT_TRUE(mServer.WaitFrames(++total));
        }
        EXPECT_EQ(mServer.Frames().size(), total);
    }
}

struct HeaderCase
{
    const char* name;
    std::uint8_t hlen;
    std::uint16_t tlen;
    bool closes;
};

TEST_F(TcpServerTest, HeaderChecks)
{
    const std::vector<HeaderCase> cases = {
        {"header-only frame", 8, 8, false},
        {"HLEN 7", 7, 8, true},
        {"HLEN 9", 9, 8, true},
        {"TLEN 7", 8, 7, true},
        {"TLEN 0", 8, 0, true},
    };
    Start();
    std::size_t delivered = 0;
    for (const HeaderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto client = Connect();
        ASSERT_TRUE(client->SendRaw(cFrameClient::BuildFrame(c.hlen, kTosData, c.tlen, 1)));
        if (c.closes)
        {
            EXPECT_TRUE(client->WaitClosed());
            continue;
        }
        EXPECT_TRUE(mServer.WaitFrames(++delivered));
        EXPECT_EQ(mServer.Frames().back(), "");
    }
    EXPECT_EQ(mServer.Frames().size(), delivered);
}

TEST_F(TcpServerTest, UnacceptedTosCloses)
{
    Start();
    auto client = Connect();
    ASSERT_TRUE(client->SendFrame(3, "x"));
    EXPECT_TRUE(client->WaitClosed());
    EXPECT_TRUE(mServer.Frames().empty());
}

TEST_F(TcpServerTest, FrameSplitAcrossReadsIsReassembled)
{
    Start();
    auto client = Connect();
    const std::vector<char> frame = client->NextFrame(kTosData, "split into single bytes");
    for (std::size_t i = 0; i + 1 < frame.size(); ++i)
    {
        ASSERT_TRUE(client->SendRaw(&frame[i], 1));
        EXPECT_TRUE(mServer.Frames().empty());
    }
    ASSERT_TRUE(client->SendRaw(&frame.back(), 1));
    ASSERT_TRUE(mServer.WaitFrames(1));
    EXPECT_EQ(mServer.Frames(), std::vector<std::string>{"split into single bytes"});
}

TEST_F(TcpServerTest, TwoAndAHalfFramesInOneWriteAreDeliveredInOrder)
{
    Start();
    auto client = Connect();
    std::vector<char> bytes;
    for (const char* text : {"first", "second", "third"})
    {
        const std::vector<char> frame = client->NextFrame(kTosData, text);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    const std::size_t half = bytes.size() - 5;
    ASSERT_TRUE(client->SendRaw(bytes.data(), half));
    ASSERT_TRUE(mServer.WaitFrames(2));
    EXPECT_EQ(mServer.Frames().size(), 2u);
    ASSERT_TRUE(client->SendRaw(bytes.data() + half, bytes.size() - half));
    ASSERT_TRUE(mServer.WaitFrames(3));
    EXPECT_EQ(mServer.Frames(), (std::vector<std::string>{"first", "second", "third"}));
}

// Idle connections hold no receive buffer: each waits for bytes without one, takes one when they come (a partial
// frame keeps its buffer until the frame is whole) and gives it back.
TEST_F(TcpServerTest, IdleConnectionsHoldNoReceiveBuffer)
{
    Start();
    std::vector<std::unique_ptr<cFrameClient>> clients;
    for (int i = 0; i < 6; ++i)
        clients.push_back(Connect());
    const auto busyContexts = [&] {
        std::uint32_t busy = 0, free = 0, total = 0;
        mServer.GetIoContextCount(busy, free, total);
        return busy;
    };
    ASSERT_TRUE(WaitUntil([&] { return mServer.Accepted() == static_cast<int>(clients.size()); }));
    EXPECT_TRUE(WaitUntil([&] { return busyContexts() == 0; }));

    const std::vector<char> frame = clients[0]->NextFrame(kTosData, "in two parts");
    ASSERT_TRUE(clients[0]->SendRaw(frame.data(), 5));
    EXPECT_TRUE(WaitUntil([&] { return busyContexts() == 1; })); // the partial frame's
    ASSERT_TRUE(clients[0]->SendRaw(frame.data() + 5, frame.size() - 5));
    ASSERT_TRUE(mServer.WaitFrames(1));
    EXPECT_EQ(mServer.Frames(), std::vector<std::string>{"in two parts"});
    EXPECT_TRUE(WaitUntil([&] { return busyContexts() == 0; }));
}

TEST_F(TcpServerTest, FrameLongerThanReceiveBufferClosesAtOnce)
{
    Start();
    auto client = Connect();
    // Only the header is sent: the connection must close without waiting for the rest.
    ASSERT_TRUE(client->SendRaw(cFrameClient::BuildFrame(8, kTosData, kIoBufferSize + 1, 1)));
    EXPECT_TRUE(client->WaitClosed());
}

TEST_F(TcpServerTest, FrameFillingReceiveBufferExactlyIsDelivered)
{
    Start();
    auto client = Connect();
    const std::string payload(kIoBufferSize - sizeof(PacketHeader), 'p');
    ASSERT_TRUE(client->SendFrame(kTosData, payload));
    ASSERT_TRUE(mServer.WaitFrames(1));
    EXPECT_EQ(mServer.Frames().front(), payload);
}

TEST_F(TcpServerTest, DataFramesDoNotMoveTheKeepAliveDeadline)
{
    cManualClock clock;
    Start();
    auto client = Connect();
    ASSERT_TRUE(mServer.WaitBusyConnections(1));
    EXPECT_EQ(OnlyTimeout(), clock.Now() + kKeepAliveMs);
    clock.Advance(kKeepAliveMs - 1);
    ASSERT_TRUE(client->SendFrame(kTosData, "busy but silent on keep-alives"));
    ASSERT_TRUE(mServer.WaitFrames(1));
    ASSERT_TRUE(mServer.WaitBackendPasses());
    clock.Advance(2);
    EXPECT_TRUE(client->WaitClosed());
}

TEST_F(TcpServerTest, KeepAliveMovesTheDeadline)
{
    cManualClock clock;
    Start();
    auto client = Connect();
    ASSERT_TRUE(mServer.WaitBusyConnections(1));
    const std::uint64_t accepted = clock.Now();
    clock.Advance(100'000);
    ASSERT_TRUE(client->SendKeepAlive());
    ASSERT_TRUE(client->SendFrame(kTosData, "after keep-alive"));
    ASSERT_TRUE(mServer.WaitFrames(1));
    EXPECT_EQ(OnlyTimeout(), accepted + 100'000 + kKeepAliveMs);

    // Past the accept deadline the connection still takes frames.
    clock.Set(accepted + kKeepAliveMs + 1);
    ASSERT_TRUE(mServer.WaitBackendPasses());
    ASSERT_TRUE(client->SendFrame(kTosData, "still open"));
    ASSERT_TRUE(mServer.WaitFrames(2));

    clock.Set(accepted + 100'000 + kKeepAliveMs + 1);
    EXPECT_TRUE(client->WaitClosed());
}

TEST_F(TcpServerTest, SendQueueLimitRefusesAndReleases)
{
    Start();
    mServer.mHoldSends = true;
    ASSERT_TRUE(mServer.WaitBackendPasses());
    for (std::uint32_t i = 0; i < cContextQueue::kCapacity; ++i)
    {
        PerIoContext* context = mServer.IoContextPool().AllocIoContext(INVALID_SOCKET, IO_REQUEST_SEND);
        context->offset = 1;
        ASSERT_TRUE(mServer.SendPost(context));
    }
    std::uint32_t busy = 0, free = 0, total = 0;
    mServer.GetIoContextCount(busy, free, total);
    EXPECT_EQ(busy, cContextQueue::kCapacity);

    PerIoContext* refused = mServer.IoContextPool().AllocIoContext(INVALID_SOCKET, IO_REQUEST_SEND);
    refused->offset = 1;
    EXPECT_FALSE(mServer.SendPost(refused));
    mServer.GetIoContextCount(busy, free, total);
    EXPECT_EQ(busy, cContextQueue::kCapacity);
    EXPECT_EQ(free, 1u);

    // Queued sends for no connection are released by the flush.
    mServer.mHoldSends = false;
    ASSERT_TRUE(mServer.WaitBackendPasses());
    mServer.GetIoContextCount(busy, free, total);
    EXPECT_EQ(busy, 0u);
}

TEST_F(TcpServerTest, AcceptingGoesOnWhenNoRecordCanBeHad)
{
    Start(1);
    auto first = Connect();
    ASSERT_TRUE(first->SendFrame(kTosData, "first"));
    ASSERT_TRUE(mServer.WaitFrames(1));

    EXPECT_TRUE(ConnectIsClosed());

    first->Disconnect();
    ASSERT_TRUE(mServer.WaitBusyConnections(0));
    auto third = Connect();
    ASSERT_TRUE(third->SendFrame(kTosData, "third"));
    ASSERT_TRUE(mServer.WaitFrames(2));
    EXPECT_EQ(mServer.Frames().back(), "third");
}

// At the limit a newcomer takes the place of the oldest connection that never sent a frame; one that has spoken
// stays. The change is logged.
TEST_F(TcpServerTest, AtTheLimitANewConnectionReplacesTheOldestSilentOne)
{
    CaptureLog();
    Start(2);
    auto talking = Connect();
    ASSERT_TRUE(talking->SendFrame(kTosData, "a"));
    ASSERT_TRUE(mServer.WaitFrames(1));
    auto silent = Connect();
    ASSERT_TRUE(mServer.WaitBusyConnections(2));

    auto newcomer = Connect();
    EXPECT_TRUE(silent->WaitClosed());
    ASSERT_TRUE(newcomer->SendFrame(kTosData, "b"));
    ASSERT_TRUE(talking->SendFrame(kTosData, "c"));
    ASSERT_TRUE(mServer.WaitFrames(3));
    const auto frames = mServer.Frames();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "b"), 1);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "c"), 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{
                         "cIocpServer::AcceptThread - 2 connections: 1 silent ones closed and 0 new ones refused since "
                         "the last line."});
}

// Before admission a connection lives the admission window at most, keep-alives or not. Admission starts a full
// keep-alive period, however little of the window was left.
TEST_F(TcpServerTest, ConnectionNotAdmittedWithinTheWindowClosesDespiteKeepAlives)
{
    cManualClock clock;
    mServer.SetAdmissionWindow(kAdmissionMs);
    Start();
    auto waiting = Connect();
    ASSERT_TRUE(mServer.WaitBusyConnections(1));
    const std::uint64_t accepted = clock.Now();
    EXPECT_EQ(OnlyTimeout(), accepted + kAdmissionMs);
    auto late = Connect();
    ASSERT_TRUE(mServer.WaitBusyConnections(2));

    clock.Advance(kAdmissionMs - 1);
    const std::uint64_t admitted = clock.Now();
    ASSERT_TRUE(waiting->SendKeepAlive());
    ASSERT_TRUE(waiting->SendFrame(kTosData, "after keep-alive"));
    ASSERT_TRUE(late->SendFrame(kTosData, std::string(kAdmitMe)));
    ASSERT_TRUE(mServer.WaitFrames(2));
    clock.Advance(2);
    EXPECT_TRUE(waiting->WaitClosed());
    ASSERT_TRUE(mServer.WaitBusyConnections(1));
    ASSERT_TRUE(mServer.WaitBackendPasses());
    ASSERT_TRUE(late->SendFrame(kTosData, "still open"));
    ASSERT_TRUE(mServer.WaitFrames(3));
    EXPECT_EQ(OnlyTimeout(), admitted + kKeepAliveMs);

    clock.Set(admitted + kKeepAliveMs + 1);
    EXPECT_TRUE(late->WaitClosed());
}

// At the limit the oldest connection not admitted makes room, even one that has spoken; admitted ones stay.
TEST_F(TcpServerTest, AtTheLimitAConnectionNotAdmittedGoesFirst)
{
    mServer.SetAdmissionWindow(kAdmissionMs);
    Start(2);
    auto admitted = Connect();
    ASSERT_TRUE(admitted->SendFrame(kTosData, std::string(kAdmitMe)));
    auto spoken = Connect();
    ASSERT_TRUE(spoken->SendKeepAlive());
    ASSERT_TRUE(spoken->SendFrame(kTosData, "not admitted"));
    ASSERT_TRUE(mServer.WaitFrames(2));

    auto newcomer = Connect();
    EXPECT_TRUE(spoken->WaitClosed());
    ASSERT_TRUE(newcomer->SendFrame(kTosData, std::string(kAdmitMe)));
    ASSERT_TRUE(mServer.WaitFrames(3));
    EXPECT_TRUE(ConnectIsClosed()) << "every place is admitted";
    ASSERT_TRUE(admitted->SendFrame(kTosData, "stays"));
    EXPECT_TRUE(mServer.WaitFrames(4));
}

// One address holds at most its limit of connections; another address still gets in, and a place given back is
// taken again.
TEST_F(TcpServerTest, ConnectionsFromOneAddressStopAtItsLimit)
{
    CaptureLog();
    mServer.SetMaxPerAddress(2);
    Start();
    auto first = Connect();
    auto second = Connect();
    ASSERT_TRUE(mServer.WaitBusyConnections(2));
    EXPECT_TRUE(ConnectIsClosed());
    cFrameClient other;
    ASSERT_TRUE(other.Connect("127.0.0.1", mServer.GetListenPort(), "127.0.0.2")) << other.LastError();
    ASSERT_TRUE(other.SendFrame(kTosData, "other address"));
    ASSERT_TRUE(mServer.WaitFrames(1));

    first.reset();
    ASSERT_TRUE(mServer.WaitBusyConnections(2));
    auto third = Connect();
    ASSERT_TRUE(third->SendFrame(kTosData, "in again"));
    EXPECT_TRUE(mServer.WaitFrames(2));
    EXPECT_EQ(Lines(), std::vector<std::string>{"cIocpServer::AcceptThread - 0 connections: 0 silent ones closed and 0 "
                                              "new ones refused since the last line. 1 refused for the limit of 2 "
                                              "from one address."});
}

// Connections that wait while the server lock is held are taken in one round once it is free, not one lock wait
// each; every one of them is served.
TEST_F(TcpServerTest, AConnectBurstIsAcceptedInRounds)
{
    constexpr std::size_t kBurst = 64;
    static_assert(kBurst < cIocpServer::kAcceptBatch);
    Start();
    std::vector<std::unique_ptr<cFrameClient>> clients;
    {
        cCSLock hold(mServer.Lock());
        for (std::size_t i = 0; i < kBurst; ++i)
            clients.push_back(Connect());
    }
    ASSERT_TRUE(mServer.WaitBusyConnections(kBurst));
    // The first connection's round, then one for all that waited behind it.
    EXPECT_LE(mServer.GetAcceptRoundCount(), 2u);
    for (const auto& client : clients)
        ASSERT_TRUE(client->SendFrame(kTosData, "served"));
    EXPECT_TRUE(mServer.WaitFrames(kBurst));
}

// A peer whose frames fill its receive block before they are handled is closed, with a line that says why.
TEST_F(TcpServerTest, APeerSendingFasterThanItsFramesAreHandledIsClosedAndLogged)
{
    CaptureLog();
    Start();
    auto client = Connect();
    const std::string payload(kIoBufferSize - sizeof(PacketHeader), 'x');
    const std::size_t fit = cIocpServer::kRecordBlockSize / kIoBufferSize;
    for (std::size_t i = 0; i <= fit; ++i)
        ASSERT_TRUE(client->SendFrame(kTosData, payload));
    EXPECT_TRUE(client->WaitClosed());
    EXPECT_TRUE(mServer.WaitFrames(fit));
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("cIocpServer::RecvFrames - 127.0.0.1:", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" sent frames faster than they are handled (" +
                            std::to_string(fit * kIoBufferSize) + " bytes wait); the connection is closed."),
              std::string::npos)
        << lines[0];
}

// With no descriptor left the accept fails; it is retried (after a pause, not in a spin) and the waiting
// connection is served once descriptors are free again.
TEST_F(TcpServerTest, AcceptingGoesOnAfterDescriptorsRanOut)
{
    Start();
    sockaddr_in server{};
    ASSERT_TRUE(ParseIpv4("127.0.0.1", server));
    server.sin_port = htons(mServer.GetListenPort());
    const std::vector<char> frame = cFrameClient::BuildFrame(8, kTosData, 8 + 5, 1, "after");
    // Another thread's passing use can free a descriptor just after the shortage took them all, and the accept
    // then succeeds: that is not the case under test, so it is made again.
    std::vector<int> clients;
    bool failed = false;
    for (int attempt = 0; attempt < 5 && !failed; ++attempt)
    {
        // The connecting socket is made before the shortage, which then takes every descriptor below its limit.
        const int client = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(client, 0);
        clients.push_back(client);
        auto shortage = std::make_unique<cDescriptorShortage>();
        ASSERT_TRUE(shortage->Active());
        const bool sent = connect(client, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) == 0 &&
                          send(client, frame.data(), frame.size(), 0) == static_cast<ssize_t>(frame.size());
        const std::size_t served = static_cast<std::size_t>(attempt);
        WaitUntil([&] { return mServer.GetAcceptFailureCount() > 0 || mServer.Frames().size() > served; });
        failed = mServer.GetAcceptFailureCount() > 0;
        shortage.reset();
        ASSERT_TRUE(sent);
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(mServer.WaitFrames(clients.size()));
    for (int client : clients)
        close(client);
}

TEST_F(TcpServerTest, RefusedAcceptClosesAtOnce)
{
    mServer.mAcceptAll = false;
    Start();
    EXPECT_TRUE(ConnectIsClosed());
    std::uint32_t busy = 0, free = 0, total = 0;
    mServer.GetSocketContextCount(busy, free, total);
    EXPECT_EQ(busy, 0u);
}

TEST_F(TcpServerTest, ServerFramesAreNumberedFromOne)
{
    Start();
    auto client = Connect();
    ASSERT_TRUE(mServer.WaitBusyConnections(1));
    {
        cCSLock lock(mServer.Lock());
        PerSocketContext* connection = mServer.SocketContextPool().GetBusyHead();
        ASSERT_NE(connection, nullptr);
        for (const char* text : {"one", "two", "three"})
            ASSERT_TRUE(mServer.SendFrame(connection, 6, text, static_cast<std::uint16_t>(std::string(text).size())));
    }
    for (const char* text : {"one", "two", "three"})
    {
        const auto frame = client->ReadFrame();
        ASSERT_TRUE(frame) << client->LastError();
        EXPECT_EQ(frame->header.tos, 6);
        EXPECT_EQ(std::string(frame->payload.begin(), frame->payload.end()), text);
    }
    EXPECT_EQ(client->RecvSeq(), 3u);
}

// Far more than the socket buffers hold: writes complete in parts and must not interleave; the waiting output is
// allowed to hold all of it. Socket sends need only the connection's own send lock: the output keeps flowing while
// another thread holds the server lock.
TEST_F(TcpServerTest, ManyFramesToASlowReaderArriveWholeAndInOrderWhileTheServerLockIsHeld)
{
    constexpr int kFrames = 6'000;
    mServer.SetMaxUnsent(8u << 20);
    Start();
    auto client = Connect();
    ASSERT_TRUE(mServer.WaitBusyConnections(1));
    const std::string filler(900, 'f');
    {
        cCSLock lock(mServer.Lock());
        PerSocketContext* connection = mServer.SocketContextPool().GetBusyHead();
        for (int i = 0; i < kFrames; ++i)
        {
            const std::string payload = std::to_string(i) + ":" + filler;
            ASSERT_TRUE(mServer.SendFrame(connection, 6, payload.data(), static_cast<std::uint16_t>(payload.size())));
        }
    }
    ASSERT_TRUE(mServer.WaitBackendPasses()); // every frame went to SendExec: in flight or waiting
    cCSLock held(mServer.Lock());
    for (int i = 0; i < kFrames; ++i)
    {
        const auto frame = client->ReadFrame();
        ASSERT_TRUE(frame) << i << ": " << client->LastError();
        ASSERT_EQ(std::string(frame->payload.begin(), frame->payload.end()), std::to_string(i) + ":" + filler);
    }
}

// A socket send that fails hands its system error to the derived server before the context comes back.
TEST_F(TcpServerTest, AFailedSendPassesItsErrorToTheServer)
{
    Start();
    auto client = Connect();
    ASSERT_TRUE(mServer.WaitBusyConnections(1));
    {
        cCSLock lock(mServer.Lock());
        PerSocketContext* connection = mServer.SocketContextPool().GetBusyHead();
        asio::error_code ignored;
        connection->stream->shutdown(asio::socket_base::shutdown_send, ignored); // a write now fails at once
        ASSERT_TRUE(mServer.SendFrame(connection, 7, nullptr, 0));
    }
    ASSERT_TRUE(mServer.WaitSendError());
    EXPECT_EQ(mServer.SendErrors(), std::vector<int>{EPIPE});
}

TEST_F(TcpServerTest, StaleContextOfAReusedRecordIsNotSent)
{
    Start();
    auto first = Connect();
    ASSERT_TRUE(mServer.WaitBusyConnections(1));
    SOCKET firstIdentity;
    {
        cCSLock lock(mServer.Lock());
        firstIdentity = mServer.SocketContextPool().GetBusyHead()->socket;
    }
    first->Disconnect();
    ASSERT_TRUE(mServer.WaitBusyConnections(0));

    auto second = Connect();
    ASSERT_TRUE(mServer.WaitBusyConnections(1));
    std::uint32_t busy = 0, free = 0, total = 0;
    mServer.GetSocketContextCount(busy, free, total);
    ASSERT_EQ(total, 1u) << "the record is reused";
    {
        cCSLock lock(mServer.Lock());
        PerSocketContext* connection = mServer.SocketContextPool().GetBusyHead();
        EXPECT_NE(connection->socket, firstIdentity);
        PerIoContext* stale = mServer.IoContextPool().AllocIoContext(firstIdentity, IO_REQUEST_SEND);
        WritePacketHeader(stale->buffer, 1, 6, 8, 1);
        stale->offset = 8;
        EXPECT_FALSE(mServer.SendExec(stale));
        ASSERT_TRUE(mServer.SendFrame(connection, 7, nullptr, 0));
    }
    const auto frame = second->ReadFrame();
    ASSERT_TRUE(frame) << second->LastError();
    EXPECT_EQ(frame->header.tos, 7);
}

// A record deleted while its connection's receive still waits: the wait ends aborted on an I/O thread, which then
// takes the record's send lock and reads its identity. It holds the record, so the record goes with that
// completion, not before it (a use after free under the address sanitizer before holds existed).
TEST_F(TcpServerTest, ARecordDeletedWithAReceivePendingGoesWithItsLastCompletion)
{
    Start();
    auto client = Connect();
    ASSERT_TRUE(mServer.WaitBusyConnections(1));
    {
        cCSLock lock(mServer.Lock());
        cCSLock net(mServer.NetLock());
        mServer.SocketContextPool().ReleaseSocketContext(mServer.SocketContextPool().GetBusyHead(), true);
    }
    EXPECT_TRUE(mServer.WaitClosedCompletions(1)); // the aborted wait, through Close
    std::uint32_t busy = 0, free = 0, total = 0;
    mServer.GetSocketContextCount(busy, free, total);
    EXPECT_EQ(total, 0u);
    EXPECT_TRUE(client->WaitClosed());
}

// A wave of connections that close gives its records back beyond the few kept for reuse, and the server takes the
// next wave as the first.
TEST(TcpServerWave, ClosedConnectionsBeyondTheKeptRecordsAreDeleted)
{
    constexpr std::uint32_t kKept = 3, kWave = 12;
    cFramedServer server;
    server.SetKeptFreeRecords(kKept);
    server.SetReservedSocketStates(kWave); // the wave takes the socket states made at the start
    ASSERT_TRUE(server.Initialize("127.0.0.1", 0, 1, kIoBufferSize));
    for (int wave = 0; wave < 2; ++wave)
    {
        std::vector<std::unique_ptr<cFrameClient>> clients;
        for (std::uint32_t i = 0; i < kWave; ++i)
        {
            clients.push_back(std::make_unique<cFrameClient>());
            ASSERT_TRUE(clients.back()->Connect("127.0.0.1", server.GetListenPort()));
            ASSERT_TRUE(clients.back()->SendFrame(kTosData, "hello"));
        }
        ASSERT_TRUE(server.WaitBusyConnections(kWave)) << wave;
        ASSERT_TRUE(server.WaitFrames(kWave * (wave + 1))) << wave;
        for (auto& client : clients)
            client->Disconnect();
        ASSERT_TRUE(server.WaitBusyConnections(0)) << wave;
        std::uint32_t busy = 0, free = 0, total = 0;
        server.GetSocketContextCount(busy, free, total);
        EXPECT_EQ(free, kKept) << wave;
        EXPECT_EQ(total, kKept) << wave;
    }
}

// A peer that sends but never reads: the echo's output waits within the bound, and past it the connection is
// closed with a log line, so the peer's writes fail long before everything was taken.
TEST(TcpServerOutput, PeerThatNeverReadsIsClosedAtTheOutputBound)
{
    std::mutex linesLock;
    std::vector<std::string> lines;
    cIocpServer echo;
    echo.SetLog([&](const std::string& line) {
        std::lock_guard guard(linesLock);
        lines.push_back(line);
    });
    ASSERT_TRUE(echo.Initialize("127.0.0.1", 0, 1, kIoBufferSize));
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    const int small = 4096;
    setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    const timeval bound{20, 0}; // a write that blocks for good fails the test instead of hanging it
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof(bound));
    sockaddr_in server{};
    ASSERT_TRUE(ParseIpv4("127.0.0.1", server));
    server.sin_port = htons(echo.GetListenPort());
    ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&server), sizeof(server)), 0);

    // Far more than the socket buffers and the bound hold together.
    constexpr std::size_t kOffered = 64u << 20;
    const std::vector<char> chunk(kIoBufferSize, 'x');
    std::size_t taken = 0;
    while (taken < kOffered)
    {
        const ssize_t written = send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (written <= 0)
            break;
        taken += static_cast<std::size_t>(written);
    }
    close(client);
    EXPECT_LT(taken, kOffered);
    const std::string expected = "bytes of output waiting; the connection is closed.";
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard guard(linesLock);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("127.0.0.1:") != std::string::npos && line.find(expected) != std::string::npos;
        });
    }));
    echo.Shutdown(~0u);
}

TEST_F(TcpServerTest, BaseServerEchoes)
{
    cIocpServer echo;
    ASSERT_TRUE(echo.Initialize("127.0.0.1", 0, 1, kIoBufferSize));
    cFrameClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", echo.GetListenPort()));
    ASSERT_TRUE(client.SendFrame(6, "echo me"));
    const auto frame = client.ReadFrame();
    ASSERT_TRUE(frame) << client.LastError();
    EXPECT_EQ(std::string(frame->payload.begin(), frame->payload.end()), "echo me");
    echo.Shutdown(~0u);
}
} // namespace
