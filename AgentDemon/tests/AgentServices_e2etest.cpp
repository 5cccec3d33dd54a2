// The agent's service commands end to end: an in-process agent on 127.0.0.1, a console client, a service
// registry in a temporary folder and real dummy server processes started and stopped through it.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <memory>

#include "AgentDemon/AgentDemon.h"
#include "AgentDemon/AgentProcess.h"
#include "AgentDemon/tests/AgentTestKit.h"
#include "common/platform/ServiceRegistry.h"
#include "common/tests/TempFolder.h"
#include "common/tests/WaitUntil.h"
#include "common/tests/TestPaths.h"

namespace
{
const std::string kDummy = std::string(nyra::test::ProgramDir()) + "/agentdemon_dummy_server";

// Each test gets its own registry and its own set of services. The four installed services differ
// on purpose: GameServer1 and GameServer2 are managed and carry the system's display name, Foreign
// is managed but has another display name, and Unmanaged has the right display name but is absent
// from the agent's list. LoginServer is the reverse case, managed but never installed.
class AgentServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mFolder.Path().empty());
        // Must come before the registry is built, because the registry is given no path here. The
        // agent runs in this same process and so sees the same variable.
        setenv(SERVICE_ROOT_VARIABLE, (mFolder.Path() / "services").c_str(), 1);
        mRegistry = std::make_unique<cServiceRegistry>();
        Install("GameServer1", "NYRA ON LINE - GameServer1");
        Install("GameServer2", "NYRA ON LINE - GameServer2", {"GameServer1"});
        Install("Foreign", "Another Vendor - Foreign");
        Install("Unmanaged", "NYRA ON LINE - Unmanaged", {"GameServer1"});
    }

    // Registers the dummy server under the given name. The dummy takes exactly the two arguments
    // "-def NAME" and exits with code 2 on any other count.
    void Install(const std::string& name, const std::string& display, std::vector<std::string> dependencies = {})
    {
        ServiceConfig config;
        config.name = name;
        config.displayName = display;
        config.command = {kDummy, "-def", name};
        config.dependencies = std::move(dependencies);
        ASSERT_EQ(mRegistry->Install(config), 0) << name;
        // Reached only after a successful install, so TearDown does not wait on a service that the
        // registry does not know.
        mInstalled.push_back(name);
    }

    // Brings up the agent and connects the console to it. The order of the managed entries
    // matters, since the list test reads the reply by index.
    void StartAgent(std::uint32_t maxConnections = 64)
    {
        sAgentConfig config;
        config.maxConnections = maxConnections;
        config.address = "127.0.0.1";
        config.broadcastAddress = "127.0.0.1";
        // The collector has been bound to a port chosen by the system since the fixture was
        // constructed, so even the agent's first records have a receiver.
        config.logPort = mLogs.Port();
        config.managed = {{"GameServer1", "10.0.0.1"},
                          {"GameServer2", "10.0.0.2"},
                          {"Foreign", "10.0.0.3"},
                          {"LoginServer", "10.0.0.4"}};
        mAgent = std::make_unique<AgentDemon>("AgentDemon", false, false);
        ASSERT_EQ(mAgent->StartParts(config, 0), 0);
        // The port is asked of the running agent, so this has to follow StartParts.
        ASSERT_TRUE(mConsole.Connect("127.0.0.1", mAgent->Process()->GetListenPort()));
    }

    // Asks the registry directly, past the agent, so tests can compare what the agent says with
    // what is so. A failed query gives 0 and leaves pid untouched, which is why callers set pid to
    // 0 first.
    std::uint32_t State(const std::string& name, std::int32_t* pid = nullptr)
    {
        ServiceStatus status;
        std::int32_t running = 0;
        if (mRegistry->Query(name, status, running) != 0)
            return 0;
        if (pid)
            *pid = running;
        return status.currentState;
    }

    // Started behind the agent's back, straight through the registry.
    void StartDirectly(const std::string& name)
    {
        ASSERT_EQ(mRegistry->Start(name), 0) << name;
        // Start only launches the service. Without this wait a test could go on while the service
        // is still starting, and the agent would find another state than the test expects.
        ASSERT_TRUE(WaitUntil([&] { return State(name) == SERVICE_RUNNING; })) << name;
    }

    // The agent goes first so that it no longer acts on services while they are being stopped. The
    // result of each registry Stop is ignored, since many services are already stopped by then;
    // the wait for SERVICE_STOPPED is what counts. The variable is removed last so that later
    // tests in the process do not inherit a folder that is gone.
    void TearDown() override
    {
        // Null when the test failed before StartAgent created it.
        if (mAgent)
            mAgent->Stop();
        mConsole.Disconnect();
        for (const std::string& name : mInstalled)
        {
            ServiceStatus status;
            mRegistry->Stop(name, status);
            EXPECT_TRUE(WaitUntil([&] { return State(name) == SERVICE_STOPPED; })) << name << " left running";
        }
        unsetenv(SERVICE_ROOT_VARIABLE);
    }

    // Declared first and so destroyed last: the folder outlives the registry, the collector, the
    // console and the agent that use it. The agent is declared last and goes first.
    cTempFolder mFolder{"agentservices"};
    std::unique_ptr<cServiceRegistry> mRegistry;
    std::vector<std::string> mInstalled;
    cLogCollector mLogs;
    cAgentConsole mConsole{30'000};
    std::unique_ptr<AgentDemon> mAgent;
};
} // namespace

