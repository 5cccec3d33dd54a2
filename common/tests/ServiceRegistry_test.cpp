/*
 * Exercises the service registry against real files and real processes in a temporary folder. The
 * record tests send configurations and statuses through their text form and back, and feed in
 * malformed text. The registry tests install entries, start small system programs and poll the
 * state until it settles, since a started process ends in its own time. Some write a status file
 * by hand to show that a query weighs the stored report against the process that made it. Failures
 * are checked as errno values, with 0 for success.
 */
#include "common/platform/ServiceRegistry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "common/platform/DetachedProcess.h"
#include "common/tests/TempFolder.h"
#include "common/tests/WaitUntil.h"
#include "common/tests/TestPaths.h"

namespace fs = std::filesystem;

namespace
{
// Gives a configuration that Install accepts if the name and command are valid, so a test needs to
// change only the part it is about.
ServiceConfig Config(const std::string& name, std::vector<std::string> command)
{
    ServiceConfig config;
    config.name = name;
    config.displayName = "NYRA ON LINE - " + name;
    config.description = "test service";
    config.command = std::move(command);
    return config;
}

std::string ReadFile(const fs::path& path)
{
    // A log that does not exist yet reads as empty, which lets a test poll for its content.
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class ServiceRegistryTest : public ::testing::Test
{
protected:
    ServiceRegistryTest() : mFolder("nyra_registry"), mRegistry(mFolder.Path() / "services") {}

    std::uint32_t State(const std::string& name)
    {
        ServiceStatus status;
        std::int32_t pid = 0;
        // A failed query marks the test as failed but does not end it; the default state is then
        // returned.
        EXPECT_EQ(mRegistry.Query(name, status, pid), 0);
        return status.currentState;
    }

    // Goes past ReportStatus, which records the caller's own pid, so a test can claim any pid and
    // start time. The file is closed at the end of the statement, before the next query reads it.
    void WriteStatus(const std::string& name, const ServiceStatusRecord& record)
    {
        std::ofstream(mRegistry.Root() / (name + ".status")) << FormatServiceStatus(record);
    }

    // mRegistry's root lies in this folder, so mFolder must be built first and destroyed last.
    cTempFolder mFolder;
    cServiceRegistry mRegistry;
};
} // namespace

TEST(ServiceRecordTest, ConfigAndStatusSurviveTheirTextForm)
{
    // The last word contains a space and must come back as one word, not two.
    ServiceConfig config = Config("GameServer", {"/opt/nyra/Worldhost", "-def", "GameServer", "two words"});
    config.dependencies = {"LogDemon", "LoginServer"};
    config.startType = 2;
    ServiceConfig back;
    ASSERT_TRUE(ParseServiceConfig(FormatServiceConfig(config), back));
    EXPECT_EQ(back.name, config.name);
    EXPECT_EQ(back.displayName, config.displayName);
    EXPECT_EQ(back.description, config.description);
    EXPECT_EQ(back.startType, 2u);
    EXPECT_EQ(back.command, config.command);
    EXPECT_EQ(back.dependencies, config.dependencies);

    ServiceStatusRecord record;
    // The exit codes, check point and wait hint all differ, so fields swapped in the text would
    // show.
    record.status = {SERVICE_WIN32, SERVICE_STOPPED, 1, 1067, 3, 7, 2000};
    record.pid = 4242;
    // Larger than 32 bits can hold, so a start time cut to that width would not match.
    record.startTime = 123456789012ull;
    ServiceStatusRecord status;
    ASSERT_TRUE(ParseServiceStatus(FormatServiceStatus(record), status));
    EXPECT_EQ(status.status.currentState, SERVICE_STOPPED);
    EXPECT_EQ(status.status.win32ExitCode, 1067u);
    EXPECT_EQ(status.status.serviceSpecificExitCode, 3u);
    EXPECT_EQ(status.status.checkPoint, 7u);
    EXPECT_EQ(status.status.waitHint, 2000u);
    EXPECT_EQ(status.pid, 4242);
    EXPECT_EQ(status.startTime, 123456789012ull);
}

TEST(ServiceRecordTest, MalformedRecordsAreRefused)
{
    ServiceStatusRecord record;
    // In turn: a line without "=", a word for a number, a letter after the digits, a number beyond
    // 32 bits and an empty value. One bad line spoils the whole record.
    for (const char* text : {"state=4\njunk\n", "state=four\n", "pid=12x\n", "state=99999999999\n", "state=\n"})
        EXPECT_FALSE(ParseServiceStatus(text, record)) << text;
    // An unknown key is skipped as long as its line is well formed.
    EXPECT_TRUE(ParseServiceStatus("state=4\nfuture=1\n", record));
    EXPECT_EQ(record.status.currentState, SERVICE_RUNNING);
}

TEST_F(ServiceRegistryTest, InstallRefusesUnsafeNamesAndValues)
{
    // The name becomes part of file names under the root, so a path separator or a leading dot
    // must not get in.
    for (const char* name : {"", ".hidden", "../escape", "a/b", "two words", "semi;colon", "$(x)"})
        EXPECT_EQ(mRegistry.Install(Config(name, {"/bin/true"})), EINVAL) << name;
    EXPECT_EQ(mRegistry.Install(Config(std::string(257, 'a'), {"/bin/true"})), EINVAL);
    // The program must be given by an absolute path.
    EXPECT_EQ(mRegistry.Install(Config("Relative", {"bin/true"})), EINVAL);
    EXPECT_EQ(mRegistry.Install(Config("Empty", {})), EINVAL);
    // Records are kept line by line, so a line break in a value would add a "state=4" line of its
    // own.
    EXPECT_EQ(mRegistry.Install(Config("Newline", {"/bin/true", "a\nstate=4"})), EINVAL);
    ServiceConfig dependent = Config("Dependent", {"/bin/true"});
    // Names of dependencies are held to the same rule as the service's own name.
    dependent.dependencies = {"../x"};
    EXPECT_EQ(mRegistry.Install(dependent), EINVAL);
    EXPECT_TRUE(mRegistry.Enumerate().empty());
    // This is where "../escape" would have put its file, one level above the root.
    EXPECT_FALSE(fs::exists(mFolder.Path() / "escape.service"));
}

TEST_F(ServiceRegistryTest, InstallQueryUninstall)
{
    ASSERT_EQ(mRegistry.Install(Config("GameServer", {"/bin/true"})), 0);
    // The second command differs on purpose: reading the configuration back below shows that the
    // first one was kept.
    EXPECT_EQ(mRegistry.Install(Config("GameServer", {"/bin/false"})), EEXIST);
    EXPECT_EQ(State("GameServer"), SERVICE_STOPPED);

    ServiceConfig stored;
    ASSERT_EQ(mRegistry.ReadConfig("GameServer", stored), 0);
    EXPECT_EQ(stored.command, std::vector<std::string>{"/bin/true"});

    ServiceStatus status;
    std::int32_t pid = 0;
    EXPECT_EQ(mRegistry.Query("Missing", status, pid), ENOENT);
    // ESRCH means installed but without a process, while ENOENT means that no such service is
    // installed.
    EXPECT_EQ(mRegistry.Stop("GameServer", status), ESRCH);
    EXPECT_EQ(mRegistry.Uninstall("GameServer"), 0);
    EXPECT_EQ(mRegistry.Uninstall("GameServer"), ENOENT);
    EXPECT_EQ(mRegistry.Query("GameServer", status, pid), ENOENT);
    // A report must not bring back a service that has been uninstalled.
    EXPECT_EQ(mRegistry.ReportStatus("GameServer", status), ENOENT);
}

TEST_F(ServiceRegistryTest, QueryChecksTheReportAgainstTheProcess)
{
    ASSERT_EQ(mRegistry.Install(Config("Svc", {"/bin/true"})), 0);

    // A process that reported running and then vanished reads stopped, with the aborted exit code.
    pid_t gone = fork();
    // _exit ends the child at once, without running the test program's exit handlers a second
    // time.
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    // Until it is waited for, the child stays as a zombie and its pid still exists; after this the
    // pid is gone.
    waitpid(gone, nullptr, 0);
    ServiceStatusRecord record;
    record.status.currentState = SERVICE_RUNNING;
    record.status.controlsAccepted = SERVICE_ACCEPT_STOP;
    record.pid = gone;
    WriteStatus("Svc", record);
    ServiceStatus status;
    // Starts at -1 so that the 0 checked below must have been written by Query.
    std::int32_t pid = -1;
    ASSERT_EQ(mRegistry.Query("Svc", status, pid), 0);
    EXPECT_EQ(status.currentState, SERVICE_STOPPED);
    EXPECT_EQ(status.win32ExitCode, SERVICE_EXIT_PROCESS_ABORTED);
    EXPECT_EQ(pid, 0);

    // A live pid whose start time differs is another process that reuses the number.
    record.pid = getpid();
    ASSERT_TRUE(ReadProcessStartTime(getpid(), record.startTime));
    // One tick off is enough: pid and start time together identify a process, so the running
    // report no longer belongs to this one.
    record.startTime += 1;
    WriteStatus("Svc", record);
    EXPECT_EQ(State("Svc"), SERVICE_STOPPED);

    // The process that reported it stopped but has not ended yet reads stop pending.
    record.startTime -= 1;
    record.status.currentState = SERVICE_STOPPED;
    WriteStatus("Svc", record);
    // Stopped is believed only once the process is gone, so a caller waiting for it knows that the
    // program has really ended.
    ASSERT_EQ(mRegistry.Query("Svc", status, pid), 0);
    EXPECT_EQ(status.currentState, SERVICE_STOP_PENDING);
    EXPECT_EQ(status.waitHint, SERVICE_ENDING_WAIT_HINT);
    EXPECT_EQ(pid, getpid());

    // Our own report is recorded with our pid.
    ServiceStatus running{SERVICE_WIN32, SERVICE_RUNNING, SERVICE_ACCEPT_STOP, 0, 0, 0, 0};
    // Replaces the record written by hand, and with it the stopped state.
    ASSERT_EQ(mRegistry.ReportStatus("Svc", running), 0);
    ASSERT_EQ(mRegistry.Query("Svc", status, pid), 0);
    EXPECT_EQ(status.currentState, SERVICE_RUNNING);
    EXPECT_EQ(pid, getpid());
}

TEST_F(ServiceRegistryTest, StartRunsTheArgumentVectorWithoutAShell)
{
    // A shell would act on each of these pieces: a command separator, two forms of command
    // substitution and a redirection. Echo must print them as they stand.
    const std::string word = "a;b $(touch injected) `id` > x";
    ASSERT_EQ(mRegistry.Install(Config("Echo", {"/bin/echo", word})), 0);
    ASSERT_EQ(mRegistry.Start("Echo"), 0);
    ASSERT_TRUE(WaitUntil([&] { return State("Echo") == SERVICE_STOPPED; }));
    fs::path log = mRegistry.LogFile("Echo");
    // The log folder lies beside the root, not in it: for a root of "services" it is its sibling
    // "log".
    EXPECT_EQ(log, mFolder.Path() / "log" / "Echo.out");
    // The whole log must be the one word and echo's line end, so nothing else may write to it.
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(log) == word + "\n"; }));
    EXPECT_FALSE(fs::exists("/bin/injected"));
    EXPECT_FALSE(fs::exists(mFolder.Path() / "x"));
}

