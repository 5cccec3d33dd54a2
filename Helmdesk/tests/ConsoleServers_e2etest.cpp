// The console against the real machine agent and login server, in process on loopback (the login server's
// databases answered by the login tests' scripted double), and a recording peer as the world server.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AgentDemon/AgentDemon.h"
#include "AgentDemon/AgentProcess.h"
#include "AgentDemon/tests/AgentTestKit.h"
#include "Helmdesk/tests/HelmdeskTestKit.h"
#include "LoginSrv/tests/FakeLoginPeers.h"
#include "common/platform/ServiceRegistry.h"
#include "common/tests/TempFolder.h"
#include "common/tests/WaitUntil.h"

namespace
{
// Starts an agent and a login server on free ports, then a console that is given those ports and
// learns of the servers only from the agent's list. Each test begins with the login server
// connected and the world peer already asked for its information. The order of start matters: the
// service must be installed before the agent reports on it, and the ports are known only once both
// servers run.
class ConsoleServers : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mFolder.Path().empty());
        // Set before the registry is used, so that the service is installed under the temporary
        // folder and not among those of the machine.
        setenv(SERVICE_ROOT_VARIABLE, (mFolder.Path() / "services").c_str(), 1);
        // Installed, never started: the agent reports it stopped.
        ServiceConfig service;
        service.name = "GameServer";
        service.displayName = "NYRA ON LINE - GameServer";
        service.command = {"/bin/false"};
        ASSERT_EQ(cServiceRegistry().Install(service), 0);

        sAgentConfig config;
        config.address = "127.0.0.1";
        config.broadcastAddress = "127.0.0.1";
        config.logPort = mLogs.Port();
        config.managed = {{"LogDemon", "127.0.0.1"}, {"LoginServer", "127.0.0.1"}, {"GameServer", "127.0.0.1"}};
        mAgent = std::make_unique<AgentDemon>("AgentDemon", false, false);
        ASSERT_EQ(mAgent->StartParts(config, 0), 0);

        mLogin = std::make_unique<cLoginProcess>(Keys(), mPeers, sLoginProcessSettings{});
        // The login process takes the peers and the peers point back to it. The link is made
        // before Initialize, so that it is there when the start-up needs its answers.
        mPeers.process = mLogin.get();
        ASSERT_TRUE(mLogin->Initialize("127.0.0.1", 0, 1, 65536));
        ASSERT_TRUE(WaitUntil([&] { return mLogin->Started(); }));

        mConsole = std::make_unique<sConsoleUnderTest>(
            sToolPorts{mAgent->Process()->GetListenPort(), mLogin->GetListenPort(), mWorld.Port()});
        mConsole->dialog.OnInitDialog("Ops", {"127.0.0.1"});
        ASSERT_TRUE(mConsole->Pump([&] {
            const auto& logins = mConsole->dialog.LoginRows();
            return logins.size() == 1 && logins[0].connection->connected && mWorld.Frames().size() == 1;
        }));
    }
    void TearDown() override
    {
        // The console goes first, so that the servers stop without it connected. The tests for
        // null matter because the framework calls TearDown even when SetUp failed halfway.
        mConsole.reset();
        if (mLogin)
            mLogin->Shutdown(~0u);
        if (mAgent)
            mAgent->Stop();
        // Only after the agent has stopped, which may use the registry until then.
        unsetenv(SERVICE_ROOT_VARIABLE);
    }

    // Members are destroyed in reverse order, so the folder outlasts the agent, and the peers
    // outlast the login process that uses them.
    cTempFolder mFolder{"helmdesk"};
    cLogCollector mLogs;
    cFakePeers mPeers;
    cRecordingPeer mWorld;
    std::unique_ptr<AgentDemon> mAgent;
    std::unique_ptr<cLoginProcess> mLogin;
    std::unique_ptr<sConsoleUnderTest> mConsole;
};

TEST_F(ConsoleServers, AgentsListGivesOneLoginAndOneGameServerAndSkipsTheLogCollector)
{
    const CHelmdeskDlg& dialog = mConsole->dialog;
    EXPECT_EQ(dialog.LoginRows()[0].connection->serviceName, "LoginServer");
    EXPECT_EQ(dialog.LoginRows()[0].state, "ON");
    EXPECT_EQ(dialog.LoginRows()[0].agent, "ON");
    // Three services are managed and two rows appear, one of them a login row; LogDemon gets none.
    ASSERT_EQ(dialog.GameRows().size(), 1u);
    EXPECT_EQ(dialog.GameRows()[0].connection->serviceName, "GameServer");
    EXPECT_EQ(dialog.GameRows()[0].connection->kind, TOOL_GAME);
    EXPECT_TRUE(IsWorldKind(dialog.GameRows()[0].connection->kind));
    EXPECT_TRUE(mWorld.Frames()[0].payload == std::string({char(kCategoryHelmdesk), char(NM_HELMDESK_SERVER_INFO_REQ)}));
}

TEST_F(ConsoleServers, LoginModeIsSetAndReadBackThroughThePing)
{
    const struct
    {
        std::uint8_t protocol;
        const char* shown;
    } kModes[] = {{NM_HELMDESK_LOGIN_MODE_1, "PF"}, {NM_HELMDESK_LOGIN_MODE_2, "USER"}, {NM_HELMDESK_LOGIN_MODE_0, "GM"}};
    const sServerRow& row = mConsole->dialog.LoginRows()[0];
    for (const auto& mode : kModes)
    {
        mConsole->dialog.LoginMode(mode.protocol, {row.connection->id});
        // The command clears the row's mark at once, without waiting for the server.
        EXPECT_FALSE(row.connection->marked);
        // The row does not change with the command. One second brings the next ping, and its reply
        // carries the mode that the server now has.
        mConsole->Advance(1'000);
        ASSERT_TRUE(mConsole->Pump([&] { return row.users == mode.shown; })) << mode.shown << " / " << row.users;
    }
    EXPECT_NE(mConsole->dialog.Summary().find("＊LOGIN\t   :  1 / 1 "), std::string::npos) << mConsole->dialog.Summary();
    EXPECT_NE(mConsole->dialog.Summary().find("＊AGENT\t   :  1 / 1 "), std::string::npos);
}

TEST_F(ConsoleServers, ClosedWorldServerShowsTheStateTheAgentReports)
{
    mWorld.CloseConnection();
    const sServerRow& row = mConsole->dialog.GameRows()[0];
    // The text comes from the agent's view of the service, which was installed and never started;
    // the peer that played the server was no service at all.
    ASSERT_TRUE(mConsole->Pump([&] { return row.description == "서비스 정지"; })) << row.description;
    EXPECT_EQ(row.state, "OFF");
}
} // namespace
