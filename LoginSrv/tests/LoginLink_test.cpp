// The login server on the UDP link: a fake world server reports channel status and receives the login server's
// server messages; a bare socket stands in for the log collector. The databases are the scripted double.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <thread>

#include <asio.hpp>

#include "LoginSrv/LoginRecver.h"
#include "common/net/ServerMessages.h"
#include "LoginSrv/tests/FakeLoginPeers.h"
#include "common/log/LogRecords.h"
#include "common/net/Sender.h"
#include "common/tests/FreePorts.h"
#include "tools/loginclient/FakeWorldServer.h"
#include "tools/loginclient/LoginClient.h"

namespace
{
// Runs a real sender, link, login process and receiver over loopback UDP and checks what comes out
// at the far ends. Outgoing messages leave through the sender to the game port or the log port,
// while world server reports come in on the login port through the receiver, which passes them to
// the process. Each test gets this chain built afresh, then triggers traffic through the fake
// world server, a TCP client or the link itself. The build order matters, because each part is
// constructed from earlier ones, and shutdown runs the other way.
class LoginLinkTest : public testing::Test
{
protected:
    // Ports nobody holds, so parallel test runs do not meet.
    const std::array<std::uint16_t, 3> ports = FreeUdpPorts<3>();
    // Members are initialised in declaration order, so the array must stay above these three, and
    // these above the world server that takes two of them.
    const std::uint16_t loginPort = ports[0];
    const std::uint16_t gamePort = ports[1];
    const std::uint16_t logPort = ports[2];

    void SetUp() override
    {
        asio::error_code error;
        logSocket.open(asio::ip::udp::v4(), error);
        // Bound before anything can send: UDP keeps nothing for a port without a socket, so the
        // start line would be lost.
        logSocket.bind({asio::ip::make_address_v4("127.0.0.1"), logPort}, error);
        ASSERT_FALSE(error) << error.message();
        ASSERT_TRUE(world.Open());

        sender = std::make_unique<cSender>(std::vector<std::uint16_t>{gamePort, logPort}, loginPort);
        ASSERT_TRUE(sender->Initialize("127.0.0.1", "127.0.0.1", 1, 32768));
        link = std::make_unique<cLoginLink>(*sender, gamePort, logPort, "testhost");
        // The scripted peers need both pointers before Initialize starts the process.
        peers.link = link.get();
        process = std::make_unique<cLoginProcess>(Keys(), peers, sLoginProcessSettings{});
        peers.process = process.get();
        // Port 0 lets the system pick the TCP port, so clients must ask GetListenPort for it.
        ASSERT_TRUE(process->Initialize("127.0.0.1", 0, 1, 65536));
        recver = std::make_unique<cLoginRecver>(*sender, *process);
        ASSERT_TRUE(recver->Initialize("127.0.0.1", loginPort, 1, 32768));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT in SetUp, when some of these pointers are still
        // null. The receiver stops first, as it refers to both the process and the sender.
        if (recver)
            recver->Shutdown(~0u);
        if (process)
            process->Shutdown(~0u);
        if (sender)
            sender->Shutdown(~0u);
    }

    // The next log datagram's payload, skipping heartbeats.
    std::vector<std::uint8_t> ReadLog()
    {
        // Large enough for any UDP datagram, so no record is truncated.
        std::vector<std::uint8_t> buffer(65536);
        for (int i = 0; i < 200; ++i)
        {
            asio::error_code error;
            // Polls because a plain receive would block for good if no record came. 200 tries of
            // 10 ms give up after about two seconds with an empty vector; a skipped datagram uses
            // a try without sleeping.
            if (logSocket.available(error) == 0)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            const std::size_t bytes = logSocket.receive(asio::buffer(buffer), 0, error);
            if (error || bytes < sizeof(UdpPacketHeader))
                continue;
            const UdpPacketHeader header = ReadUdpPacketHeader(buffer.data());
            if (header.tos == kTosLoginLogRecord)
                return {buffer.begin() + sizeof(header), buffer.begin() + bytes};
        }
        return {};
    }

    asio::io_context io;
    asio::ip::udp::socket logSocket{io};
    cFakeWorldServer world{"127.0.0.1", gamePort, loginPort};
    cFakePeers peers;
    std::unique_ptr<cSender> sender;
    std::unique_ptr<cLoginLink> link;
    std::unique_ptr<cLoginProcess> process;
    std::unique_ptr<cLoginRecver> recver;
};

bool HasType(const std::vector<sLinkDatagram>& received, std::uint8_t type)
{
    // The message type is the first payload byte, so an empty payload matches nothing.
    for (const auto& d : received)
        if (!d.payload.empty() && d.payload[0] == type)
            return true;
    return false;
}
} // namespace