TEST_F(ServiceRegistryTest, StartOfAMissingBinaryFailsAndReadsStopped)
{
    // Install checks the form of the path, not whether the program exists; that shows only on
    // Start.
    ASSERT_EQ(mRegistry.Install(Config("Ghost", {(mFolder.Path() / "no-such-program").string()})), 0);
    EXPECT_EQ(mRegistry.Start("Ghost"), ENOENT);
    EXPECT_EQ(State("Ghost"), SERVICE_STOPPED);
}

TEST_F(ServiceRegistryTest, StopWaitsForAServiceThatAcceptsIt)
{
    // sleep knows nothing of the registry and never reports, so the service stays at start pending
    // for as long as it lives.
    ASSERT_EQ(mRegistry.Install(Config("Sleeper", {"/bin/sleep", "60"})), 0);
    ASSERT_EQ(mRegistry.Start("Sleeper"), 0);
    ServiceStatus status;
    std::int32_t pid = 0;
    ASSERT_EQ(mRegistry.Query("Sleeper", status, pid), 0);
    EXPECT_EQ(status.currentState, SERVICE_START_PENDING);
    EXPECT_EQ(status.waitHint, SERVICE_START_WAIT_HINT);
    EXPECT_GT(pid, 0);
    // A live process blocks a second start, even before it has reported running.
    EXPECT_EQ(mRegistry.Start("Sleeper"), EALREADY);

    std::vector<ServiceEntry> all = mRegistry.Enumerate();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "Sleeper");
    EXPECT_EQ(all[0].displayName, "NYRA ON LINE - Sleeper");
    EXPECT_EQ(all[0].pid, pid);

    // Until the program reports that it accepts the stop control, the control is refused.
    EXPECT_EQ(mRegistry.Stop("Sleeper", status), EAGAIN);
    EXPECT_EQ(status.currentState, SERVICE_START_PENDING);
    // Stop is refused in this state, so the test ends the process directly. Because it died
    // without a stopped report, the query gives the aborted exit code.
    kill(pid, SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return State("Sleeper") == SERVICE_STOPPED; }));
    ASSERT_EQ(mRegistry.Query("Sleeper", status, pid), 0);
    EXPECT_EQ(status.win32ExitCode, SERVICE_EXIT_PROCESS_ABORTED);
    EXPECT_EQ(mRegistry.Stop("Sleeper", status), ESRCH);
}

