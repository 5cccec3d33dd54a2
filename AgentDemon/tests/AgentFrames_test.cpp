// The console endpoint's frame rules, keep-alive deadline, allow-list and command replies, on an in-process
// endpoint on 127.0.0.1 with an empty service registry in a temporary folder and a manual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "AgentDemon/AgentProcess.h"
#include "AgentDemon/AgentUdpSend.h"
#include "AgentDemon/tests/AgentTestKit.h"
#include "common/Clock.h"
#include "common/tests/TempFolder.h"

namespace
{
// SetUp prepares the folder, the registry location and the log sender, but not the agent. Each
// test calls Start itself, because the allow-list is given at construction.
class AgentFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mFolder.Path().empty());
        // Set before Start creates the agent, so that its registry looks in the empty folder and
        // not at the services of the machine.
        setenv(SERVICE_ROOT_VARIABLE, (mFolder.Path() / "services").c_str(), 1);
        // Only the log port matters and leads to the collector; 1 and 2 fill the login and game
        // ports, which are not sent to.
        ASSERT_TRUE(mSender.Initialize("127.0.0.1", 1, 2, mLogs.Port(), 1, 32'768));
    }

    // The managed servers are added before the endpoint listens, so the first connection already
    // sees the full list. Port 0 lets the system choose a free port, which the tests read back
    // with GetListenPort.
    void Start(const char* allow = "127.0.0.1")
    {
        cPeerNetworks operators;
        ASSERT_TRUE(operators.Parse(allow));
        mAgent = std::make_unique<AgentProcess>("AgentDemon", operators, false, false);
        mAgent->AddManagedServer("LoginServer", "10.0.0.1");
        mAgent->AddManagedServer("GameServer", "10.0.0.2");
        mAgent->AddManagedServer("GameServer2", "10.0.0.3");
        mAgent->FindManagedServices();
        ASSERT_TRUE(mAgent->Initialize("127.0.0.1", 0, 1, AgentProcess::kBufferSize));
    }

    // Connected, and its first frame answered: the endpoint holds the connection.
    void Connect(cAgentConsole& console)
    {
        ASSERT_TRUE(console.Connect("127.0.0.1", mAgent->GetListenPort()));
        // This request uses up frame number 1 of the connection; the test for repeated numbers
        // relies on that.
        ASSERT_TRUE(console.Command(NM_HELMDESK_SERVER_LIST_REQ));
        ASSERT_TRUE(console.ReadList()) << console.LastError();
    }

    // The agent stops first, while the log sender it may still use is running. There is no agent
    // if Start was not reached or failed early.
    void TearDown() override
    {
        if (mAgent)
            mAgent->Shutdown(~0u);
        mSender.Shutdown(~0u);
        unsetenv(SERVICE_ROOT_VARIABLE);
    }

    // Members are destroyed in reverse order, so the clock and the folder, declared first, outlive
    // the agent and the sender.
    cManualClock mClock;
    cTempFolder mFolder{"agentframes"};
    cLogCollector mLogs;
    AgentUdpSend mSender{"AgentDemon", "testhost"};
    std::unique_ptr<AgentProcess> mAgent;
};
} // namespace

TEST_F(AgentFrames, ServerListCarriesEveryManagedServerInConfigurationOrder)
{
    Start();
    cAgentConsole console;
    ASSERT_TRUE(console.Connect("127.0.0.1", mAgent->GetListenPort()));
    ASSERT_TRUE(console.Command(NM_HELMDESK_SERVER_LIST_REQ));
    std::uint16_t tlen = 0;
    const auto list = console.ReadList(&tlen);
    ASSERT_TRUE(list) << console.LastError();
    // The whole frame is 944 bytes, 8 of them the header. The 933 bytes for three servers come to
    // 311 each.
    EXPECT_EQ(tlen, 8 + 3 + 933);
    ASSERT_EQ(list->size(), 3u);
    const char* names[] = {"LoginServer", "GameServer", "GameServer2"};
    const char* addresses[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ((*list)[i].name, names[i]);
        EXPECT_EQ((*list)[i].address, addresses[i]);
        EXPECT_EQ((*list)[i].state, 0) << "not installed: no state reported yet";
    }
    // The endpoint numbers its own frames from 1 on each connection, independently of the numbers
    // it receives.
    EXPECT_EQ(console.RecvSeq(), 1u);
}

// Requests without an answer are checked indirectly: replies come in order, so an unwanted one
// would be read in place of the expected one and fail the name comparison.
TEST_F(AgentFrames, StateQueriesAnswerOnlyExactManagedNames)
{
    Start();
    cAgentConsole console;
    Connect(console);
    // Another letter case, an unmanaged name, a name with no end inside its slot, and another protocol of the
    // category: none is answered, and the connection stays.
    ASSERT_TRUE(console.Command(NM_HELMDESK_SERVICE_STATE_REQ, "gameserver"));
    ASSERT_TRUE(console.Command(NM_HELMDESK_SERVICE_STATE_REQ, "Unknown"));
    ASSERT_TRUE(console.SendFrame(kTosConsole, std::string{char(kCategoryHelmdesk), char(NM_HELMDESK_SERVICE_STATE_REQ)} +
                                                   std::string(300, 'G')));
    ASSERT_TRUE(console.Command(99));
    // The first valid request after four that must stay silent; its reply also proves that the
    // connection survived them.
    ASSERT_TRUE(console.Command(NM_HELMDESK_SERVICE_STATE_REQ, "GameServer"));
    const auto reply = console.ReadState();
    ASSERT_TRUE(reply) << console.LastError();
    EXPECT_STREQ(reply->serviceName, "GameServer");
    EXPECT_EQ(reply->state, 0u) << "a failed query keeps the record's state";
    // A name sent without its NUL ends at the frame's end.
    ASSERT_TRUE(console.SendFrame(kTosConsole,
                                  std::string{char(kCategoryHelmdesk), char(NM_HELMDESK_SERVICE_STATE_REQ)} + "LoginServer"));
    const auto unterminated = console.ReadState();
    ASSERT_TRUE(unterminated) << console.LastError();
    EXPECT_STREQ(unterminated->serviceName, "LoginServer");
}

