// The Steward program itself: its usage, its own install and removal through the service registry, a start that
// fails on its configuration, and a run as a service of the registry that serves a console.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "AgentDemon/AgentProcess.h"
#include "AgentDemon/tests/AgentTestKit.h"
#include "common/platform/ServiceRegistry.h"
#include "common/tests/FreePorts.h"
#include "common/tests/TempFolder.h"
#include "common/tests/WaitUntil.h"
#include "common/tests/TestPaths.h"

namespace
{
// The built program under test. One test runs a copy of it instead, to give it a configuration
// file of its own.
const std::string kSteward = std::string(nyra::test::ProgramDir()) + "/Steward";

// The outcome of one run: the exit code, and standard output and error merged in the order they
// were written to the pipe.
struct sRun
{
    // Stays -1 when the shell could not be started, and is set to -1 when it did not exit
    // normally. No real exit code is negative, so the two cannot be confused.
    int exitCode = -1;
    std::string output;
};

// Runs the program in `directory` with the registry root in its environment; bounded by the shell's timeout.
sRun RunSteward(const std::string& arguments, const std::filesystem::path& directory, const std::filesystem::path& root)
{
    // The change of directory makes the test's folder the working directory, where the program
    // looks for Steward.cfg. The variable is set for this one command and does not touch the test
    // process. The paths are quoted but the arguments are not, so the shell splits "/INSTALL -DEF
    // TestAgent" into three words. When the time runs out, timeout itself exits with 124, which no
    // test expects.
    const std::string command = "cd '" + directory.string() + "' && " + SERVICE_ROOT_VARIABLE + "='" + root.string() +
                                "' timeout 20 '" + kSteward + "' " + arguments + " 2>&1";
    sRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    // Reads until the program closes its end. The pipe has to be emptied before pclose, or a
    // program with much output would block on a full pipe while pclose waits for it.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not an exit code; the shell passes on the exit code of its
    // last command, here that of timeout and through it the program's.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Gives each test an empty folder. The registry root inside it is handed to every program run and
// to the test's own cServiceRegistry, so both sides work on the same services.
class Steward : public ::testing::Test
{
protected:
    cTempFolder mFolder{"steward"};
    // Built from mFolder, so it must stay declared after it.
    std::filesystem::path mRoot = mFolder.Path() / "services";
};
} // namespace

TEST_F(Steward, WithoutArgumentsPrintsItsUsage)
{
    const sRun run = RunSteward("", mFolder.Path(), mRoot);
    EXPECT_EQ(run.exitCode, 0);
    // rfind with position 0 can match only at the very start, so this checks that the output
    // begins with the usage.
    EXPECT_EQ(run.output.rfind("USAGE:\nSteward [/INSTALL | /UNINSTALL | /TEST]\n\n", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("               -DEF NAME Uses the name specified during execution.\n"),
              std::string::npos);
}

TEST_F(Steward, InstallsAndRemovesItselfThroughTheRegistry)
{
    const sRun install = RunSteward("/INSTALL -DEF TestAgent", mFolder.Path(), mRoot);
    EXPECT_EQ(install.exitCode, 0) << install.output;
    EXPECT_NE(install.output.find("\nInstallation to your service is completed.\n"), std::string::npos);

    // Opened on the same root that the program was given, so it reads what the program has just
    // written.
    cServiceRegistry registry(mRoot);
    ServiceConfig config;
    ASSERT_EQ(registry.ReadConfig("TestAgent", config), 0);
    EXPECT_EQ(config.displayName, "NYRA ON LINE - TestAgent");
    EXPECT_EQ(config.startType, SERVICE_DEMAND_START);
    ASSERT_EQ(config.command.size(), 3u);
    // Both sides are resolved first, since the same file may be reached by different paths.
    EXPECT_EQ(std::filesystem::canonical(config.command[0]), std::filesystem::canonical(kSteward));
    // Lower case although the run was given "-DEF": the stored option is the program's own
    // spelling and not a copy of the argument. With these two words the registered service learns
    // its name when it is started.
    EXPECT_EQ(config.command[1], "-def");
    EXPECT_EQ(config.command[2], "TestAgent");

    // The same command in lower case. The options are recognised either way, and the installation
    // fails because the name is already taken.
    const sRun again = RunSteward("/install -def TestAgent", mFolder.Path(), mRoot);
    EXPECT_NE(again.output.find("\nInstallation to your service is not completed.\n"), std::string::npos);

    // Started as that service, it finds no configuration beside it or in its working directory: it reports
    // stopped with exit code 1.
    ASSERT_EQ(registry.Start("TestAgent"), 0);
    ServiceStatus status;
    std::int32_t pid = 0;
    // Waits for the stopped state and for pid 0 together, because a service can report that it has
    // stopped before its process has ended. The lambda fills status, and its last query supplies
    // the exit code checked below.
    ASSERT_TRUE(WaitUntil([&] {
        return registry.Query("TestAgent", status, pid) == 0 && status.currentState == SERVICE_STOPPED && pid == 0;
    }));
    EXPECT_EQ(status.win32ExitCode, 1u);

    const sRun remove = RunSteward("/UNINSTALL -def TestAgent", mFolder.Path(), mRoot);
    EXPECT_NE(remove.output.find("\nDeleting your service is completed.\n"), std::string::npos) << remove.output;
    // The registry's calls return 0 or an errno value; ENOENT shows that the entry itself is gone,
    // not just marked.
    EXPECT_EQ(registry.ReadConfig("TestAgent", config), ENOENT);
    const sRun removeAgain = RunSteward("/UNINSTALL -def TestAgent", mFolder.Path(), mRoot);
    EXPECT_NE(removeAgain.output.find("\nDeleting our service is not completed.\n"), std::string::npos);

    // A name without -DEF before it is not accepted as the name; the program answers with the
    // usage for installation.
    const sRun usage = RunSteward("/INSTALL TestAgent", mFolder.Path(), mRoot);
    EXPECT_NE(usage.output.find("    OPTION     -DEF NAME  Uses the name specified during installation."),
              std::string::npos);
}

TEST_F(Steward, ConsoleModeFailsOnABadConfiguration)
{
    // A complete section, which the cases below spoil in one way each. The first adds a managed
    // server without an address, the second asks for a service name that the file does not
    // contain, and the third replaces the section by one with a wrong address key.
    const std::string section = "SERVICE_NAME: AgentDemon\n"
                                "AGENT_DEMON_ADDRESS(IPv4): 127.0.0.1\n"
                                "AGENT_BROADCAST_ADDRESS(IPv4): 127.0.0.1\n"
                                "LOGIN_PORT: 15002\n"
                                "GAME_PORT: 15004\n"
                                "LOG_PORT: 15000\n";
    const struct
    {
        const char* what;
        std::string text;
        const char* arguments;
    } cases[] = {
        {"malformed entry", section + "MANAGE_SERVER: GameServer\n", "/TEST"},
        {"another section only", section, "/TEST -DEF OtherAgent"},
        {"misnamed key", "SERVICE_NAME: AgentDemon\nAGENT_ADDRESS(IPv4): 127.0.0.1\n", "/test -verbose"},
    };
    for (const auto& c : cases)
    {
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the program reads it. Opening it again replaces the text of the
        // previous case.
        std::ofstream(mFolder.Path() / "Steward.cfg") << c.text;
        const sRun run = RunSteward(c.arguments, mFolder.Path(), mRoot);
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find("\nInitialize fail.\n"), std::string::npos) << c.what << "\n" << run.output;
    }
    // The verbose lines name the program, then the configuration it read.
    const sRun verbose = RunSteward("/TEST -VERBOSE", mFolder.Path(), mRoot);
    // The program prints resolved paths, so the expected ones are resolved too; the temporary
    // folder may lie behind a symbolic link.
    const std::string program = std::filesystem::canonical(kSteward).string();
    const std::string config = (std::filesystem::canonical(mFolder.Path()) / "Steward.cfg").string();
    EXPECT_NE(verbose.output.find("Binary Path Name.....: " + program + " \n"), std::string::npos) << verbose.output;
    EXPECT_NE(verbose.output.find("Module Path Name.....: " + config + " \n"), std::string::npos) << verbose.output;
    // The first two are checked by label only, as their values depend on the machine; the third is
    // checked with its value.
    for (const char* line : {"NetBIOS Scope ID.....: ", "IP Routing Enabled...: ", "WINS Proxy Enabled...: NO \n"})
        EXPECT_NE(verbose.output.find(line), std::string::npos) << verbose.output;
}


// The agent as a service of the registry, on its fixed console port at a loopback address where it is free, so
// runs side by side never meet on 127.0.0.1:8888.
TEST_F(Steward, AsAServiceServesTheConsole)
{
    const std::string address = FreeLoopbackAddress(AgentProcess::kConsolePort);
    // Opened before the configuration is written, because the port it was given goes into the file
    // as LOG_PORT.
    cLogCollector logs;
    // A copy in a folder of its own, so that a Steward.cfg can lie beside it without touching the
    // folder of the built programs.
    const std::filesystem::path program = mFolder.Path() / "bin" / "Steward";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file(kSteward, program);
    std::ofstream(mFolder.Path() / "bin" / "Steward.cfg") << "SERVICE_NAME: TestAgent\n"
                                                             "AGENT_DEMON_ADDRESS(IPv4): "
                                                          << address
                                                          << "\nAGENT_BROADCAST_ADDRESS(IPv4): 127.0.0.1\n"
                                                             "LOGIN_PORT: 15002\n"
                                                             "GAME_PORT: 15004\n"
                                                             "LOG_PORT: "
                                                          << logs.Port() << "\nMANAGE_SERVER: GameServer1 127.0.0.1\n";
    cServiceRegistry registry(mRoot);
    ServiceConfig dummy;
    dummy.name = "GameServer1";
    dummy.displayName = "NYRA ON LINE - GameServer1";
    dummy.command = {std::string(nyra::test::ProgramDir()) + "/agentdemon_dummy_server", "-def", "GameServer1"};
    ASSERT_EQ(registry.Install(dummy), 0);
    // RunSteward always runs the built program, so the copy is installed by hand; the install
    // registers the path of the program that ran. Running it from "/" keeps the configuration out
    // of the working directory, so it has to be found beside the program.
    ASSERT_EQ(std::system(("cd / && NYRA_SERVICE_ROOT='" + mRoot.string() + "' '" + program.string() +
                           "' /INSTALL -DEF TestAgent >/dev/null")
                              .c_str()),
              0);

    ASSERT_EQ(registry.Start("TestAgent"), 0);
    ServiceStatus status;
    std::int32_t pid = 0;
    // Ends on any state but start pending. An agent that fails at once is then reported by the
    // next check with its real state, instead of using up the whole wait.
    ASSERT_TRUE(WaitUntil(
        [&] { return registry.Query("TestAgent", status, pid) == 0 && status.currentState != SERVICE_START_PENDING; }));
    ASSERT_EQ(status.currentState, SERVICE_RUNNING);

    cAgentConsole console(30'000);
    ASSERT_TRUE(console.Connect(address, AgentProcess::kConsolePort));
    ASSERT_TRUE(console.Command(NM_HELMDESK_SERVER_LIST_REQ));
    const auto list = console.ReadList();
    ASSERT_TRUE(list) << console.LastError();
    // One MANAGE_SERVER line gives one entry; TestAgent is in the same registry but does not list
    // itself.
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].name, "GameServer1");
    EXPECT_EQ((*list)[0].state, SERVICE_STOPPED);