TEST_F(ServiceRegistryTest, DependentsAreThoseThatNameTheService)
{
    ASSERT_EQ(mRegistry.Install(Config("Base", {"/bin/true"})), 0);
    // Runs long enough to be alive when only active dependents are asked for; Idle is never
    // started.
    ServiceConfig upper = Config("Upper", {"/bin/sleep", "60"});
    upper.dependencies = {"Base"};
    ASSERT_EQ(mRegistry.Install(upper), 0);
    ServiceConfig idle = Config("Idle", {"/bin/true"});
    idle.dependencies = {"Base"};
    ASSERT_EQ(mRegistry.Install(idle), 0);
    ASSERT_EQ(mRegistry.Install(Config("Other", {"/bin/true"})), 0);

    std::vector<ServiceEntry> dependents;
    // With false, stopped dependents are listed too.
    ASSERT_EQ(mRegistry.EnumerateDependents("Base", false, dependents), 0);
    ASSERT_EQ(dependents.size(), 2u);
    // Idle comes first though Upper was installed before it: the list is in order of name, not of
    // installation.
    EXPECT_EQ(dependents[0].name, "Idle");
    EXPECT_EQ(dependents[1].name, "Upper");

    ASSERT_EQ(mRegistry.Start("Upper"), 0);
    // With true, only dependents that are not stopped remain. The call replaces the old content of
    // the vector, so its size goes from 2 to 1.
    ASSERT_EQ(mRegistry.EnumerateDependents("Base", true, dependents), 0);
    ASSERT_EQ(dependents.size(), 1u);
    EXPECT_EQ(dependents[0].name, "Upper");
    // The kill below still uses dependents[0], so this failed call must leave the vector as it
    // was.
    EXPECT_EQ(mRegistry.EnumerateDependents("Nobody", true, dependents), ENOENT);

    // Ends the sleeping program so that it doesn't outlive the test.
    kill(dependents[0].pid, SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return State("Upper") == SERVICE_STOPPED; }));
}

