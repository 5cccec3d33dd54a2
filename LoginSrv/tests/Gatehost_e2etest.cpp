// The Gatehost program itself: started in console mode from a working directory with its configuration, key
// file and the private database's login, greeted by a client on port 14400, stopped by Ctrl-C.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "LoginSrv/LoginCipher.h"
#include "common/tests/FreePorts.h"
#include "tools/loginclient/LoginClient.h"
#include "common/tests/TestPaths.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;

// Runs Gatehost with the arguments in folder, its output to folder/out.txt.
pid_t Spawn(const fs::path& folder, std::vector<std::string> arguments)
{
    // The program path becomes argv[0] and is also the path handed to posix_spawn, which does no
    // PATH search. The child changes directory before it executes the program, so a relative path
    // here would be looked up from folder.
    arguments.insert(arguments.begin(), std::string(nyra::test::ProgramDir()) + "/Gatehost");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // The exec family needs a null pointer at the end of the array. The pointers refer to the
    // strings inside arguments, so that vector must stay unchanged until posix_spawn has returned.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in the order they are added. Descriptor 1 must be open on
    // out.txt before it is duplicated to 2; the other way round, error output would still go to
    // the test's own stdout.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, (folder / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno. The -1 fails each test's
    // ASSERT_GT before the pid can reach kill or waitpid, where -1 stands for a whole set of
    // processes.
    return error == 0 ? pid : -1;
}

// Reads the file afresh on each call, so it can be polled while the child is still writing. A file
// that does not exist yet gives an empty string.
std::string Output(const fs::path& folder)
{
    std::ifstream file(folder / "out.txt");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The timeout counts the sleeps alone: 20'000 gives 1000 checks 20 ms apart, plus the time spent
// reading. An early exit of the program is not noticed here, so the full timeout then passes.
bool WaitForOutput(const fs::path& folder, const std::string& line, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        if (Output(folder).find(line) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Reaps the child and returns its exit code, or 128 plus the signal number if a signal ended it,
// so an unhandled SIGINT (2) would give 130. On timeout the child is killed and the result is -1,
// which no normal exit can produce.
int WaitExit(pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    // This wait blocks, so the killed child is reaped and has stopped writing before TearDown
    // removes its folder.
    waitpid(pid, nullptr, 0);
    return -1;
}

struct GatehostProgram : testing::Test
{
    // The process id in the name keeps test programs running side by side out of each other's
    // files.
    fs::path folder = fs::temp_directory_path() / ("gatehost-e2e-" + std::to_string(getpid()));
    void SetUp() override
    {
        fs::create_directories(folder);
        fs::copy_file(nyra::test::LoginKeyFile(), folder / cLoginCipher::KEY_FILE, fs::copy_options::overwrite_existing);
    }
    void TearDown() override { fs::remove_all(folder); }
    // The client port is fixed: the server listens at a loopback address where it is free, on free link ports.
    void WriteConfig()
    {
        // Keep the lines in this order: cLoginConfig::Parse wants the three addresses first, and a
        // port key out of its place ends the reading of the ports.
        const auto ports = FreeUdpPorts<3>();
        std::ofstream config(folder / "Gatehost.cfg");
        config << "LOGIN_SERVER_ADDRESS(IPv4): " << address
               << "\nLOGIN_BROADCAST_RECV(IPv4): 127.0.0.1\nLOGIN_BROADCAST_SEND(IPv4): 127.0.0.1\nLOGIN_PORT: "
               << ports[0] << "\nGAME_PORT: " << ports[1] << "\nLOG_PORT: " << ports[2] << "\nGAME_LOGIN_CHECK: 0\n";
    }
    // Set when the fixture is constructed, so WriteConfig and the client's Connect use the same
    // address.
    const std::string address = FreeLoopbackAddress(kLoginPort);
};
} // namespace

TEST_F(GatehostProgram, StartsGreetsAndStopsOnCtrlC)
{
    WriteConfig();
    // Lower case here and upper case in the next test, so both spellings of the switch are
    // covered.
    const pid_t pid = Spawn(folder, {"/test", "-VERBOSE"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForOutput(folder, "Running the Server in Console mode.", 20'000)) << Output(folder);
    std::string error;
    // Loads the same key file that SetUp copied for the server, so both ends work from one table.
    cLoginClient client(*cLoginCipher::LoadKeyTable(nyra::test::LoginKeyFile(), error));
    EXPECT_TRUE(client.Connect(address, kLoginPort));
    client.Disconnect();
    // SIGINT is what a terminal sends for Ctrl-C. Exit code 0 shows that the program handled it
    // and shut down by itself.
    kill(pid, SIGINT);
    EXPECT_EQ(WaitExit(pid, 20'000), 0);
    const std::string output = Output(folder);
    EXPECT_NE(output.find("Stopping the Server in Console mode."), std::string::npos) << output;
    EXPECT_NE(output.find("Working Directory....: " + folder.string()), std::string::npos) << output;
    for (const char* line : {"NetBIOS Scope ID.....: ", "IP Routing Enabled...: ", "WINS Proxy Enabled...: NO \n"})
        EXPECT_NE(output.find(line), std::string::npos) << output;
    EXPECT_EQ(output.find("PASSWORD"), std::string::npos); // the database login never reaches the console
}

TEST_F(GatehostProgram, MissingConfigurationFailsTheStart)
{
    // WriteConfig is left out on purpose: the folder holds the key file but no Gatehost.cfg.
    const pid_t pid = Spawn(folder, {"/TEST"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid, 20'000), 1);
    EXPECT_NE(Output(folder).find("Initialize fail."), std::string::npos) << Output(folder);
}

TEST_F(GatehostProgram, NoArgumentPrintsTheUsageBeforeTheServiceStart)
{
    const pid_t pid = Spawn(folder, {});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid, 20'000), 1); // not started by the service registry
    const std::string output = Output(folder);
    const auto usage = output.find("[/INSTALL | /UNINSTALL | /INSERT | /TEST]");
    const auto dispatcher = output.find("StartServiceCtrlDispatcher being called.");
    // Both positions must be found before they are compared: npos is the largest value, so a
    // missing dispatcher line would otherwise satisfy the less-than check.
    ASSERT_NE(usage, std::string::npos) << output;
    ASSERT_NE(dispatcher, std::string::npos) << output;
    EXPECT_LT(usage, dispatcher);
}
