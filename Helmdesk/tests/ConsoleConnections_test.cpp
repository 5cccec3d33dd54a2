// The console's connections against recording peers on loopback, with the console's clock injected: what it
// sends on connect, how server lists become connections, the three timers, the reconnect pass, and how it takes
// apart what it receives.
#include <asio.hpp>

#include "Helmdesk/tests/HelmdeskTestKit.h"

namespace
{
// A port on which nothing listens: taken free, then released.
std::uint16_t ClosedPort()
{
    // Port 0 lets the system pick a free port. The acceptor closes when the function returns, so a
    // later connect to that port is refused instead of left waiting.
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return acceptor.local_endpoint().port();
}

// The size is checked before the two bytes are read, because a keep-alive frame has no payload.
// The cast keeps a protocol number above 127 from comparing as negative where char is signed.
bool IsRequest(const sRecordedFrame& frame, std::uint8_t protocol)
{
    return frame.header.tos == kTosConsole && frame.payload.size() >= 2 && frame.payload[0] == char(kCategoryHelmdesk) &&
           static_cast<std::uint8_t>(frame.payload[1]) == protocol;
}

// The peers are declared before the console because its initialiser needs their ports. The reverse
// order of destruction also takes the console down while its peers still exist.
class ConsoleConnections : public testing::Test
{
protected:
    cRecordingPeer agent;
    cRecordingPeer login;
    cRecordingPeer world;
    sConsoleUnderTest console{sToolPorts{agent.Port(), login.Port(), world.Port()}};