TEST_F(LoginLinkTest, StatusRequestEchoAndServerList)
{
    // The start line goes to the log collector as a kind-0 record: fixed part of 201 bytes, then the text.
    const auto record = ReadLog();
    // Must stay fatal: the reads and the copy below rely on the full fixed part being there.
    ASSERT_GE(record.size(), sizeof(LogServerRecord));
    EXPECT_EQ(record[0], eLOG_KIND_SERVER);
    const std::string text(record.begin() + sizeof(LogServerRecord), record.end());
    // Searching from position 0 tests the prefix only, since the port after the colon differs per
    // run.
    EXPECT_EQ(text.rfind("To start from the cLoginProcess '127.0.0.1:", 0), 0u) << text;
    LogServerRecord fixed;
    std::memcpy(&fixed, record.data(), sizeof(fixed));
    EXPECT_STREQ(fixed.serviceName, "LoginServer");
    EXPECT_STREQ(fixed.hostName, "testhost");

    ASSERT_TRUE(world.WaitFor([](const auto& r) { return HasType(r, SERVER_MSG_STATUS_REQUEST); }, 5000));
    ASSERT_TRUE(world.SendStatus(2, 1, 3));
    // The echo shows that the report was handled, so the client's later list request cannot
    // overtake it.
    ASSERT_TRUE(world.WaitFor([](const auto& r) { return HasType(r, SERVER_MSG_CHANNEL_STATUS); }, 5000));
    const auto echo = world.OfType(SERVER_MSG_CHANNEL_STATUS).front();
    ASSERT_EQ(echo.payload.size(), sizeof(sChannelStatusMsg));
    sChannelStatusMsg message;
    std::memcpy(&message, echo.payload.data(), sizeof(message));
    EXPECT_EQ(message.channelId, ChannelId(2, 1));
    EXPECT_EQ(message.state, 3);

    // A logged-in client now sees server 2 (defined by the server list) with load byte 2.
    cLoginClient client(Keys());
    ASSERT_TRUE(client.Connect("127.0.0.1", process->GetListenPort()));
    ASSERT_TRUE(client.IdLogin("alpha", "pw1"));
    ASSERT_TRUE(client.ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT));
    ASSERT_TRUE(client.ServerList());
    const auto list = client.ReadUntil(kCategoryUser, NM_USER_SERVER_LIST);
    ASSERT_TRUE(list);
    // Exactly one entry: only the server that reported a channel is listed.
    ASSERT_EQ(list->payload.size(), sizeof(sServerListHead) + sizeof(sServerListEntry));
    sServerListEntry entry;
    std::memcpy(&entry, list->payload.data() + sizeof(sServerListHead), sizeof(entry));
    EXPECT_EQ(entry.server, 2u);
    // The report carried state 3 but the entry holds 2, so the list does not simply pass the state
    // on.
    EXPECT_EQ(entry.status, 2);
}

TEST_F(LoginLinkTest, EndingAnotherSessionTellsTheWorldServers)
{
    cLoginClient first(Keys()), second(Keys());
    ASSERT_TRUE(first.Connect("127.0.0.1", process->GetListenPort()));
    ASSERT_TRUE(first.IdLogin("alpha", "pw1"));
    // Reading this result first makes sure the first session exists; otherwise the second login
    // might not be answered with 7.
    ASSERT_TRUE(first.ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT)->As<sLoginResult>());
    ASSERT_TRUE(second.Connect("127.0.0.1", process->GetListenPort()));
    ASSERT_TRUE(second.IdLogin("alpha", "pw1"));
    ASSERT_EQ(second.ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT)->Code(), 7u);
    ASSERT_TRUE(second.EndSession());
    ASSERT_EQ(second.ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT)->Code(), 10u);
    ASSERT_TRUE(world.WaitFor([](const auto& r) { return HasType(r, SERVER_MSG_KICK_SESSION); }, 5000));
    const auto kick = world.OfType(SERVER_MSG_KICK_SESSION).front();
    ASSERT_EQ(kick.payload.size(), sizeof(sKickSessionMsg));
    sKickSessionMsg message;
    std::memcpy(&message, kick.payload.data(), sizeof(message));
    EXPECT_EQ(message.memberIdx, 101u);
}

// A status list too long for one datagram is refused whole, never sent with its length cut to 16 bits.
TEST_F(LoginLinkTest, OverlongStatusListIsRefusedWhole)
{
    // A 32-bit id and an 8-bit state make 5 bytes, and 13,108 times 5 is 65,540: past 65,535, and
    // only 4 if cut to 16 bits.
    const std::vector<std::pair<std::uint32_t, std::uint8_t>> channels(13'108, {ChannelId(1, 1), 2});
    EXPECT_FALSE(link->SendServerStatusList(channels));
    const std::vector<std::pair<std::uint32_t, std::uint8_t>> fits(42, {ChannelId(1, 1), 2});
    EXPECT_TRUE(link->SendServerStatusList(fits));
    ASSERT_TRUE(world.WaitFor([](const auto& r) { return HasType(r, SERVER_MSG_STATUS_LIST); }, 5000));
    // Looks at every list received, so a shortened one from the refused call would fail here too.
    for (const auto& message : world.OfType(SERVER_MSG_STATUS_LIST))
        EXPECT_EQ(message.payload.size(), sizeof(sStatusListHead) + 42 * sizeof(sChannelStatusEntry));
}
