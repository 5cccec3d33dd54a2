// The billing link against the test kit's billing server on loopback: the announcement after every connect, the
// keep-alive answer, records cut from the byte stream, refused types closing the link, the result texts, and the
// results applied to a connected member's session.
#include "GameSrv/core/billing/BillConnector.h"

#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/core/tests/GameServerFixture.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"
#include "tools/testkit/BillingServer.h"

namespace
{
// Serves both as the key the connection is registered under and, as the text "4711", as the user
// id in the records, so results find the test's member.
constexpr std::uint32_t MEMBER = 4711;

// Starts from an all-zero record, so fields a test does not set are empty. A negative result keeps
// its bit pattern through the cast: -2 travels as 0xFFFFFFFE.
BillingRecord Record(std::uint32_t type, std::int32_t result = 0)
{
    BillingRecord record{};
    record.type = type;
    record.result = static_cast<std::uint32_t>(result);
    SetBillingText(record.userId, std::to_string(MEMBER).c_str());
    SetBillingText(record.userAddress, "127.0.0.1");
    return record;
}

// Reads four bytes with the highest first, so 00 00 00 0C gives 12. The inner cast to uint8_t
// stops a char above 0x7F from being sign-extended into the higher bytes.
std::uint32_t WireWord(const std::string& wire, std::size_t at)
{
    return std::uint32_t(std::uint8_t(wire[at])) << 24 | std::uint32_t(std::uint8_t(wire[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(wire[at + 2])) << 8 | std::uint8_t(wire[at + 3]);
}

// Holds both ends of the billing link and, in tests that call Start(), a world client whose
// session the results change. Start() has to come before Member(), which uses the game; tests of
// the link alone need only Link().
class BillConnectorTest : public GameServerTest
{
protected:
    void TearDown() override
    {
        // The connector goes before the game, since its results are applied to the game's
        // sessions.
        mBilling.reset();
        GameServerTest::TearDown(); // stops the game thread, which reads the options
        OPTIONS = ConsoleOptions{};
    }

    // The client started towards the fake server; the first connection taken and its two announcements read.
    void Link(const std::string& serverName = "GameServer-1001")
    {
        // The announcements are kept in members rather than returned, because the ASSERT macros
        // need a function returning void.
        mBilling = std::make_unique<cBillConnector>(serverName);
        mBilling->SetShutdownDelay(0);
        ASSERT_TRUE(mBilling->Connect("127.0.0.1", mServer.Port(), 1, 8192));
        ASSERT_TRUE(mServer.Accept()) << mServer.LastError();
        // Reading both announcements here leaves the stream empty, so the next record a test reads
        // is one it caused itself.
        mOpen = mServer.ReadRecord();
        mReset = mServer.ReadRecord();
        ASSERT_TRUE(mOpen && mReset) << mServer.LastError();
    }

    // A connected world client registered under MEMBER, as the member check leaves it.
    PerSocketContext* Member()
    {
        mClient = Connect();
        PerSocketContext* connection = Newest();
        // Held while the session is changed, because the game thread works on the same
        // connections.
        cCSLock lock(mGame->Lock());
        mGame->SocketContextPool().RegisterKey(connection, MEMBER);
        GetClientInfo(connection).memberIdx = MEMBER;
        return connection;
    }
    // Returns a copy made under the lock. It does not follow later changes, so tests call this
    // again after each record.
    clientInfo Client(PerSocketContext* connection)
    {
        cCSLock lock(mGame->Lock());
        return GetClientInfo(connection);
    }
    // Takes the key from the live session, so the record is accepted as belonging to it. Tests
    // that need a foreign record flip a bit of the key afterwards.
    BillingRecord SessionRecord(PerSocketContext* connection, std::uint32_t type, std::int32_t result,
                                const char* pcCode = "AB1")
    {
        BillingRecord record = Record(type, result);
        SetBillingKey(record, Client(connection).sessionId);
        SetBillingText(record.pcCode, pcCode);
        return record;
    }
    // Sends a keep-alive after `record`: its answer shows that the record before it was taken, and a task posted
    // to the game thread after that has run once the record's handler (if a game runs) has run there.
    void SendAndSync(const BillingRecord& record)
    {
        ASSERT_TRUE(mServer.SendRecord(record));
        ASSERT_TRUE(mServer.SendRecord(Record(BILLING_SERVER_ALIVE)));
        ASSERT_TRUE(mServer.ReadRecord(BILLING_SERVER_ALIVE)) << mServer.LastError();
        // Without a game there is no handler to wait for, and the keep-alive answer is enough.
        if (!mGame)
            return;
        // Shared with the task, which may still run after this function has given up waiting and
        // returned.
        auto ran = std::make_shared<std::atomic<bool>>(false);
        ASSERT_TRUE(mGame->PostTask([ran] { *ran = true; }));
        ASSERT_TRUE(WaitUntil([&] { return ran->load(); }));
    }

    cBillingServer mServer;
    std::unique_ptr<cBillConnector> mBilling;
    std::optional<BillingRecord> mOpen, mReset;
    std::unique_ptr<cWorldClient> mClient;
};
} // namespace

// Checks the raw bytes rather than the decoded record, which fixes both the byte order and the
// field offsets: type at 0, result at 4, server name at 8, session key at 40 and the value at 172.
TEST_F(BillConnectorTest, ConnectAnnouncesOpenThenResetWithTheServerNameInNetworkOrder)
{
    Link();
    const std::string open = cBillingServer::Wire(*mOpen);
    const std::string reset = cBillingServer::Wire(*mReset);
    EXPECT_EQ(WireWord(open, 0), 12u);
    EXPECT_EQ(WireWord(reset, 0), 4u);
    for (const std::string& wire : {open, reset})
    {
        // The length of 16 is given explicitly so that the comparison covers the 15 characters and
        // the terminating zero.
        EXPECT_EQ(wire.substr(8, 16), std::string("GameServer-1001\0", 16));
        EXPECT_EQ(WireWord(wire, 172), 4u);
        EXPECT_EQ(WireWord(wire, 4), 0u);
        EXPECT_EQ(wire.substr(40, 32), std::string(32, '\0')); // no session key
    }
}

// The name field has 32 bytes. Of the 40 characters given, 31 are kept and the last byte stays
// zero as the terminator.
TEST_F(BillConnectorTest, ServerNameIsCutTo31Characters)
{
    Link(std::string(40, 'N'));
    EXPECT_EQ(BillingText(mOpen->serverName), std::string(31, 'N'));
    EXPECT_EQ(mOpen->serverName[31], '\0');
}

TEST_F(BillConnectorTest, ServerAliveIsAnsweredWithTheGameCode)
{
    Link();
    ASSERT_TRUE(mServer.SendRecord(Record(BILLING_SERVER_ALIVE)));
    const auto answer = mServer.ReadRecord();
    ASSERT_TRUE(answer) << mServer.LastError();
    EXPECT_EQ(answer->type, 3u);
    // Compared by length, so the four characters need no terminator behind them.
    EXPECT_EQ(std::string(answer->gameCode, 4), "XQTV");
    EXPECT_EQ(answer->value, 4u);
    EXPECT_EQ(BillingText(answer->serverName), "");
}

// Each round uses the connection accepted at the end of the round before. The test never calls
// Connect again, so the new connection comes from the client itself.
TEST_F(BillConnectorTest, RefusedTypesCloseTheLinkWhichReopensWithOpenAndReset)
{
    Link();
    for (std::uint32_t type : {7u, 2u, 11u})
    {
        ASSERT_TRUE(mServer.SendRecord(Record(type)));
        EXPECT_TRUE(mServer.WaitClosed()) << "type " << type;
        ASSERT_TRUE(mServer.Accept()) << mServer.LastError();
        const auto open = mServer.ReadRecord();
        const auto reset = mServer.ReadRecord();
        ASSERT_TRUE(open && reset) << mServer.LastError();
        EXPECT_EQ(open->type, 12u);
        EXPECT_EQ(reset->type, 4u);
    }
}

TEST_F(BillConnectorTest, TwoHundredBytesHandleOneRecordAndKeepTheRestForTheNext)
{
    Link();
    const std::string first = cBillingServer::Wire(Record(BILLING_SERVER_ALIVE));
    const std::string second = cBillingServer::Wire(Record(BILLING_SERVER_ALIVE));
    // One whole record and the first four bytes of the next. The first must be answered at once,
    // and the four bytes must be kept until the rest arrives; if they were dropped, the second
    // record would start in the wrong place and get no answer.
    const std::string joined = first + second.substr(0, 4);
    ASSERT_TRUE(mServer.SendRaw(joined.data(), joined.size()));
    ASSERT_TRUE(mServer.ReadRecord(BILLING_SERVER_ALIVE)) << mServer.LastError();
    ASSERT_TRUE(mServer.SendRaw(second.data() + 4, second.size() - 4));
    EXPECT_TRUE(mServer.ReadRecord(BILLING_SERVER_ALIVE)) << mServer.LastError();
}

// The two functions read the same kind of number through different texts. A start result outside
// its list falls back to "Unknown Error", as -7 does, while an end result of -3 gives the bare
// code with no text.
TEST_F(BillConnectorTest, ResultTextsOfGameStartAndGameEnd)
{
    const std::vector<std::pair<std::int32_t, std::string>> start = {
        {0, "RT->ACCT::Packet_Result(0)-Billing Success"},
        {3, "RT->ACCT::Packet_Result(3)-Network Error has occurred"},
        {33, "RT->ACCT::Packet_Result(33)-You have insufficient points to play. Please top up."},
        {18, "RT->ACCT::Packet_Result(18)-You are illegal user."},
        {301, "RT->ACCT::Packet_Result(301)-Billing Error"},
        {-7, "RT->ACCT::Packet_Result(-7)-Unknown Error"}};
    for (const auto& [result, text] : start)
        EXPECT_EQ(BillingResultText(result), text);
    EXPECT_EQ(BillingEndText(-3), "RT->ACCT::Packet_Result(-3)");
    EXPECT_EQ(BillingEndText(-2),
              "RT->ACCT::Packet_Result(-2)-You are disconnected due to double login from other PC");
    EXPECT_EQ(BillingEndText(2), "RT->ACCT::Packet_Result(2)-Unknown Error");
}

TEST_F(BillConnectorTest, GameStartResult17PrintsItsTextAndLogsTheMember)
{
    OPTIONS.verbose = true;
    Link();
    // Capturing begins after Link(), so nothing printed while connecting is in the text. No game
    // is started here, so SendAndSync returns at the keep-alive answer.
    testing::internal::CaptureStdout();
    SendAndSync(Record(BILLING_GAME_START, 17));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("RT->ACCT::Packet_Result(17)-You have already connected another game.\n"),
              std::string::npos)
        << printed;
    EXPECT_TRUE(Logged("PC BILL CHECK - RT->ACCT::Packet_Result(17)-You have already connected another game. "
                       "[userid:4711][userip:127.0.0.1]"));
}

TEST_F(BillConnectorTest, SendsFailWithTheirLineWhileTheLinkIsDown)
{
    // A separate connector that is never connected. Every send has to return false, and the start
    // and end also leave a log line.
    cBillConnector billing("GameServer-1001");
    EXPECT_FALSE(billing.GameStart("GameServer-1001", "0123", "4711", "127.0.0.1", 4));
    EXPECT_FALSE(billing.GameEnd("0123", "4711", "127.0.0.1", "PC", 4));
    EXPECT_FALSE(billing.SendServerReset("GameServer-1001", 4));
    EXPECT_TRUE(Logged("PC BILL CHECK : cBillConnector::GameStart() - NOT CONNECT BILLING!!!"));
    EXPECT_TRUE(Logged("PC BILL CHECK : cBillConnector::GameEnd() - NOT CONNECT BILLING!!!"));
}

TEST_F(BillConnectorTest, GameStartOpensTheSessionAndGameEndClosesIt)
{
    Start();
    Link();
    PerSocketContext* connection = Member();
    SendAndSync(SessionRecord(connection, BILLING_GAME_START, 0));
    clientInfo client = Client(connection);
    EXPECT_EQ(client.complete.billing, 1u);
    EXPECT_EQ(std::string(client.pcCode, 3), "AB1");

    // A notice with result 1 leaves the session open; only the -2 that follows closes it. Sending
    // both on one session shows that the notice's result decides, not its type.
    SendAndSync(SessionRecord(connection, BILLING_GAME_END_NOTICE, 1));
    EXPECT_EQ(Client(connection).complete.billing, 1u);
    SendAndSync(SessionRecord(connection, BILLING_GAME_END_NOTICE, -2));
    EXPECT_EQ(Client(connection).complete.billing, 0u);
}

TEST_F(BillConnectorTest, ResultsForAnotherSessionAreDropped)
{
    Start();
    Link();
    PerSocketContext* connection = Member();
    BillingRecord start = SessionRecord(connection, BILLING_GAME_START, 0);
    // Only one bit of the key's first byte differs while the user id still matches, so nothing but
    // the key can cause the refusal.
    start.sessionKey[0] ^= 1;
    SendAndSync(start);
    EXPECT_EQ(Client(connection).complete.billing, 0u);
    EXPECT_TRUE(Logged("PC BILL CHECK : cGameProcess::Pg_Game_Start() - PC SESSION DIFFER ..!! "
                       "[User_ID:4711][member:4711]"));

    // A valid start opens the session first, because a dropped end can be seen only on a session
    // that is open.
    SendAndSync(SessionRecord(connection, BILLING_GAME_START, 0));
    BillingRecord end = SessionRecord(connection, BILLING_GAME_END_NOTICE, -2);
    // This time the last of the 32 key bytes differs, so a comparison that stopped early would
    // wrongly accept the end.
    end.sessionKey[31] ^= 1;
    SendAndSync(end);
    EXPECT_EQ(Client(connection).complete.billing, 1u);
}

// Member() sets no character, which is the state of a member still at the character list. The
// answer has result 0 and carries back the session key, user id, address and cafe code.
TEST_F(BillConnectorTest, UserSyncOfAMemberAtTheCharacterListIsAnsweredWithZero)
{
    Start();
    Link();
    PerSocketContext* connection = Member();
    ASSERT_TRUE(mServer.SendRecord(SessionRecord(connection, BILLING_USER_SYNC, 0, "PC")));
    const auto answer = mServer.ReadRecord(BILLING_USER_SYNC);
    ASSERT_TRUE(answer) << mServer.LastError();
    EXPECT_EQ(answer->result, 0u);
    EXPECT_EQ(std::string(answer->sessionKey, 32), std::string(Client(connection).sessionId, 32));
    EXPECT_EQ(BillingText(answer->userId), "4711");
    EXPECT_EQ(BillingText(answer->userAddress), "127.0.0.1");
    EXPECT_EQ(BillingText(answer->pcCode), "PC");

    // A query for a member who is not here gets no answer.
    BillingRecord stranger = Record(BILLING_USER_SYNC);
    SetBillingText(stranger.userId, "99");
    ASSERT_TRUE(mServer.SendRecord(stranger));
    // Absence is shown by order: the keep-alive is sent after the query, so if its answer is the
    // next record to arrive, the stranger's query got none.
    ASSERT_TRUE(mServer.SendRecord(Record(BILLING_SERVER_ALIVE)));
    const auto next = mServer.ReadRecord();
    ASSERT_TRUE(next) << mServer.LastError();
    EXPECT_EQ(next->type, 3u);
}

TEST_F(BillConnectorTest, LostLinkClosesEveryCafeSession)
{
    Start();
    Link();
    PerSocketContext* connection = Member();
    SendAndSync(SessionRecord(connection, BILLING_GAME_START, 0));
    ASSERT_EQ(Client(connection).complete.billing, 1u);
    // The client closes the link on this type, which is how the test brings about the loss.
    ASSERT_TRUE(mServer.SendRecord(Record(9)));
    EXPECT_TRUE(mServer.WaitClosed());
    // Polled, because the closed link leaves no keep-alive to synchronise with and the game thread
    // applies the loss in its own time.
    EXPECT_TRUE(WaitUntil([&] { return Client(connection).complete.billing == 0; }));
}

// Follows one character through the results in turn: a refused start (17) gives no kind for "AB1"
// and CAFE_PREMIUM for "PC", an accepted start gives CAFE_SESSION, a notice of 1 goes back to
// CAFE_PREMIUM, and the lost link ends at 0. Each step relies on the state left by the one before.
TEST_F(BillConnectorTest, TheResultsSetTheCharactersCafeKind)
{
    Start();
    Link();
    PerSocketContext* connection = Member();
    cPlayer* player = nullptr;
    {
        cCSLock lock(mGame->Lock());
        // The session and the player must carry the same character number, 5, for the results to
        // reach this player.
        GetClientInfo(connection).characterIdx = 5;
        player = OBJECTMANAGER->AddPlayer(MEMBER, 5, u"Cafe", 0, 0, "127.0.0.1");
        ASSERT_NE(player, nullptr);
    }
    // Takes the lock for each reading, since the game thread changes the kind.
    const auto kind = [&] {
        cCSLock lock(mGame->Lock());
        return player->Duties().GetCafeKind();
    };
    // A refused start leaves a cafe of another code alone; one coded "PC" has the first list, for this session only.
    SendAndSync(SessionRecord(connection, BILLING_GAME_START, 17, "AB1"));
    EXPECT_EQ(kind(), 0u);
    BillingRecord stranger = SessionRecord(connection, BILLING_GAME_START, 17, "PC");
    // The code "PC" would qualify, so the kind staying 0 can only come from the foreign key.
    stranger.sessionKey[0] ^= 1;
    SendAndSync(stranger);
    EXPECT_EQ(kind(), 0u);
    SendAndSync(SessionRecord(connection, BILLING_GAME_START, 17, "PC"));
    EXPECT_EQ(kind(), cPlayerDuties::CAFE_PREMIUM);

    SendAndSync(SessionRecord(connection, BILLING_GAME_START, 0));
    EXPECT_EQ(kind(), cPlayerDuties::CAFE_SESSION);
    SendAndSync(SessionRecord(connection, BILLING_GAME_END_NOTICE, 1));
    EXPECT_EQ(kind(), cPlayerDuties::CAFE_PREMIUM);

    // Puts the character back into a running session, so the loss below ends a session and not
    // just the CAFE_PREMIUM left by the notice.
    SendAndSync(SessionRecord(connection, BILLING_GAME_START, 0));
    ASSERT_TRUE(mServer.SendRecord(Record(9)));
    EXPECT_TRUE(mServer.WaitClosed());
    EXPECT_TRUE(WaitUntil([&] { return kind() == 0; })) << "the lost link ends it";
}

TEST_F(BillConnectorTest, StopWhileConnectedSendsTheResetOnce)
{
    Link();
    mBilling->Shutdown(~0u);
    // Link() has already read the reset sent on connecting, so this one belongs to the shutdown.
    const auto reset = mServer.ReadRecord();
    ASSERT_TRUE(reset) << mServer.LastError();
    EXPECT_EQ(reset->type, 4u);
    EXPECT_EQ(BillingText(reset->serverName), "GameServer-1001");
    EXPECT_TRUE(mServer.WaitClosed());
}