TEST_F(AgentServices, ListsManagedServicesWithTheStatesFoundAtStart)
{
    // Started before the agent, so the agent can know of it only by looking at the registry when
    // it starts.
    StartDirectly("GameServer2");
    StartAgent();
    ASSERT_TRUE(mConsole.Command(NM_HELMDESK_SERVER_LIST_REQ));
    const auto list = mConsole.ReadList();
    ASSERT_TRUE(list) << mConsole.LastError();
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ((*list)[0].name, "GameServer1");
    // GameServer2 depends on this service and is running, yet this one is expected stopped: a
    // start through the registry does not bring the dependency up.
    EXPECT_EQ((*list)[0].state, SERVICE_STOPPED);
    EXPECT_EQ((*list)[1].name, "GameServer2");
    EXPECT_EQ((*list)[1].address, "10.0.0.2");
    EXPECT_EQ((*list)[1].state, SERVICE_RUNNING);
    EXPECT_EQ((*list)[2].state, 0) << "a service without this system's display name is not looked at";
    EXPECT_EQ((*list)[3].state, 0) << "not installed";
}

TEST_F(AgentServices, StartsAndStopsAManagedService)
{
    StartAgent();
    ASSERT_TRUE(mConsole.Command(NM_HELMDESK_START_SERVICE_REQ, "GameServer1"));
    // The command gets no reply of its own on the console. The outcome line in the log is the
    // signal that the work is done, and the state may be checked only after it.
    ASSERT_TRUE(mLogs.WaitFor("GameServer1 - The start of the server has been completed."));
    std::int32_t pid = 0;
    EXPECT_EQ(State("GameServer1", &pid), SERVICE_RUNNING);
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing; kill only reports whether the process exists.
    EXPECT_EQ(::kill(pid, 0), 0) << "the service's process runs";
    EXPECT_EQ(mConsole.QueryState("GameServer1"), SERVICE_RUNNING);
    // Has searches only the texts that WaitFor has already taken in. It works here because the
    // request and attempt lines are sent ahead of the outcome line. The text stops after the colon
    // because the console's port differs from run to run.
    EXPECT_TRUE(mLogs.Has("GameServer1 - Start requested by 127.0.0.1:"));
    EXPECT_TRUE(mLogs.Has("GameServer1 - Attempt to start the service."));

    ASSERT_TRUE(mConsole.Command(NM_HELMDESK_STOP_SERVICE_REQ, "GameServer1"));
    ASSERT_TRUE(mLogs.WaitFor("GameServer1 - The stop of the server has been completed."));
    EXPECT_TRUE(mLogs.Has("GameServer1 - Stop requested by 127.0.0.1:"));
    EXPECT_TRUE(mLogs.Has("GameServer1 - Send a stop code to the service."));
    EXPECT_EQ(mConsole.QueryState("GameServer1"), SERVICE_STOPPED);
    // Polled, because the process can outlast the stopped state for a moment, and kill keeps
    // succeeding on an ended process until its parent has collected it.
    EXPECT_TRUE(WaitUntil([&] { return ::kill(pid, 0) != 0; })) << "the process has ended";

    // The list reports the state of the last query.
    ASSERT_TRUE(mConsole.Command(NM_HELMDESK_SERVER_LIST_REQ));
    const auto list = mConsole.ReadList();
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)[0].state, SERVICE_STOPPED);
}

