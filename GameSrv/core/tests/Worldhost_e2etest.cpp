// Worldhost as a program next to a real Chronicler, on the private database and the sample content: console
// mode creates and starts every part and loads every table; on SIGINT it stops in reverse order with its lines,
// which Chronicler stores as server text records, and exits 0.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <asio.hpp>

#include "GameSrv/core/process/GameSrv.h"
#include "GameSrv/core/tests/ProgramRun.h"
#include "LogDemon/tests/LogDemonTestKit.h"
#include "tools/testkit/LinkPeer.h"
#include "tools/worldclient/WorldClient.h"
#include "common/platform/ServiceRegistry.h"
#include "common/tests/FreePorts.h"
#include "common/tests/TempFolder.h"
#include "common/tests/TestPaths.h"

namespace
{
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
        loginPort = free[0];
        gamePort = free[1];
        ports << "LOGIN_PORT: " << loginPort << "\nGAME_PORT: " << gamePort << "\nLOG_PORT: " << free[2] << "\n";
        std::ofstream(chronicler.Folder() / "Chronicler.cfg")
            << "LOGDEMON_BROADCAST_SEND(IPv4): 127.0.0.1\nLOGDEMON_BROADCAST_RECV(IPv4): 127.0.0.1\n" << ports.str();
        ASSERT_TRUE(chronicler.Start({"/TEST"}));
        ASSERT_TRUE(chronicler.WaitFor("Running the Server in Console mode.")) << chronicler.Console();

        std::filesystem::create_directory_symlink(std::filesystem::path(nyra::test::SourceDir()) / "data" / "Script",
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
    std::uint16_t loginPort = 0;
    std::uint16_t gamePort = 0;
    const std::string service = "World" + std::to_string(::getpid());
    std::ostringstream ports;
    cTempFolder folder{"worldhost"};
    cProgramRun chronicler{folder.Path() / "log", nyra::test::BuiltProgram("LogDemon/Chronicler")};
    cProgramRun world{folder.Path() / "world", std::filesystem::path(nyra::test::ProgramDir()) / "Worldhost"};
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

    cProgramRun remover(folder.Path() / "remove", std::filesystem::path(nyra::test::ProgramDir()) / "Worldhost");
    ASSERT_TRUE(remover.Start({"/UNINSTALL", "-def", service}));
    EXPECT_EQ(remover.Wait(), 0);
    ServiceConfig config;
    EXPECT_NE(registry.ReadConfig(service, config), 0);
    ::unsetenv("NYRA_SERVICE_ROOT");
}

TEST_F(WorldhostRun, StartLoadsTheNavigationFieldsAndPlacesTheSampleNpcs)
{
    ASSERT_TRUE(world.Start({"/TEST", "-DEF", service}));
    ASSERT_TRUE(world.WaitFor("Running the Server in Console mode.")) << world.Console();
    EXPECT_EQ(world.Interrupt(), 0) << world.Console();

    const std::vector<sStoredLine> lines = StoredLines();
    for (const char* line : {"cAIManager::LoadMapPathData [1,0,1] navigation field of size 512",
                             "cAIManager::LoadMapPathData [2,0,2] navigation field of size 512",
                             "cObjectManager::LoadNpcInfo 9 NPCs placed"})
        EXPECT_FALSE(TimeOf(lines, line).empty()) << line;
}

TEST_F(WorldhostRun, ClientIsWelcomedKeptAndRefusedAndTheServerStopsOnSigterm)
{
    // This test is the login server of the world server's link.
    cLinkPeer login(60'000);
    ASSERT_TRUE(login.Open("127.0.0.1", loginPort));
    ASSERT_TRUE(world.Start({"/TEST", "-DEF", service}));
    ASSERT_TRUE(world.WaitFor("Running the Server in Console mode.")) << world.Console();

    // The start-up ran through the databases: the channel announces itself ready, and the echo lets it run.
    const auto ready = login.ReceiveMessage(SERVER_MSG_CHANNEL_STATUS, 60'000);
    ASSERT_TRUE(ready.has_value()) << world.Console();
    const auto status = cLinkPeer::Read<sChannelStatusMsg>(*ready);
    EXPECT_EQ(status.channelId, (1u << 16) | 1);
    EXPECT_EQ(status.state, CHANNEL_RUNABLE);
    const asio::ip::udp::endpoint worldLink(asio::ip::make_address("127.0.0.1"), gamePort);
    ASSERT_TRUE(login.SendMessage(worldLink, sChannelStatusMsg{SERVER_MSG_CHANNEL_STATUS, status.channelId, 1}));
    const auto running = login.ReceiveMessage(SERVER_MSG_CHANNEL_STATUS, 60'000);
    ASSERT_TRUE(running.has_value());
    EXPECT_EQ(cLinkPeer::Read<sChannelStatusMsg>(*running).state, CHANNEL_RUNNING_S1);

    std::string error;
    const auto table = LoadScrambleTable(std::string(nyra::test::SourceDir()) + "/data/Script/PayloadScramble.txt", error);
    ASSERT_TRUE(table.has_value()) << error;
    cWorldClient kept(*table);
    ASSERT_TRUE(kept.Connect(address, cGameSrv::CLIENT_PORT)) << kept.LastError();
    EXPECT_EQ(kept.Welcome().verHlen & 0xF0, 0x80);
    EXPECT_EQ(kept.Welcome().tos, TOS_SERVER_WELCOME);
    EXPECT_EQ(kept.Welcome().tlen, 8);
    EXPECT_EQ(kept.Welcome().seq, 1u);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(kept.KeepAlive());

    // An unknown category is refused with its line; a frame out of sequence is refused without one.
    cWorldClient unknown(*table);
    ASSERT_TRUE(unknown.Connect(address, cGameSrv::CLIENT_PORT));
    const MsgHead bad{4, 1};
    ASSERT_TRUE(unknown.Send(bad));
    EXPECT_TRUE(unknown.WaitClosed());
    cWorldClient outOfStep(*table);
    ASSERT_TRUE(outOfStep.Connect(address, cGameSrv::CLIENT_PORT));
    ASSERT_TRUE(outOfStep.Frames().SendRaw(cFrameClient::BuildFrame(8, TOS_CLIENT_KEEPALIVE, 8, 5)));
    EXPECT_TRUE(outOfStep.WaitClosed());
    ASSERT_TRUE(kept.KeepAlive());

    EXPECT_EQ(world.Interrupt(SIGTERM), 0) << world.Console();
    EXPECT_TRUE(kept.WaitClosed());
    const std::vector<sStoredLine> lines = StoredLines();
    EXPECT_FALSE(TimeOf(lines, "END TASK - UNKNOWN CATEGORY(=4)::PROTOCOL(=1):INETNUM(=127.0.0.1).").empty());
    const char* endPhase[] = {"cGameProcess - Disconnect the client is connected to the server.",
                              "cGameProcess - Disconnection has been completed.",
                              "cGameProcess - Client's data is stored in the Database.",
                              "cGameProcess - Client's data storage has been completed.",
                              "cGameProcess - I/O is waiting for processing.",
                              "cGameProcess - Shutdown has completed."};
    // Lines of one millisecond keep no order of their own.
    std::string previous = TimeOf(lines, stopLine);
    ASSERT_FALSE(previous.empty());
    for (const char* line : endPhase)
    {
        const std::string at = TimeOf(lines, line);
        ASSERT_FALSE(at.empty()) << line;
        EXPECT_LE(previous, at) << line;
        previous = at;
    }
}