    void StartWithAgent()
    {
        console.dialog.OnInitDialog("Ops", {"127.0.0.1"});
        // The first frame proves that the agent peer holds the connection, so what a test sends
        // through it afterwards reaches the console.
        ASSERT_TRUE(console.Pump([&] { return agent.Frames().size() == 1; }));
    }
    // The agent names these servers; waits until the console knows them.
    void ListServers(const std::vector<std::pair<std::string, std::string>>& servers, std::size_t expectedRows)
    {
        // expectedRows is the console's total of login and world rows, not the number of entries
        // in this list; an entry that gets no row must be left out of it.
        agent.SendFrame(kTosReply, ServerList(servers));
        ASSERT_TRUE(console.Pump([&] {
            return console.dialog.LoginRows().size() + console.dialog.GameRows().size() == expectedRows;
        }));
    }
};

TEST_F(ConsoleConnections, AgentIsAskedForItsServerListOnConnect)
{
    StartWithAgent();
    const sRecordedFrame frame = agent.Frames().at(0);
    // The high four bits are the header length, 8 bytes, and the low four the version, 1.
    EXPECT_EQ(frame.header.verHlen, 0x81);
    EXPECT_EQ(frame.header.tos, kTosConsole);
    // The length counts the header too: 8 bytes and the two payload bytes, category and protocol.
    EXPECT_EQ(frame.header.tlen, 10);
    EXPECT_EQ(frame.header.seq, 1u);
    EXPECT_TRUE(IsRequest(frame, NM_HELMDESK_SERVER_LIST_REQ));
    EXPECT_EQ(console.dialog.Title(), "Ops");
}

TEST_F(ConsoleConnections, ServerListEntriesBecomeConnectionsOfTheirKind)
{
    StartWithAgent();
    // Six entries give five rows, one login and four world rows, as LogDemon is of no kind the
    // console connects to. PVPSERVER and tutorialServer show that upper and lower case do not
    // matter, ThemeServer200 that a number may follow the name.
    ListServers({{"LoginServer", "127.0.0.1"},
                 {"GameServer", "127.0.0.1"},
                 {"ThemeServer200", "127.0.0.1"},
                 {"LogDemon", "127.0.0.1"},
                 {"PVPSERVER", "127.0.0.1"},
                 {"tutorialServer", "127.0.0.1"}},
                5);
    auto& client = console.dialog.Client();
    ASSERT_EQ(client.List(TOOL_LOGIN).size(), 1u);
    EXPECT_EQ(client.List(TOOL_LOGIN)[0]->serviceName, "LoginServer");
    EXPECT_EQ(client.List(TOOL_LOGIN)[0]->port, login.Port());
    // The ports of a console left to its defaults.
    EXPECT_EQ(sToolPorts{}.ForKind(TOOL_AGENT), 8888);
    EXPECT_EQ(sToolPorts{}.ForKind(TOOL_LOGIN), 14400);
    EXPECT_EQ(sToolPorts{}.ForKind(TOOL_THEME), 14600);
    EXPECT_EQ(client.List(TOOL_GAME).size(), 1u);
    EXPECT_EQ(client.List(TOOL_PVP).size(), 1u);
    ASSERT_EQ(client.List(TOOL_THEME).size(), 1u);
    EXPECT_EQ(client.List(TOOL_THEME)[0]->serviceName, "ThemeServer200");
    EXPECT_EQ(client.List(TOOL_TUTORIAL).size(), 1u);
    EXPECT_EQ(client.FindServer(&console.Agent(), "LogDemon"), nullptr);
    EXPECT_EQ(console.dialog.GameRows().size(), 4u);
    EXPECT_EQ(console.dialog.LoginRows()[0].agent, "ON");

    // The same list again adds nothing; a list behind it with one new server adds that one.
    agent.SendFrame(kTosReply, ServerList({{"LoginServer", "127.0.0.1"}, {"GameServer", "127.0.0.1"}}), 2);
    agent.SendFrame(kTosReply, ServerList({{"LoginServer", "127.0.0.1"}, {"GameServer2", "127.0.0.1"}}), 3);
    // That a repeated list adds nothing cannot be waited for. Both lists come in order over one
    // connection, so once GameServer2 is there, the repeated list has been handled as well.
    // GameServer2 counts as new by its name, since its address is that of GameServer.
    ASSERT_TRUE(console.Pump([&] { return client.List(TOOL_GAME).size() == 2; }));
    EXPECT_EQ(client.List(TOOL_LOGIN).size(), 1u);
    // The five rows from before and GameServer2.
    EXPECT_EQ(console.dialog.LoginRows().size() + console.dialog.GameRows().size(), 6u);
}

TEST_F(ConsoleConnections, WorldServerIsAskedForItsInformationAndShowsIt)
{
    StartWithAgent();
    ListServers({{"GameServer", "127.0.0.1"}}, 1);
    // Nothing in the test asks for this frame; the console sends it by itself once the world
    // connection is up. The sequence starts at 1 here too, so it is counted for each connection
    // and not for the console as a whole.
    ASSERT_TRUE(console.Pump([&] { return world.Frames().size() == 1; }));
    const sRecordedFrame frame = world.Frames().at(0);
    EXPECT_EQ(frame.header.seq, 1u);
    EXPECT_TRUE(IsRequest(frame, NM_HELMDESK_SERVER_INFO_REQ));
    EXPECT_EQ(frame.payload.size(), 2u);

    sConsoleServerInfo info{};
    info.root = {kCategoryHelmdesk, NM_HELMDESK_SERVER_INFO};
    info.serverNo = 3;
    info.channelNo = 201;
    world.SendFrame(kTosReply, Bytes(&info, sizeof(info)));
    const sToolConnection& server = *console.dialog.Client().List(TOOL_GAME).at(0);
    // The number 201 can only come from the reply, so waiting for it shows that the record was
    // taken in.
    ASSERT_TRUE(console.Pump([&] { return server.channelNo == 201; }));
    EXPECT_EQ(server.serverNo, 3u);
    EXPECT_EQ(console.dialog.GameRows()[0].state, "ON");
}

TEST_F(ConsoleConnections, ServerListIsReadOnlyWithinItsSlotsAndFrame)
{
    StartWithAgent();
    const std::string longName = "Login" + std::string(300, 'x');
    // The head claims three entries, the frame holds two; the first name fills its slot without a NUL.
    std::string payload = ServerList({{longName, "127.0.0.1"}, {"GameServer", "127.0.0.1"}}, 3);
    // The payload has room for two entries whatever its head says, so reading must end with the
    // frame and not with the count.
    agent.SendFrame(kTosReply, payload);
    // GameServer is the second entry. Its row shows that the overlong name before it did not shift
    // where the next entry is read.
    ASSERT_TRUE(console.Pump([&] { return console.dialog.GameRows().size() == 1; }));
    ASSERT_EQ(console.dialog.LoginRows().size(), 1u);
    // Of the 305 characters sent, the first 259 remain.
    EXPECT_EQ(console.dialog.LoginRows()[0].connection->serviceName, longName.substr(0, 259));
}

TEST_F(ConsoleConnections, ServersOutsideTheOperatorsNetworksAreNotConnected)
{
    StartWithAgent();
    // The refused server comes first, so the row of the second one shows that a refusal does not
    // end the reading of the list.
    agent.SendFrame(kTosReply, ServerList({{"GameServer1", "10.20.30.40"}, {"GameServer2", "127.0.0.1"}}));
    ASSERT_TRUE(console.Pump([&] { return console.dialog.GameRows().size() == 1; }));
    EXPECT_EQ(console.dialog.GameRows()[0].connection->serviceName, "GameServer2");
    ASSERT_FALSE(console.dialog.Notices().empty());
    // A refused server leaves no row, only a notice with its address, which is how the operator
    // learns of it.
    EXPECT_NE(console.dialog.Notices().back().text.find("10.20.30.40"), std::string::npos);
}

TEST_F(ConsoleConnections, The256thRowOfAListIsRefusedWithAMessage)
{
    // Servers on a port where nothing listens: rows without live connections.
    sConsoleUnderTest quiet{sToolPorts{agent.Port(), ClosedPort(), ClosedPort()}};
    quiet.dialog.OnInitDialog("Ops", {"127.0.0.1"});
    // Its first request shows the agent took the connection: frames sent before that would go nowhere.
    ASSERT_TRUE(quiet.Pump([&] { return agent.Frames().size() == 1; }));
    std::uint32_t seq = 1;
    for (int frame = 0; frame < 20; ++frame)
    {
        std::vector<std::pair<std::string, std::string>> servers;
        // The numbers run from 0 to 259 over the 20 frames. The names have to differ, because a
        // server already known adds no row.
        for (int i = 0; i < 13; ++i)
            servers.push_back({"LoginServer" + std::to_string(frame * 13 + i), "127.0.0.1"});
        agent.SendFrame(kTosReply, ServerList(servers), ++seq);
    }
    // 260 names against 255 rows leave five over, and each of those gives its own notice. Waiting
    // for the fifth means that the last frame has been read.
    ASSERT_TRUE(quiet.Pump([&] { return quiet.dialog.Notices().size() == 5; }));
    EXPECT_EQ(quiet.dialog.LoginRows().size(), CHelmdeskDlg::MAX_ROWS);
    EXPECT_EQ(quiet.dialog.Notices().back().caption, "ERROR");
    EXPECT_EQ(quiet.dialog.Notices().back().text, "Max LoginServer Overflow");
}

TEST_F(ConsoleConnections, PingEverySecondAndKeepAliveEveryMinute)
{
    StartWithAgent();
    sToolConnection& connection = console.Agent();
    // The second argument is the step of the clock, so this is a single jump to one millisecond
    // before the first ping.
    console.Advance(999, 999);
    EXPECT_EQ(connection.sendSeq, 1u); // nothing due before the first second
    console.Advance(1);
    EXPECT_EQ(connection.sendSeq, 2u);
    console.Advance(119'000);
    // One server list request, 120 pings for the 120 seconds passed so far, and two keep-alives.
    ASSERT_TRUE(console.Pump([&] { return agent.Frames().size() == 1 + 120 + 2; }));
    const auto frames = agent.Frames();
    for (std::size_t i = 1; i < frames.size(); ++i)
    {
        EXPECT_EQ(frames[i].header.seq, i + 1);
        // Index 0 is the list request and 1 to 60 are the first minute's pings, so the keep-alive
        // follows at 61. Pings 62 to 121 fill the second minute and 122 is its keep-alive. When
        // both are due in the same second, the ping goes first.
        const bool keepAlive = i == 61 || i == 122;
        EXPECT_EQ(frames[i].header.tos, keepAlive ? kTosKeepAlive : kTosConsole) << i;
        // A keep-alive is a bare header of 8 bytes; a ping adds two bytes of category and protocol
        // and four of echo.
        EXPECT_EQ(frames[i].header.tlen, keepAlive ? 8 : 14) << i;
    }
    sConsolePing ping;
    std::memcpy(&ping, frames[1].payload.data(), sizeof(ping));
    EXPECT_EQ(ping.root.protocol, NM_HELMDESK_PING);
    // The echo is the console's clock at sending, here one second after its start at 5,000,000.
    EXPECT_EQ(ping.echo, 5'001'000u);
}

TEST_F(ConsoleConnections, ReconnectPassTriesFiveTimesThenPauses)
{
    sConsoleUnderTest unreachable{sToolPorts{ClosedPort(), login.Port(), world.Port()}};
    unreachable.dialog.OnInitDialog("Ops", {"127.0.0.1"});
    sToolConnection& connection = unreachable.Agent();
    // The pass counts only its own tries, so the first connect must have failed before the
    // counting begins.
    ASSERT_TRUE(unreachable.Pump([&] { return !connection.connecting; }));
    EXPECT_EQ(connection.attempts, 0u); // the first connect is no attempt of the pass
    for (std::uint32_t pass = 1; pass <= 5; ++pass)
    {
        // A pass is due every 30 seconds. Stopping at 29 shows that the count does not move early,
        // and the last second brings the attempt.
        unreachable.Advance(29'000);
        EXPECT_EQ(connection.attempts, pass - 1) << "before the pass " << pass;
        unreachable.Advance(1'000);
        EXPECT_EQ(connection.attempts, pass);
        EXPECT_TRUE(connection.connecting);
        // The refusal has to arrive before the clock moves on, so that the next pass finds the
        // connection idle and can try again.
        ASSERT_TRUE(unreachable.Pump([&] { return !connection.connecting; }));
    }
    const std::uint64_t fifth = unreachable.now;
    // The pause is counted from the fifth attempt, not from the moment it was refused.
    EXPECT_EQ(connection.restartTime, fifth + cToolClient::RESTART_MS);
    // Within the pause a pass tries nothing.
    unreachable.now = fifth + 29'999;
    // The pass is called directly with the clock set by hand, one millisecond before the pause
    // ends. Through the timers it would not come due at that moment.
    unreachable.dialog.Client().ReconnectPass(TOOL_AGENT);
    EXPECT_EQ(connection.attempts, 5u);
    EXPECT_FALSE(connection.connecting);
    // 30,000 ms after the fifth attempt the count starts again.
    unreachable.now = fifth;
    unreachable.Advance(30'000);
    EXPECT_EQ(connection.attempts, 1u);
    EXPECT_TRUE(connection.connecting);
}

TEST_F(ConsoleConnections, ManualReconnectIsOutsideThePassCount)
{
    sConsoleUnderTest unreachable{sToolPorts{ClosedPort(), login.Port(), world.Port()}};
    unreachable.dialog.OnInitDialog("Ops", {"127.0.0.1"});
    sToolConnection& connection = unreachable.Agent();
    ASSERT_TRUE(unreachable.Pump([&] { return !connection.connecting; }));
    unreachable.dialog.ReconnectAgents({connection.id});
    // No time has passed since the refusal, so no pass can have started this connect. It begins
    // within the call itself, before any pumping.
    EXPECT_TRUE(connection.connecting);
    EXPECT_EQ(connection.attempts, 0u);
}

TEST_F(ConsoleConnections, FrameSplitOverTwoReadsIsDispatchedOnceAfterTheSecond)
{
    StartWithAgent();
    std::string frame(sizeof(PacketHeader), '\0');
    const std::string payload = ServerList({{"GameServer", "127.0.0.1"}});
    WritePacketHeader(frame.data(), 1, kTosReply, static_cast<std::uint16_t>(8 + payload.size()), 1);
    frame += payload;
    agent.Send(frame.substr(0, 100));
    // The second part is held back until the first 100 bytes lie in the buffer. Sent at once, the
    // two could arrive in one read and the split would go untested.
    ASSERT_TRUE(console.Pump([&] { return console.Agent().restLength == 100; }));
    EXPECT_TRUE(console.dialog.GameRows().empty());
    agent.Send(frame.substr(100));
    ASSERT_TRUE(console.Pump([&] { return console.dialog.GameRows().size() == 1; }));
    // The joined frame is used up completely, with no bytes left to be taken for the start of
    // another.
    EXPECT_EQ(console.Agent().restLength, 0u);
}

TEST_F(ConsoleConnections, MalformedHeaderDropsWhatIsBufferedAndKeepsTheConnection)
{
    StartWithAgent();
    std::string bad(sizeof(PacketHeader), '\0');
    // The length of 20 is right for 8 header bytes and 12 of payload, so the header length written
    // over it next is the only thing wrong.
    WritePacketHeader(bad.data(), 1, kTosReply, 20, 1);
    bad[0] = char(0x61); // HLEN 6
    bad += std::string(12, 'x');
    agent.Send(bad.substr(0, 4));
    // Without this wait the one for an empty buffer below would hold at once, before any of the
    // bad frame had been read.
    ASSERT_TRUE(console.Pump([&] { return console.Agent().restLength == 4; }));
    agent.Send(bad.substr(4));
    ASSERT_TRUE(console.Pump([&] { return console.Agent().restLength == 0; }));
    // A good frame on the same connection shows that reading starts afresh at a header after the
    // drop.
    agent.SendFrame(kTosReply, ServerList({{"GameServer", "127.0.0.1"}}), 2);
    ASSERT_TRUE(console.Pump([&] { return console.dialog.GameRows().size() == 1; }));
    EXPECT_TRUE(console.Agent().connected);
}

TEST_F(ConsoleConnections, FrameLongerThanTheBufferClosesTheConnection)
{
    StartWithAgent();
    ListServers({{"GameServer", "127.0.0.1"}}, 1);
    std::string header(sizeof(PacketHeader), '\0');
    // The header announces 5,000 bytes and only 4,008 are sent. The console must not wait for the
    // rest, since the whole frame would never fit.
    WritePacketHeader(header.data(), 1, kTosReply, 5'000, 2);
    agent.Send(header + std::string(4'000, 'x'));
    ASSERT_TRUE(console.Pump([&] { return !console.Agent().connected; }));
    // A row shows "Error" for an agent dropped this way, unlike the "OFF" it shows when the agent
    // closes the connection itself.
    EXPECT_EQ(console.dialog.GameRows()[0].agent, "Error");
}

TEST_F(ConsoleConnections, ServiceStateShowsInTheMatchingRowOnly)
{
    StartWithAgent();
    ListServers({{"LoginServer", "127.0.0.1"}, {"GameServer", "127.0.0.1"}}, 2);
    auto state = [&](const std::string& name, std::uint32_t value, std::uint32_t seq) {
        sServiceStateReply reply{};
        reply.root = {kCategoryHelmdesk, NM_HELMDESK_SERVICE_STATE};
        // The record is zeroed first, so the copied name ends with a NUL as long as it is shorter
        // than its field.
        std::memcpy(reply.serviceName, name.data(), name.size());
        reply.state = value;
        agent.SendFrame(kTosReply, Bytes(&reply, sizeof(reply)), seq);
    };
    state("GameServer", 4, 2);
    // No row has this name. The LoginServer state sent after it is waited for below, so by then
    // this one has been handled and has changed neither row.
    state("Unknown", 1, 3);
    ASSERT_TRUE(console.Pump([&] { return console.dialog.GameRows()[0].description == "서비스 실행중"; }));
    state("LoginServer", 2, 4);
    ASSERT_TRUE(console.Pump([&] { return console.dialog.LoginRows()[0].description == "서비스 시작중"; }));
    EXPECT_EQ(console.dialog.GameRows()[0].description, "서비스 실행중");
}

TEST_F(ConsoleConnections, ClosedServerShowsOffAndItsAgentIsAskedForTheServiceState)
{
    StartWithAgent();
    ListServers({{"GameServer", "127.0.0.1"}}, 1);
    // The world peer must hold the connection before it can close it.
    ASSERT_TRUE(console.Pump([&] { return world.Frames().size() == 1; }));
    world.CloseConnection();
    // The second frame comes without any time passing: the closing itself makes the console ask,
    // not a timer.
    ASSERT_TRUE(console.Pump([&] { return agent.Frames().size() == 2; }));
    const sRecordedFrame request = agent.Frames().at(1);
    ASSERT_TRUE(IsRequest(request, NM_HELMDESK_SERVICE_STATE_REQ));
    ASSERT_EQ(request.payload.size(), sizeof(sServiceRequest));
    // The name starts behind the category and protocol bytes and ends with a NUL, so it can be
    // read as a C string.
    EXPECT_STREQ(request.payload.c_str() + 2, "GameServer");
    EXPECT_EQ(console.dialog.GameRows()[0].state, "OFF");
}

TEST_F(ConsoleConnections, OffStopsTheGameServersFirstAndTheLoginServers1500msLater)
{
    StartWithAgent();
    ListServers({{"LoginServer", "127.0.0.1"}, {"GameServer", "127.0.0.1"}}, 2);
    const std::uint32_t loginId = console.dialog.LoginRows()[0].connection->id;
    const std::uint32_t gameId = console.dialog.GameRows()[0].connection->id;
    console.dialog.ServerOff({loginId}, {gameId});
    // The game server's stop leaves at once, before the clock has moved.
    ASSERT_TRUE(console.Pump([&] { return agent.Frames().size() == 2; }));
    EXPECT_TRUE(IsRequest(agent.Frames()[1], NM_HELMDESK_STOP_SERVICE_REQ));
    EXPECT_STREQ(agent.Frames()[1].payload.c_str() + 2, "GameServer");
    console.Advance(1'499, 1'499); // the ping is due, the login server's stop not yet
    // The frames so far are the list request, the game server's stop and one ping. The ping came
    // due at 1,000 ms and goes out once although the clock jumped past it.
    ASSERT_TRUE(console.Pump([&] { return agent.Frames().size() == 3; }));
    EXPECT_TRUE(IsRequest(agent.Frames()[2], NM_HELMDESK_PING));
    // This reaches 1,500 ms after the order, the first moment at which the login server's stop may
    // leave.
    console.Advance(1, 1);
    ASSERT_TRUE(console.Pump([&] { return agent.Frames().size() == 4; }));
    EXPECT_TRUE(IsRequest(agent.Frames()[3], NM_HELMDESK_STOP_SERVICE_REQ));
    EXPECT_STREQ(agent.Frames()[3].payload.c_str() + 2, "LoginServer");
}

TEST_F(ConsoleConnections, CommandForARowWhoseAgentIsGoneSendsNothing)
{
    StartWithAgent();
    ListServers({{"GameServer", "127.0.0.1"}}, 1);
    agent.CloseConnection();
    ASSERT_TRUE(console.Pump([&] { return !console.Agent().connected; }));
    // The row and its id outlast the agent's connection, so an operator can still give the
    // command.
    const std::uint32_t gameId = console.dialog.GameRows()[0].connection->id;
    console.dialog.ServerOn({}, {gameId});
    // Long enough for a ping to fall due, and for a command held back as long as the login
    // server's stop is.
    console.Advance(1'500, 1'500);
    // The counter is back at 0 after the close and stays there, so neither the command nor a ping
    // was sent.
    EXPECT_EQ(console.Agent().sendSeq, 0u);
    EXPECT_EQ(console.dialog.GameRows()[0].agent, "OFF");
}

TEST_F(ConsoleConnections, PingRepliesFillPingUsersLoginModeAndTheSummary)
{
    StartWithAgent();
    ListServers({{"LoginServer", "127.0.0.1"}, {"GameServer", "127.0.0.1"}}, 2);
    ASSERT_TRUE(console.Pump([&] { return login.Accepted() == 1 && world.Frames().size() == 1; }));
    auto reply = [](std::uint32_t echo, std::uint32_t users, std::uint32_t mode) {
        const sConsolePingReply record{{kCategoryHelmdesk, NM_HELMDESK_PING_REPLY}, echo, users, mode, 0};
        return Bytes(&record, sizeof(record));
    };
    // The ping shown is the console's clock less the echo that comes back. An echo 25 ms old
    // therefore gives "25" in both rows.
    const std::uint32_t sent = static_cast<std::uint32_t>(console.now.load()) - 25;
    login.SendFrame(2, reply(sent, 0, 3));
    world.SendFrame(kTosReply, reply(sent, 7, kNoLoginMode));
    const sServerRow& loginRow = console.dialog.LoginRows()[0];
    const sServerRow& gameRow = console.dialog.GameRows()[0];
    // In a login row the users column shows the login mode, not a number, and mode 3 has no name,
    // hence "Error". The world server reports kNoLoginMode, so its 7 users are shown.
    ASSERT_TRUE(console.Pump([&] { return loginRow.users == "Error" && gameRow.users == "7"; }));
    EXPECT_EQ(loginRow.ping, "25");
    EXPECT_EQ(gameRow.ping, "25");
    // A kind without servers keeps its line with 0 / 0. The game server counts under CHANNEL, and
    // the total of 7 comes from its reply, as the login server reported 0.
    EXPECT_EQ(console.dialog.Summary(),
              "\r\n  [ CONNECTION COUNT ]\r\n\r\n＊AGENT\t   :  1 / 1 \r\n＊LOGIN\t   :  1 / 1 \r\n\r\n"
              "＊CHANNEL:  1 / 1 \r\n＊PVP\t   :  0 / 0 \r\n＊THEMA\t   :  0 / 0 \r\n＊TUTORIAL:  0 / 0 \r\n"
              "\r\n\r\n＊USER TOTAL: 7 \r\n");
}
} // namespace