// Each case is wrong in one respect and has to close the connection. The comparison is a data
// frame with header length 8, total length 10 for the two payload bytes, and number 1.
TEST_F(AgentFrames, BrokenFramesAndForeignCommandsClose)
{
    Start();
    const struct
    {
        const char* what;
        std::vector<char> bytes;
    } cases[] = {
        {"first frame numbered 2", cFrameClient::BuildFrame(8, kTosConsole, 10, 2, "\x0e\x02")},
        {"type of service 1", cFrameClient::BuildFrame(8, 1, 10, 1, "\x0e\x02")},
        {"type of service 6", cFrameClient::BuildFrame(8, kTosReply, 10, 1, "\x0e\x02")},
        {"type of service 12", cFrameClient::BuildFrame(8, 12, 8, 1)},
        {"category 13", cFrameClient::BuildFrame(8, kTosConsole, 10, 1, "\x0d\x02")},
        {"data frame without a command", cFrameClient::BuildFrame(8, kTosConsole, 8, 1)},
        {"header length 7", cFrameClient::BuildFrame(7, kTosConsole, 10, 1, "\x0e\x02")},
        {"frame length 7", cFrameClient::BuildFrame(8, kTosConsole, 7, 1)},
    };
    for (const auto& c : cases)
    {
        // A new connection for each case, since the previous one is closed and the numbering has
        // to start afresh.
        cAgentConsole console;
        ASSERT_TRUE(console.Connect("127.0.0.1", mAgent->GetListenPort())) << c.what;
        ASSERT_TRUE(console.SendRaw(c.bytes)) << c.what;
        EXPECT_TRUE(console.WaitClosed()) << c.what;
    }
    // A repeated number on an established connection closes too.
    cAgentConsole console;
    Connect(console);
    // Connect has already sent number 1, so the same number again is out of sequence although the
    // frame is otherwise valid.
    ASSERT_TRUE(console.SendRaw(cFrameClient::BuildFrame(8, kTosConsole, 10, 1, "\x0e\x02")));
    EXPECT_TRUE(console.WaitClosed());
}

// The deadline runs on despite traffic. After 120,000 and 60,001 ms the connection has gone
// 180,001 ms without a keep-alive and closes, although the last request was only 60,001 ms ago.
TEST_F(AgentFrames, DataFramesDoNotKeepAConnectionOpen)
{
    Start();
    cAgentConsole console;
    Connect(console);
    mClock.Advance(120'000);
    ASSERT_TRUE(console.Command(NM_HELMDESK_SERVER_LIST_REQ));
    // Waiting for the reply makes sure that the request was handled before the clock moves on;
    // otherwise the test would not show that it failed to extend the deadline.
    ASSERT_TRUE(console.ReadList()) << console.LastError();
    mClock.Advance(60'001);
    EXPECT_TRUE(console.WaitClosed());
}

// Five rounds add up to 300,000 ms, well beyond the 180,001 ms that close a silent connection, so
// the connection lives on only through its keep-alives.
TEST_F(AgentFrames, AKeepAliveEverySixtySecondsKeepsTheConnection)
{
    Start();
    cAgentConsole console;
    Connect(console);
    for (int round = 0; round < 5; ++round)
    {
        mClock.Advance(60'000);
        ASSERT_TRUE(console.SendKeepAlive());
        // The list reply proves the keep-alive before it was taken and the connection is still there.
        ASSERT_TRUE(console.Command(NM_HELMDESK_SERVER_LIST_REQ));
        ASSERT_TRUE(console.ReadList()) << "round " << round << ": " << console.LastError();
    }
    // Without a further keep-alive the deadline applies again.
    mClock.Advance(180'001);
    EXPECT_TRUE(console.WaitClosed());
}

TEST_F(AgentFrames, PeersOutsideTheOperatorListAreRefusedAndLogged)
{
    // A list that leaves out loopback, from which the test itself connects.
    Start("10.0.0.0/8");
    cAgentConsole console;
    // The reset may already come with the connect.
    if (console.Connect("127.0.0.1", mAgent->GetListenPort()))
    {
        // The result is ignored because the connection may be reset while the request is being
        // sent.
        console.Command(NM_HELMDESK_SERVER_LIST_REQ);
        EXPECT_FALSE(console.ReadFrame()) << "a refused peer gets no reply";
    }
    // Checked outside the branch: the refusal has to be logged whether or not the connect appeared
    // to succeed.
    ASSERT_TRUE(mLogs.WaitFor("Refused a console connection from 127.0.0.1:"));
    // The name in the record comes from the sender's constructor.
    EXPECT_EQ(mLogs.ServiceNames().front(), "AgentDemon");
}
