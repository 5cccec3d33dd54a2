// Worldhost as a program next to a real Chronicler, on the private database and the sample content: console
// mode creates and starts every part and loads every table; on SIGINT it stops in reverse order with its lines,
// which Chronicler stores as server text records, and exits 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameSrv/core/GameSrv.h"
#include "LogDemon/tests/LogDemonTestKit.h"
#include "common/platform/ServiceRegistry.h"
#include "common/tests/FreePorts.h"
#include "common/tests/TempFolder.h"
#include "common/tests/WaitUntil.h"

extern char** environ;

namespace
{
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A program copied into a folder of its own (so that its configuration lies beside it), run in console mode with
// its output in a file; killed when the test ends while it still runs.
class cProgramRun
{
public:
    cProgramRun(const std::filesystem::path& folder, const std::filesystem::path& built) : mFolder(folder)
    {
        std::filesystem::create_directories(folder);
        mProgram = folder / built.filename();
        std::filesystem::copy_file(built, mProgram);
        mOutput = folder / "console.txt";
    }
    ~cProgramRun() { End(); }

    // Kills the program if it still runs.
    void End()
    {
        if (mPid != 0 && !Exited())
        {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
            mExited = true;
        }
    }

    bool Start(std::vector<std::string> arguments)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, mOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string path = mProgram.string();
        std::vector<char*> argv = {path.data()};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int error = posix_spawn(&mPid, path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return error == 0;
    }
    // Until the console shows the text, or the program ends.
    bool WaitFor(const std::string& text)
    {
        return WaitUntil([&] { return Exited() || Console().find(text) != std::string::npos; },
                         std::chrono::seconds(60)) &&
               !Exited();
    }
    // The exit code; -1 when it does not end by itself.
    int Wait()
    {
        if (!WaitUntil([&] { return Exited(); }, std::chrono::seconds(60)))
            return -1;
        return WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1;
    }
    int Interrupt()
    {
        ::kill(mPid, SIGINT);
        return Wait();
    }
    std::string Console() const { return ReadFile(mOutput); }
    const std::filesystem::path& Folder() const { return mFolder; }

private:
    bool Exited()
    {
        mExited = mExited || ::waitpid(mPid, &mStatus, WNOHANG) == mPid;
        return mExited;
    }

    std::filesystem::path mFolder;
    std::filesystem::path mProgram;
    std::filesystem::path mOutput;
    pid_t mPid = 0;
    int mStatus = 0;
    bool mExited = false;
};

// One line the collector stored: the record's own time ("YYYY-MM-DD hh:mm:ss.fff", ordered as text) and message.
struct sStoredLine
{
    std::string time;
    std::string message;
};

// The time of the first line with this text; empty when there is none.
std::string TimeOf(const std::vector<sStoredLine>& lines, const std::string& text)
{
    for (const sStoredLine& line : lines)
        if (line.message == text)
            return line.time;
    return {};
}

// A world server's folder (program, configuration, database login, the content's tables) and the collector it
// sends to, on ports of this test process.
class WorldhostRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mLogDb.Connected()) << "the private database instance must run (scripts/db start)";
        const auto free = FreeUdpPorts<3>();
        ports << "LOGIN_PORT: " << free[0] << "\nGAME_PORT: " << free[1] << "\nLOG_PORT: " << free[2] << "\n";
        std::ofstream(chronicler.Folder() / "Chronicler.cfg")
            << "LOGDEMON_BROADCAST_SEND(IPv4): 127.0.0.1\nLOGDEMON_BROADCAST_RECV(IPv4): 127.0.0.1\n" << ports.str();
        ASSERT_TRUE(chronicler.Start({"/TEST"}));
        ASSERT_TRUE(chronicler.WaitFor("Running the Server in Console mode.")) << chronicler.Console();

        std::filesystem::create_directory_symlink(std::filesystem::path(NYRA_SOURCE_DIR) / "data" / "Script",
                                                  world.Folder() / "Script");
        std::ofstream(world.Folder() / "Worldhost.cfg")
            << "SERVICE_NAME: " << service
            << "\nSERVER_NO: 1\nCHANNEL_NO: 1\nGAME_SERVER_ADDRESS(IPv4): " << address
            << "\nGAME_BROADCAST_RECV(IPv4): 127.0.0.1\nGAME_BROADCAST_SEND(IPv4): 127.0.0.1\n"
               "GAME_FIREWALL(IPv4): 127.0.0.1\nGAME_BILLING(IPv4): 0.0.0.0 0\n"
            << ports.str();
        std::filesystem::path secret = world.Folder() / "Worldhost.secret";
        std::filesystem::copy_file(std::getenv("NYRA_DB_SECRET"), secret);
        ::chmod(secret.c_str(), 0600);
    }

    // The lines of this test's service that the collector stored, once the last stop line is there. The
    // collector's workers store side by side, so only the records' own times tell their order.
    std::vector<sStoredLine> StoredLines()
    {
        std::vector<sStoredLine> lines;
        const std::string query =
            "SELECT log_time, message FROM TB_SERVER_EVENT WHERE service_name = '" + service + "' ORDER BY log_time";
        logtest::WaitUntil([&] {
            lines.clear();
            for (const auto& row : mLogDb.Query(query))
                lines.push_back({row.at(0), row.at(1)});
            return !TimeOf(lines, "cSQLGame - Shutdown has completed.").empty();
        });
        return lines;
    }

    void TearDown() override { world.End(); }

    // The client port (14600) is fixed: the server listens at a loopback address where it is free.
    const std::string address = FreeLoopbackAddress(cGameSrv::CLIENT_PORT);
    const std::string stopLine = "cGameProcess('" + address + ":" + std::to_string(cGameSrv::CLIENT_PORT) +
                                 "') - Have received a request from the manager to stop the game server is shutting "
                                 "down.";
    logtest::cLogDb mLogDb;
    const std::string service = "World" + std::to_string(::getpid());
    std::ostringstream ports;
    cTempFolder folder{"worldhost"};
    cProgramRun chronicler{folder.Path() / "log", NYRA_CHRONICLER};
    cProgramRun world{folder.Path() / "world", std::filesystem::path(NYRA_TEST_PROGRAM_DIR) / "Worldhost"};
};

} // namespace