TEST(ServiceRegistryRootTest, EnvironmentChoosesTheRootAndTheLogFolderLiesBesideIt)
{
    cTempFolder folder("nyra_root");
    ASSERT_EQ(setenv(SERVICE_ROOT_VARIABLE, (folder.Path() / "reg").c_str(), 1), 0);
    cServiceRegistry registry;
    // Removed before Root is asked, which shows that the constructor fixed the root. It also
    // clears the way for the registry built without the variable.
    unsetenv(SERVICE_ROOT_VARIABLE);
    EXPECT_EQ(registry.Root(), folder.Path() / "reg");
    EXPECT_EQ(registry.LogFile("X"), folder.Path() / "log" / "X.out");

    // Without the variable the root is var/services of the working tree of this repository when the build lies in
    // it, else of the working tree the program lies in, or of the working directory.
    std::string build = fs::path(nyra::test::ProgramDir()).lexically_normal().string();
    std::string source = fs::path(nyra::test::SourceDir()).lexically_normal().string();
    cServiceRegistry defaulted;
    // rfind from position 0 matches only at the start, so this asks whether the build path begins
    // with the source path. Only then, in a working tree, is the full root known.
    if (build.rfind(source, 0) == 0 && fs::exists(fs::path(source) / ".git"))
    {
        EXPECT_EQ(defaulted.Root(), fs::path(nyra::test::SourceDir()) / "var" / "services");
    }
    // These two folder names hold in all the cases, wherever the build lies.
    EXPECT_EQ(defaulted.Root().filename(), "services");
    EXPECT_EQ(defaulted.Root().parent_path().filename(), "var");
}