TEST_F(AgentServices, StartOfARunningServiceLogsItsFailure)
{
    StartDirectly("GameServer1");
    StartAgent();
    ASSERT_TRUE(mConsole.Command(NM_HELMDESK_START_SERVICE_REQ, "GameServer1"));
    ASSERT_TRUE(mLogs.WaitFor("GameServer1 - The start of the server has failed."));
    const auto lines = mLogs.Matching("GameServer1 - ");
    // The request, the attempt and the outcome, at indexes 0, 1 and 2. A retry or a second outcome
    // would raise the count.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "GameServer1 - Attempt to start the service.");
    EXPECT_EQ(State("GameServer1"), SERVICE_RUNNING);
}

TEST_F(AgentServices, StopStopsARunningManagedDependantFirst)
{
    // GameServer2 names GameServer1 as its dependency, so both must be up for the stop to meet a
    // running dependant.
    StartDirectly("GameServer1");
    StartDirectly("GameServer2");
    StartAgent();
    ASSERT_TRUE(mConsole.Command(NM_HELMDESK_STOP_SERVICE_REQ, "GameServer1"));
    ASSERT_TRUE(mLogs.WaitFor("GameServer1 - The stop of the server has been completed."));
    EXPECT_EQ(State("GameServer2"), SERVICE_STOPPED);
    EXPECT_EQ(State("GameServer1"), SERVICE_STOPPED);
    const auto lines = mLogs.Matching("GameServer1 - ");
    // The dependant's line carries the prefix of GameServer1, because it belongs to that service's
    // command. The outcome stands at index 3, after it, so the dependant was dealt with before the
    // stop was reported.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "GameServer1 - Stopping the dependent service GameServer2.");
}

TEST_F(AgentServices, StopIsRefusedUnderADependantThatIsNotManaged)
{
    StartDirectly("GameServer1");
    // Its display name is the right one, so only its absence from the managed list can cause the
    // refusal.
    StartDirectly("Unmanaged");
    StartAgent();
    ASSERT_TRUE(mConsole.Command(NM_HELMDESK_STOP_SERVICE_REQ, "GameServer1"));
    ASSERT_TRUE(mLogs.WaitFor("GameServer1 - The stop of the server has failed."));
    EXPECT_TRUE(mLogs.Has("GameServer1 - Refused to stop the dependent service Unmanaged"));
    EXPECT_EQ(State("Unmanaged"), SERVICE_RUNNING);
    // The refusal covers the whole command: the service that was asked to stop keeps running too.
    EXPECT_EQ(State("GameServer1"), SERVICE_RUNNING);
}