TEST_F(WorldhostRun, ConsoleRunStartsEveryPartStopsInReverseAndChroniclerStoresItsLines)
{
    ASSERT_TRUE(world.Start({"/TEST", "-DEF", service, "-VERBOSE"}));
    ASSERT_TRUE(world.WaitFor("Running the Server in Console mode.")) << world.Console();
    EXPECT_EQ(world.Interrupt(), 0) << world.Console();

    std::string console = world.Console();
    EXPECT_NE(console.find("Server Name..........: " + service + "-1001"), std::string::npos) << console;
    EXPECT_NE(console.find("Working Directory....: " + world.Folder().string() + "/"), std::string::npos) << console;
    EXPECT_NE(console.find("\nStopping the Server in Console mode.\n"), std::string::npos) << console;
    EXPECT_EQ(console.find("Initialize fail."), std::string::npos) << console;

    // The stop lines, stored by the collector in the parts' stop order.
    const std::vector<sStoredLine> lines = StoredLines();
    const std::string game = TimeOf(lines, stopLine);
    const std::string member = TimeOf(lines, "cSQLAccount - Shutdown has completed.");
    const std::string gameDb = TimeOf(lines, "cSQLGame - Shutdown has completed.");
    ASSERT_FALSE(gameDb.empty()) << lines.size() << " lines stored";
    ASSERT_FALSE(game.empty());
    ASSERT_FALSE(member.empty());
    // Lines of one millisecond keep no order of their own.
    EXPECT_LE(game, member);
    EXPECT_LE(member, gameDb);
    // The collector's own stop is its tests' business: it is ended with the test.
}

TEST_F(WorldhostRun, InstalledServiceRunsUnderTheRegistryAndStopsOnItsControl)
{
    const std::filesystem::path root = folder.Path() / "services";
    ::setenv("NYRA_SERVICE_ROOT", root.c_str(), 1);
    ASSERT_TRUE(world.Start({"/INSTALL", "-DEF", service}));
    EXPECT_EQ(world.Wait(), 0);
    EXPECT_NE(world.Console().find("Installation to your service is completed."), std::string::npos)
        << world.Console();

    cServiceRegistry registry(root);
    auto state = [&](ServiceStatus* out = nullptr) {
        ServiceStatus status;
        std::int32_t pid = 0;
        if (registry.Query(service, status, pid) != 0)
            return std::uint32_t{0};
        if (out != nullptr)
            *out = status;
        return status.currentState;
    };
    ASSERT_EQ(registry.Start(service), 0);
    // A failure below still stops the service.
    struct Stopper
    {
        cServiceRegistry& registry;
        const std::string& name;
        ~Stopper()
        {
            ServiceStatus ignored;
            registry.Stop(name, ignored);
        }
    } stopper{registry, service};
    ASSERT_TRUE(WaitUntil([&] { return state() == SERVICE_RUNNING; }, std::chrono::seconds(60)))
        << ReadFile(registry.LogFile(service));
    ServiceStatus status;
    ASSERT_EQ(registry.Stop(service, status), 0);
    ASSERT_TRUE(WaitUntil([&] { return state(&status) == SERVICE_STOPPED; }, std::chrono::seconds(60)));
    EXPECT_EQ(status.win32ExitCode, 0u);
    EXPECT_FALSE(TimeOf(StoredLines(), stopLine).empty()); // the service's own lines reached the collector

    cProgramRun remover(folder.Path() / "remove", std::filesystem::path(NYRA_TEST_PROGRAM_DIR) / "Worldhost");
    ASSERT_TRUE(remover.Start({"/UNINSTALL", "-def", service}));
    EXPECT_EQ(remover.Wait(), 0);
    ServiceConfig config;
    EXPECT_NE(registry.ReadConfig(service, config), 0);
    ::unsetenv("NYRA_SERVICE_ROOT");
}
