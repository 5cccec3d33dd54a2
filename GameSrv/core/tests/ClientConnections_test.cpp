// Client connections over real loopback sockets: the welcome frame, the receive checks, buffering of partial and
// joined frames, the keep-alive deadline and the payload scramble.
#include "GameSrv/core/tests/GameServerFixture.h"

#include "common/Clock.h"
#include "common/tests/TestPaths.h"

namespace
{
// Payloads the console row below has seen, in order.
std::vector<std::string> gSeen;

// NM_HELMDESK 1 in the tests: records the payload and answers with an acknowledgement.
HandlerOutcome RecordAndAck(cGameProcess& game, const ClientRequest& request)
{
    // The explicit length keeps zero bytes inside a payload. The acknowledgement goes out one
    // protocol higher, so a request on 1 is answered on 2. gSeen has no lock; the tests read it
    // after the pass that fills it has returned.
    gSeen.emplace_back(request.payload, request.length);
    return game.Sessions().SendAck(request.connection, request.Category(), request.Protocol() + 1);
}

std::string Console(const std::string& body)
{
    // The two bytes in front are the category and the protocol, so a body of one character makes a
    // payload of 3 bytes and a frame of 8 + 3 = 11.
    return std::string{char(NM_HELMDESK), char(1)} + body;
}

std::string User(const std::string& body)
{
    // The row for this message takes 6 bytes, the two of the head and a u32, so the body has to be
    // exactly four characters long.
    return std::string{char(NM_USER), char(33)} + body;
}

// The read that failed met the server's close, not a timeout.
bool Closed(cWorldClient& client)
{
    // One and the same close can show up either way: TCP reports the end of the stream after an
    // orderly close, but a reset when, for instance, the closing side still had unread bytes.
    return client.LastError() == "End of file" || client.LastError() == "Connection reset by peer";
}

// Most tests here work in three steps: a client writes frames, WaitBuffered waits until the server
// holds them, and Pass hands them to the two test rows, which record and acknowledge them. Calling
// Pass without the wait could run before the bytes have arrived.
class ClientConnections : public GameServerTest
{
protected:
    void SetUp() override
    {
        GameServerTest::SetUp();
        // gSeen outlives the fixture object, so payloads of an earlier test would otherwise be
        // compared as well.
        gSeen.clear();
        Start();
        ASSERT_TRUE(mGame->Handlers().Add(HandlerRow{NM_HELMDESK, 1, 2, 2, 0, RecordAndAck, "test: any body -> ack"}));
        ASSERT_TRUE(mGame->Handlers().Add(HandlerRow{NM_USER, 33, 6, 6, 0, RecordAndAck, "test: u32 -> ack"}));
    }
    // One pass at the game clock's time.
    void Pass() { mGame->SocketManager(TickMs()); }
};
} // namespace

TEST_F(ClientConnections, WelcomeIsTheFirstFrame)
{
    auto client = Connect();
    const PacketHeader& welcome = client->Welcome();
    // Only the upper four bits are compared; the lower four are where a scrambled frame carries
    // its row number.
    EXPECT_EQ(welcome.verHlen & 0xF0, 0x80);
    EXPECT_EQ(welcome.tos, TOS_SERVER_WELCOME);
    // A length of 8 is the header alone. The server's numbering starts with this frame, so its
    // next one, such as an acknowledgement, is number 2.
    EXPECT_EQ(welcome.tlen, 8);
    EXPECT_EQ(welcome.seq, 1u);
    // The session is made at accept: 32 upper-case hexadecimal digits.
    cCSLock lock(mGame->Lock());
    const std::string session = GetClientInfo(Newest()).sessionId;
    EXPECT_EQ(session.size(), 32u);
    EXPECT_EQ(session.find_first_not_of("0123456789ABCDEF"), std::string::npos) << session;
}

TEST_F(ClientConnections, MalformedFirstFramesCloseWithoutReply)
{
    // Each frame departs in one respect from a valid first keep-alive or console frame, which has
    // version 8, a length matching its content and number 1. Each case needs a connection of its
    // own, because the server closes it.
    struct Case
    {
        const char* what;
        std::vector<char> frame;
    } cases[] = {
        {"number 2", cFrameClient::BuildFrame(8, TOS_CLIENT_KEEPALIVE, 8, 2)},
        {"header byte 0x71", cFrameClient::BuildFrame(7, TOS_CLIENT_KEEPALIVE, 8, 1)},
        {"TLEN 7", cFrameClient::BuildFrame(8, TOS_CLIENT_KEEPALIVE, 7, 1)},
        {"keep-alive carrying payload", cFrameClient::BuildFrame(8, TOS_CLIENT_KEEPALIVE, 8 + 2, 1, "xy")},
        {"TOS 3", cFrameClient::BuildFrame(8, 3, 8, 1)},
        {"TLEN beyond the frame room", cFrameClient::BuildFrame(8, TOS_CONSOLE, CLIENT_FRAME_ROOM + 1, 1)},
    };
    for (const Case& c : cases)
    {
        auto client = Connect();
        ASSERT_TRUE(client->Frames().SendRaw(c.frame)) << c.what;
        // No frame before the close.
        EXPECT_FALSE(client->Read().has_value()) << c.what;
        // Read also comes back empty on a timeout, so the error text is needed to tell that the
        // server really closed.
        EXPECT_TRUE(Closed(*client)) << c.what << ": " << client->LastError();
    }
}

