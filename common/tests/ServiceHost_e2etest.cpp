// A program built on the shell, run through the service registry as the agent and the operators will run it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/platform/ServiceRegistry.h"
#include "common/tests/TempFolder.h"
#include "common/tests/WaitUntil.h"
#include "common/tests/TestPaths.h"

// The spawned probe gets this process's environment, so a variable set with setenv before Spawn
// reaches it.
extern char** environ;

namespace fs = std::filesystem;

namespace
{
// One string serves as the path to spawn, as the child's first argument and as the first word
// expected in the installed command.
const std::string PROBE = std::string(nyra::test::ProgramDir()) + "/common_service_probe";
constexpr const char* NAME = "ProbeSvc";

std::string ReadFile(const fs::path& path)
{
    // A file that can't be opened gives an empty string, so a poll may start before the child has
    // created its output.
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // The search goes on one character after the last hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Starts the probe with its output going to a file; the caller waits for it.
pid_t Spawn(const std::vector<std::string>& arguments, const fs::path& output)
{
    std::vector<std::string> words{PROBE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv holds pointers into these strings, so words must not change or go away before
    // posix_spawn has returned.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected, so the texts the tests look for must come on standard
    // output. O_TRUNC drops what an earlier run left in the same file.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn returns the error number itself and does not report through errno; a failure
    // becomes pid -1.
    int error = posix_spawn(&pid, PROBE.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int WaitExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A death by signal is mapped above the usual exit codes, so it can't pass for a clean end:
    // SIGINT (2) gives 130.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ServiceHostEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The probe runs in another process and finds the test's registry only through this
        // variable.
        setenv(SERVICE_ROOT_VARIABLE, mRegistry.Root().c_str(), 1);
        setenv("NYRA_PROBE_GATE", mGate.c_str(), 1);
        // A probe started by hand must not look like one the registry started, even if the test
        // itself inherited the variable.
        unsetenv(SERVICE_NAME_VARIABLE);
    }
    void TearDown() override
    {
        ServiceStatus status;
        // Stop gives 0 only if the control was sent. The wait then keeps the folder in place until
        // the service has ended; a service that is missing or already stopped needs none.
        if (mRegistry.Stop(NAME, status) == 0)
            WaitUntil([&] { return State() == SERVICE_STOPPED; });
        unsetenv(SERVICE_ROOT_VARIABLE);
        unsetenv("NYRA_PROBE_GATE");
        unsetenv("NYRA_PROBE_FAIL");
    }

    // Blocks until the probe ends, so it suits only commands that finish by themselves. If the
    // spawn fails it returns -1 and leaves output untouched.
    int Run(const std::vector<std::string>& arguments, std::string& output)
    {
        fs::path file = mFolder.Path() / "probe.out";
        pid_t pid = Spawn(arguments, file);
        if (pid < 0)
            return -1;
        int code = WaitExit(pid);
        output = ReadFile(file);
        return code;
    }

    // A failed query gives 0, which is no service state, so a poll simply goes on. The caller's
    // status is written only on success.
    std::uint32_t State(ServiceStatus* out = nullptr)
    {
        ServiceStatus status;
        std::int32_t pid = 0;
        if (mRegistry.Query(NAME, status, pid) != 0)
            return 0;
        if (out != nullptr)
            *out = status;
        return status.currentState;
    }

    // The registry and the gate path are built from mFolder, so it must be declared before them.
    cTempFolder mFolder{"nyra_service"};
    cServiceRegistry mRegistry{mFolder.Path() / "services"};
    fs::path mGate = mFolder.Path() / "go";
};
} // namespace

TEST_F(ServiceHostEndToEnd, InstallStartStopUninstall)
{
    std::string output;
    // The switches are given in upper case here and in lower case below; both must work, and the
    // stored command has "-def" either way.
    ASSERT_EQ(Run({"/INSTALL", "-DEF", NAME}, output), 0) << output;
    ServiceConfig config;
    ASSERT_EQ(mRegistry.ReadConfig(NAME, config), 0);
    EXPECT_EQ(config.displayName, "NYRA ON LINE - ProbeSvc");
    EXPECT_EQ(config.command, (std::vector<std::string>{PROBE, "-def", NAME}));
    EXPECT_EQ(config.serviceType, SERVICE_WIN32_OWN_PROCESS);
    EXPECT_EQ(config.startType, SERVICE_DEMAND_START);
    // A second install must fail and not replace the entry; 17 is EEXIST.
    EXPECT_EQ(Run({"/install", "-def", NAME}, output), 1);
    EXPECT_NE(output.find("\nCreateService (17): File exists\n"), std::string::npos) << output;

    ASSERT_EQ(mRegistry.Start(NAME), 0);
    EXPECT_EQ(State(), SERVICE_START_PENDING); // Initialize waits for the gate
    ServiceStatus status;
    EXPECT_EQ(mRegistry.Stop(NAME, status), EAGAIN); // not accepted before the service runs
    std::ofstream(mGate).put('\n');
    ASSERT_TRUE(WaitUntil([&] { return State() == SERVICE_RUNNING; }));

    std::vector<ServiceEntry> all = mRegistry.Enumerate();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].status.currentState, SERVICE_RUNNING);
    EXPECT_GT(all[0].pid, 0);