    ASSERT_TRUE(console.Command(NM_HELMDESK_START_SERVICE_REQ, "GameServer1"));
    EXPECT_TRUE(logs.WaitFor("GameServer1 - The start of the server has been completed."));
    EXPECT_EQ(console.QueryState("GameServer1"), SERVICE_RUNNING);
    ASSERT_TRUE(console.Command(NM_HELMDESK_STOP_SERVICE_REQ, "GameServer1"));
    EXPECT_TRUE(logs.WaitFor("GameServer1 - The stop of the server has been completed."));
    EXPECT_EQ(console.QueryState("GameServer1"), SERVICE_STOPPED);
    // The records are sent under the agent's own service name, not under that of the server they
    // tell about.
    EXPECT_EQ(logs.ServiceNames().front(), "TestAgent");

    // The stop control ends the agent with exit code 0; a service it started would be left as it is.
    ASSERT_EQ(registry.Stop("TestAgent", status), 0);
    ASSERT_TRUE(WaitUntil([&] {
        return registry.Query("TestAgent", status, pid) == 0 && status.currentState == SERVICE_STOPPED && pid == 0;
    }));
    EXPECT_EQ(status.win32ExitCode, 0u);
    // Normally stopped through the console already. Asked again so that no dummy process outlives
    // the folder if a step above failed.
    registry.Stop("GameServer1", status);
    EXPECT_TRUE(WaitUntil([&] { return registry.Query("GameServer1", status, pid) == 0 && pid == 0; }));
}