TEST_F(ClientConnections, KeepAliveOfEightBytesIsValidAndFramesGoOnInOrder)
{
    auto client = Connect();
    PerSocketContext* connection = Newest();
    ASSERT_TRUE(client->KeepAlive());
    ASSERT_TRUE(client->SendConsole(Console("a").data(), 3));
    // The 11 bytes are the console frame alone: the keep-alive's 8 bytes are not kept in the
    // buffer. The keep-alive does take a number, so the console frame goes out as the client's
    // second.
    ASSERT_TRUE(WaitBuffered(connection, 11));
    Pass();
    const auto ack = client->ReadMessage(NM_HELMDESK, 2);
    ASSERT_TRUE(ack.has_value()) << client->LastError();
    EXPECT_EQ(ack->header.seq, 2u);
    EXPECT_EQ(gSeen, std::vector<std::string>{Console("a")});
}

TEST_F(ClientConnections, PartialAndJoinedFramesAreBufferedWhole)
{
    auto client = Connect();
    PerSocketContext* connection = Newest();
    cFrameClient& frames = client->Frames();
    // Seven bytes of a frame wait for the rest.
    const std::vector<char> first = frames.NextFrame(TOS_CONSOLE, Console("xy"));
    // Seven bytes are one short of the header, so the server cannot yet rely on a complete header
    // to tell where the frame ends.
    ASSERT_TRUE(frames.SendRaw(first.data(), 7));
    // Two whole frames and half a third in one write, then the other half.
    std::vector<char> joined(first.begin() + 7, first.end());
    // NextFrame numbers the frames as it builds them, so they have to be built in the order in
    // which they are sent.
    for (const char* body : {"second", "third"})
    {
        const std::vector<char> frame = frames.NextFrame(TOS_CONSOLE, Console(body));
        joined.insert(joined.end(), frame.begin(), frame.end());
    }
    const std::vector<char> last = frames.NextFrame(TOS_CONSOLE, Console("fourth"));
    joined.insert(joined.end(), last.begin(), last.begin() + 5);
    ASSERT_TRUE(frames.SendRaw(joined));
    // Only whole frames count: 12 for "xy", 16 for "second" and 15 for "third". The five bytes of
    // the last frame are left out until its rest arrives and adds 16.
    ASSERT_TRUE(WaitBuffered(connection, 12 + 16 + 15));
    ASSERT_TRUE(frames.SendRaw(last.data() + 5, last.size() - 5));
    ASSERT_TRUE(WaitBuffered(connection, 12 + 16 + 15 + 16));
    Pass();
    EXPECT_EQ(gSeen, (std::vector<std::string>{Console("xy"), Console("second"), Console("third"),
                                               Console("fourth")}));
}

TEST_F(ClientConnections, ScrambledRequestsArriveUnscrambledForEveryRow)
{
    auto client = Connect();
    PerSocketContext* connection = Newest();
    cFrameClient& frames = client->Frames();
    std::uint32_t bytes = 0;
    for (std::uint8_t row = 0; row < 16; ++row)
    {
        const std::string body = User(std::string("row") + char('a' + row));
        std::vector<char> frame = frames.NextFrame(TOS_CLIENT_SCRAMBLED, client->Scrambled(row, body));
        // The low four bits tell the server which row to unscramble with. NextFrame does not know
        // the row, so the byte is set here; for row 5 it becomes 0x85.
        frame[0] = static_cast<char>(0x80 | row);
        ASSERT_TRUE(frames.SendRaw(frame));
        bytes += static_cast<std::uint32_t>(frame.size());
    }
    // Each frame has 8 + 2 + 4 = 14 bytes, so the wait is for 16 * 14 = 224 bytes before a single
    // pass takes them all.
    ASSERT_TRUE(WaitBuffered(connection, bytes));
    Pass();
    ASSERT_EQ(gSeen.size(), 16u);
    for (std::uint8_t row = 0; row < 16; ++row)
        EXPECT_EQ(gSeen[row], User(std::string("row") + char('a' + row)));
}

