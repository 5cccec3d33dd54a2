// Worldhost as a program next to a real Chronicler, on the private database and the sample content: console
// mode creates and starts every part and loads every table; on SIGINT it stops in reverse order with its lines,
// which Chronicler stores as server text records, and exits 0.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameSrv/core/tests/ProgramRun.h"
#include "LogDemon/tests/LogDemonTestKit.h"
#include "common/platform/ServiceRegistry.h"
#include "common/tests/TempFolder.h"

namespace
{
std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& text)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text)
            return i;
    return lines.size();
}

// A world server's folder (program, configuration, database login, the content's tables) and the collector it
// sends to, on ports of this test process.
class WorldhostRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The client port (14600) is fixed: one world server run at a time on this machine.
        mPortLock = ::open("/tmp/nyra-worldhost-14600.lock", O_RDWR | O_CREAT, 0600);
        ASSERT_GE(mPortLock, 0);
        ASSERT_EQ(::flock(mPortLock, LOCK_EX), 0);
        ASSERT_TRUE(mLogDb.Connected()) << "the private database instance must run (scripts/db start)";
        ports << "LOGIN_PORT: " << base << "\nGAME_PORT: " << base + 1 << "\nLOG_PORT: " << base + 2 << "\n";
        std::ofstream(chronicler.Folder() / "Chronicler.cfg")
            << "LOGDEMON_BROADCAST_SEND(IPv4): 127.0.0.1\nLOGDEMON_BROADCAST_RECV(IPv4): 127.0.0.1\n" << ports.str();
        ASSERT_TRUE(chronicler.Start({"/TEST"}));
        ASSERT_TRUE(chronicler.WaitFor("Running the Server in Console mode.")) << chronicler.Console();

        std::filesystem::create_directory_symlink(std::filesystem::path(NYRA_SOURCE_DIR) / "data" / "Script",
                                                  world.Folder() / "Script");
        std::ofstream(world.Folder() / "Worldhost.cfg")
            << "SERVICE_NAME: " << service
            << "\nSERVER_NO: 1\nCHANNEL_NO: 1\nGAME_SERVER_ADDRESS(IPv4): 127.0.0.1\n"
               "GAME_BROADCAST_RECV(IPv4): 127.0.0.1\nGAME_BROADCAST_SEND(IPv4): 127.0.0.1\n"
               "GAME_FIREWALL(IPv4): 127.0.0.1\nGAME_BILLING(IPv4): 0.0.0.0 0\n"
            << ports.str();
        std::filesystem::path secret = world.Folder() / "Worldhost.secret";
        std::filesystem::copy_file(std::getenv("NYRA_DB_SECRET"), secret);
        ::chmod(secret.c_str(), 0600);
    }

    // The lines of this test's service that the collector stored, once the last stop line is there.
    std::vector<std::string> StoredLines()
    {
        std::vector<std::string> lines;
        const std::string query =
            "SELECT message FROM TB_SERVER_EVENT WHERE service_name = '" + service + "' ORDER BY id";
        logtest::WaitUntil([&] {
            lines.clear();
            for (const auto& row : mLogDb.Query(query))
                lines.push_back(row.at(0));
            return IndexOf(lines, "cSQLGame - Shutdown has completed.") < lines.size();
        });
        return lines;
    }

    void TearDown() override
    {
        world.End();
        if (mPortLock >= 0)
            ::close(mPortLock); // releases the lock
    }

    int mPortLock = -1;
    logtest::cLogDb mLogDb;
    const std::uint16_t base = static_cast<std::uint16_t>(40000 + (::getpid() % 5000) * 3);
    const std::string service = "World" + std::to_string(::getpid());
    std::ostringstream ports;
    cTempFolder folder{"worldhost"};
    cProgramRun chronicler{folder.Path() / "log", NYRA_CHRONICLER};
    cProgramRun world{folder.Path() / "world", std::filesystem::path(NYRA_TEST_PROGRAM_DIR) / "Worldhost"};
};

const std::string GAME_STOP_LINE = "cGameProcess('127.0.0.1:14600') - Have received a request from the manager to "
                                   "stop the game server is shutting down.";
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
    std::vector<std::string> lines = StoredLines();
    std::size_t game = IndexOf(lines, GAME_STOP_LINE);
    std::size_t member = IndexOf(lines, "cSQLAccount - Shutdown has completed.");
    std::size_t gameDb = IndexOf(lines, "cSQLGame - Shutdown has completed.");
    ASSERT_LT(gameDb, lines.size()) << lines.size() << " lines stored";
    EXPECT_LT(game, member);
    EXPECT_LT(member, gameDb);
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
    std::vector<std::string> lines = StoredLines();
    EXPECT_LT(IndexOf(lines, GAME_STOP_LINE), lines.size()); // the service's own lines reached the collector

    cProgramRun remover(folder.Path() / "remove", std::filesystem::path(NYRA_TEST_PROGRAM_DIR) / "Worldhost");
    ASSERT_TRUE(remover.Start({"/UNINSTALL", "-def", service}));
    EXPECT_EQ(remover.Wait(), 0);
    ServiceConfig config;
    EXPECT_NE(registry.ReadConfig(service, config), 0);
    ::unsetenv("NYRA_SERVICE_ROOT");
}