TEST_F(AgentServices, NamesThatAreNotManagedDoNothing)
{
    StartAgent();
    // An installed service outside the list, then three near misses of a managed name: other case,
    // a trailing blank and a path. None may match, so names are compared exactly.
    for (const char* name : {"Unmanaged", "gameserver1", "GameServer1 ", "../GameServer1"})
    {
        ASSERT_TRUE(mConsole.Command(NM_HELMDESK_START_SERVICE_REQ, name));
        ASSERT_TRUE(mConsole.Command(NM_HELMDESK_STOP_SERVICE_REQ, name));
    }
    // A managed command behind them runs; nothing before it was queued or logged.
    ASSERT_TRUE(mConsole.Command(NM_HELMDESK_START_SERVICE_REQ, "GameServer2"));
    ASSERT_TRUE(mLogs.WaitFor("GameServer2 - The start of the server has been completed."));
    // Equal counts mean that every text received belongs to GameServer2; one line about any of the
    // names above would make the left side larger.
    EXPECT_EQ(mLogs.Texts().size(), mLogs.Matching("GameServer2 - ").size());
    EXPECT_EQ(State("Unmanaged"), SERVICE_STOPPED);
    // Holds for two reasons: the near misses did not reach GameServer1, and starting its dependant
    // GameServer2 through the agent did not start it either.
    EXPECT_EQ(State("GameServer1"), SERVICE_STOPPED);
}

// Foreign is on the managed list, so unlike an unlisted name the command is taken up and logged,
// and then fails on the display name.
TEST_F(AgentServices, ServicesWithoutTheSystemsDisplayNameAreRefused)
{
    StartAgent();
    ASSERT_TRUE(mConsole.Command(NM_HELMDESK_START_SERVICE_REQ, "Foreign"));
    ASSERT_TRUE(mLogs.WaitFor("Foreign - The start of the server has failed."));
    EXPECT_TRUE(mLogs.Has("Foreign - Refused: the display name \"Another Vendor - Foreign\""));
    EXPECT_EQ(State("Foreign"), SERVICE_STOPPED);
}

TEST_F(AgentServices, TwoCommandsForOneServiceRunOneAfterTheOther)
{
    StartAgent();
    ASSERT_TRUE(mConsole.Command(NM_HELMDESK_START_SERVICE_REQ, "GameServer1"));
    ASSERT_TRUE(mConsole.Command(NM_HELMDESK_STOP_SERVICE_REQ, "GameServer1"));
    // The text fits the outcome line of a start and of a stop alike, so a count of 2 waits for
    // both commands. The longer limit covers two operations in a row.
    ASSERT_TRUE(mLogs.WaitFor(" of the server has ", 2, std::chrono::seconds(60)));
    // Each command's three lines stand together: request, attempt, outcome.
    const auto lines = mLogs.Matching("GameServer1 - ");
    ASSERT_EQ(lines.size(), 6u);
    for (std::size_t first : {0u, 3u})
    {
        const bool start = lines[first].find("Start requested") != std::string::npos;
        EXPECT_NE(lines[first + 1].find(start ? "Attempt to start" : "Send a stop code"), std::string::npos)
            << lines[first + 1];
        EXPECT_NE(lines[first + 2].find(start ? "The start of the server" : "The stop of the server"),
                  std::string::npos)
            << lines[first + 2];
    }
}

// MAX_CONNECTIONS: at the limit a console that has spoken keeps its place, a newcomer is refused, and the refusal
// is logged.
TEST_F(AgentServices, ConsolesBeyondTheLimitAreRefusedAndLogged)
{
    // With a limit of 1 the first console fills the agent.
    StartAgent(1);
    // The exchange makes the first console one that has spoken before the second arrives. The log
    // line below therefore counts 0 silent connections closed and 1 newcomer refused.
    ASSERT_TRUE(mConsole.Command(NM_HELMDESK_SERVER_LIST_REQ));
    ASSERT_TRUE(mConsole.ReadList()) << mConsole.LastError();
    cAgentConsole second{30'000};
    // The reset may meet the connect itself or the first read after it.
    const bool connected = second.Connect("127.0.0.1", mAgent->Process()->GetListenPort());
    EXPECT_TRUE(!connected || second.WaitClosed()) << second.LastError();
    EXPECT_TRUE(mLogs.WaitFor("cIocpServer::AcceptThread - 1 connections: 0 silent ones closed and 1 new ones refused"));
    // The first console is still served.
    ASSERT_TRUE(mConsole.Command(NM_HELMDESK_SERVER_LIST_REQ));
    EXPECT_TRUE(mConsole.ReadList()) << mConsole.LastError();
}