TEST_F(ClientConnections, KeepAlivesMoveTheDeadlineDataFramesDoNot)
{
    // The manual clock is set up before the clients connect, so that both deadlines are counted on
    // it from the accept.
    cManualClock clock;
    auto kept = Connect();
    PerSocketContext* keptConnection = Newest();
    auto quiet = Connect();
    PerSocketContext* quietConnection = Newest();
    clock.Advance(100'000);
    ASSERT_TRUE(kept->KeepAlive());
    ASSERT_TRUE(quiet->SendConsole(Console("data").data(), 6));
    // Both frames must have arrived before the clock moves on, or the keep-alive would be stamped
    // with a later time. The buffered bytes also prove that the quiet client's data came in
    // without saving it.
    ASSERT_TRUE(WaitUntil([&] {
        cCSLock lock(mGame->NetLock());
        return keptConnection->timeout == clock.Now() + kKeepAliveMs && quietConnection->recvLength > 0;
    }));
    // The kept client's deadline now runs from 100,000, so only 80,001 have passed for it, while
    // the quiet one's still runs from the accept.
    clock.Advance(80'001); // 180,001 after the accept
    Pass();
    EXPECT_FALSE(IsClosing(keptConnection));
    EXPECT_TRUE(quiet->WaitClosed());
    clock.Advance(100'000); // 180,001 after the keep-alive
    Pass();
    EXPECT_TRUE(kept->WaitClosed());
}

// A client whose frames fill the frame room before the game thread takes them is closed, and the line says so.
TEST_F(ClientConnections, AClientSendingFasterThanItsFramesAreTakenIsClosedAndLogged)
{
    auto client = Connect();
    // The request is 2 + 98 = 100 bytes and its frame 108. No pass runs in this test, so the
    // frames pile up: the loop sends fit + 1 of them, and the last no longer fits into the room.
    const std::string request = Console(std::string(98, 'r'));
    const std::uint32_t frame = static_cast<std::uint32_t>(8 + request.size());
    const std::uint32_t fit = CLIENT_FRAME_ROOM / frame;
    for (std::uint32_t i = 0; i <= fit; ++i)
        ASSERT_TRUE(client->SendConsole(request.data(), request.size()));
    EXPECT_TRUE(client->WaitClosed());
    char line[160];
    // The line gives what was buffered before the frame that broke the limit, hence fit * frame
    // and not the sum.
    std::snprintf(line, sizeof(line),
                  "WARNING - cGameProcess::RecvComplete:Buffered(=%u) + Frame(=%u) over %u bytes:INETNUM(=127.0.0.1).",
                  fit * frame, frame, CLIENT_FRAME_ROOM);
    EXPECT_TRUE(WaitUntil([&] { return Logged(line); })) << line;
}

TEST(PayloadScramble, RoundTripForEveryRowAndThePlainFrames)
{
    std::string error;
    // The 64 numbers are written as decimal text from 10 to 73 but read as hexadecimal, four to a
    // row. The first becomes 0x10, and the last, at 15 * 4 + 3 = 63, becomes 0x73.
    const auto table = ParseScrambleTable("ROWS:\n" + std::string(16, ' ') + [] {
        std::string rows;
        for (int i = 0; i < 64; ++i)
            rows += " " + std::to_string(10 + i);
        return rows;
    }(), error);
    ASSERT_TRUE(table.has_value()) << error;
    EXPECT_EQ((*table)[0][0], 0x10);
    EXPECT_EQ((*table)[15][3], 0x73);
    for (std::uint8_t row = 0; row < 16; ++row)
    {
        char frame[8 + 7] = {0, 0, 15, 0, 0, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6};
        ScramblePayload(*table, row, 15, frame);
        EXPECT_EQ(static_cast<std::uint8_t>(frame[8]), 3 ^ (*table)[row][0]);
        EXPECT_EQ(static_cast<std::uint8_t>(frame[11]), 3 ^ (*table)[row][0]) << "byte 3 takes row byte 0 again";
        // Scrambling is an exclusive or, so a second run with the same row restores the payload.
        // With row 0, the first byte goes from 3 to 3 ^ 0x10 = 0x13 and back.
        ScramblePayload(*table, row, 15, frame);
        EXPECT_EQ(std::string(frame + 8, 7), std::string("\3\1\2\3\4\5\6", 7));
    }
    // Long payloads go a word at a time: every byte still takes row byte (offset mod 3).
    for (const std::uint16_t length : {23, 24, 25, 47, 48, 73})
    {
        // The header is filled with 0x5A as well, so the length must be taken from the argument
        // and not from the frame. Row 2 begins with 0x18, which turns the first payload byte into
        // 0x5A ^ 0x18 = 0x42.
        std::vector<char> frame(8 + length, 0x5A);
        ScramblePayload(*table, 2, static_cast<std::uint16_t>(8 + length), frame.data());
        for (std::uint16_t i = 0; i < length; ++i)
            ASSERT_EQ(static_cast<std::uint8_t>(frame[8 + i]), 0x5A ^ (*table)[2][i % 3]) << length << " byte " << i;
    }
    const char headerOnly[8] = {};
    const char console[10] = {0, 0, 10, 0, 0, 0, 0, 0, 14, 1};
    // The 14 stands second here, which shows that only the first payload byte exempts a frame from
    // scrambling.
    const char player[10] = {0, 0, 10, 0, 0, 0, 0, 0, 3, 14};
    EXPECT_FALSE(IsScrambled(8, headerOnly));
    EXPECT_FALSE(IsScrambled(10, console));
    EXPECT_TRUE(IsScrambled(10, player));

    // The rejected texts include one with three values instead of 64, one with another heading,
    // and one whose value 0x100 does not fit into a byte.
    for (const char* bad : {"", "ROWS: 1 2 3", "KEYS: 1", "ROWS: 100"})
        EXPECT_FALSE(ParseScrambleTable(bad, error).has_value()) << bad;
    EXPECT_TRUE(LoadScrambleTable(std::string(nyra::test::SourceDir()) + "/data/Script/PayloadScramble.txt", error))
        << error;
}

namespace
{
// The limit is set before Start, so that the server already runs with room for a single client.
class ClientLimit : public GameServerTest
{
protected:
    void SetUp() override
    {
        GameServerTest::SetUp();
        mMaxConnections = 1;
        Start();
    }
};
} // namespace

// MAX_CONNECTIONS: a client that has spoken keeps its place, a newcomer beyond the limit is refused, and the
// refusal is logged.
TEST_F(ClientLimit, ConnectionsBeyondTheLimitAreRefusedAndLogged)
{
    auto first = Connect();
    PerSocketContext* connection = Newest();
    ASSERT_TRUE(first->KeepAlive());
    // The server must have taken the keep-alive before the second client arrives. Until then the
    // first still counts as silent, and the log line below expects that no silent one was closed.
    ASSERT_TRUE(WaitUntil([&] {
        cCSLock lock(mGame->NetLock());
        return connection->recvSeq != 0;
    }));
    cWorldClient second(mTable, 5'000);
    EXPECT_FALSE(second.Connect("127.0.0.1", mGame->GetListenPort()));
    EXPECT_TRUE(Closed(second)) << second.LastError();
    const std::string line = "cIocpServer::AcceptThread - 1 connections: 0 silent ones closed and 1 new ones refused";
    EXPECT_TRUE(WaitUntil([&] {
        for (const std::string& entry : Log())
            if (entry.find(line) != std::string::npos)
                return true;
        return false;
    }));
    EXPECT_FALSE(IsClosing(connection));
}

// A failed socket send logs its error, unless the socket is gone or the client aborted or reset the connection.
TEST_F(ClientConnections, FailedSendsLogTheirErrorUnlessTheClientLeft)
{
    // A null line means that the error must leave no trace in the log. The others show the error
    // number in hexadecimal, for instance ETIMEDOUT, 110 on Linux, as 0x6e.
    const struct
    {
        int error;
        const char* line;
    } cases[] = {
        {ETIMEDOUT, "WARNING - cGameProcess::SendExec:WSAGetLastError(=0x0000006eh)"},
        {EHOSTUNREACH, "WARNING - cGameProcess::SendExec:WSAGetLastError(=0x00000071h)"},
        {ENOBUFS, "WARNING - cGameProcess::SendExec:WSAGetLastError(=0x00000069h)"},
        {ECONNRESET, nullptr},
        {ECONNABORTED, nullptr},
        {EPIPE, nullptr},
        {ECANCELED, nullptr},
        {EBADF, nullptr},
        {ENOTSOCK, nullptr},
    };
    // Only this call writes SendExec lines; the game thread's start-up lines come and go beside them.
    const auto sendLines = [this] {
        std::vector<std::string> lines;
        for (const std::string& entry : Log())
            if (entry.rfind("WARNING - cGameProcess::SendExec:", 0) == 0)
                lines.push_back(entry);
        return lines;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        const std::size_t before = sendLines().size();
        // The error is passed in directly, so no real socket has to fail. The exact count after
        // the call catches an unwanted line as well as a missing one, and makes sure that back()
        // has an entry to return.
        mGame->SendFailed(nullptr, c.error);
        const std::vector<std::string> lines = sendLines();
        ASSERT_EQ(lines.size(), before + (c.line ? 1 : 0));
        if (c.line)
        {
            EXPECT_EQ(lines.back(), c.line);
        }
    }
}