    ASSERT_EQ(mRegistry.Stop(NAME, status), 0);
    // Stop only delivers the control, so the status it hands back still says running; the end has
    // to be polled for.
    EXPECT_EQ(status.currentState, SERVICE_RUNNING);
    // The last poll leaves its status behind, which the exit code check then reads.
    ASSERT_TRUE(WaitUntil([&] { return State(&status) == SERVICE_STOPPED; }));
    EXPECT_EQ(status.win32ExitCode, 0u);
    EXPECT_EQ(mRegistry.Stop(NAME, status), ESRCH);

    std::string log = ReadFile(mRegistry.LogFile(NAME));
    // Exactly one line each: a stop must not run the shutdown of the parts a second time.
    EXPECT_EQ(Count(log, "initialized\n"), 1u) << log;
    EXPECT_EQ(Count(log, "parts stopped\n"), 1u) << log;

    ASSERT_EQ(Run({"/UNINSTALL", "-def", NAME}, output), 0) << output;
    EXPECT_EQ(mRegistry.ReadConfig(NAME, config), ENOENT);
    EXPECT_EQ(Run({"/UNINSTALL", "-def", NAME}, output), 1);
    EXPECT_NE(output.find("\nOpenService (2): No such file or directory\n"), std::string::npos) << output;
}

TEST_F(ServiceHostEndToEnd, FailingInitializeEndsStoppedWithExitCode1)
{
    std::string output;
    ASSERT_EQ(Run({"/INSTALL", "-DEF", NAME}, output), 0) << output;
    // Set before Start, because the service takes its environment from here. The gate file is
    // never made in this test, so the failure must come without it.
    setenv("NYRA_PROBE_FAIL", "1", 1);
    ASSERT_EQ(mRegistry.Start(NAME), 0);
    ServiceStatus status;
    ASSERT_TRUE(WaitUntil([&] { return State(&status) == SERVICE_STOPPED; }));
    EXPECT_EQ(status.win32ExitCode, 1u);
    EXPECT_EQ(Count(ReadFile(mRegistry.LogFile(NAME)), "parts stopped"), 0u);
}

TEST_F(ServiceHostEndToEnd, ServiceModeStartedByHandIsRefused)
{
    std::string output;
    // SetUp removed the service name variable, so the dispatcher refuses with 107, ENOTCONN.
    EXPECT_EQ(Run({"-DEF", NAME}, output), 1);
    EXPECT_NE(output.find("\nStartServiceCtrlDispatcher (107): Transport endpoint is not connected\n"),
              std::string::npos)
        << output;
}

TEST_F(ServiceHostEndToEnd, ConsoleModeStopsOnCtrlC)
{
    // The gate is opened before the spawn, so Initialize has nothing to wait for.
    std::ofstream(mGate).put('\n');
    fs::path file = mFolder.Path() / "console.out";
    pid_t pid = Spawn({"/TEST"}, file);
    ASSERT_GT(pid, 0);
    // The signal must wait for this line: before the handler is in place SIGINT would kill the
    // probe, and WaitExit would return 130 instead of 0.
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(file).find("running\n") != std::string::npos; }));
    kill(pid, SIGINT);
    EXPECT_EQ(WaitExit(pid), 0);
    std::string output = ReadFile(file);
    // Comparing the whole text checks the order as well, and that nothing is printed twice.
    EXPECT_EQ(output, "initialized\nrunning\nparts stopped\nstopped\n");
}
