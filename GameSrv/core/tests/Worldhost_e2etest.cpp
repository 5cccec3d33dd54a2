// Worldhost as a program on the private database and the sample content: console mode creates and starts every
// part, loads every table, and on SIGINT stops in reverse order with its lines, which reach the log port as log
// records, and exits 0. A bare UDP socket stands in for the log collector.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/log/LogRecords.h"
#include "common/net/UdpPacketHeader.h"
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

// The server text of each log record (kind 0) that reached the socket, in arrival order.
std::vector<std::string> ServerLines(asio::ip::udp::socket& socket)
{
    std::vector<std::string> lines;
    std::vector<char> datagram(65536);
    asio::error_code error;
    while (socket.available(error) > 0)
    {
        asio::ip::udp::endpoint from;
        std::size_t size = socket.receive_from(asio::buffer(datagram), from, 0, error);
        if (error || size < kUdpHlen + sizeof(LogServerRecord))
            continue;
        const char* payload = datagram.data() + kUdpHlen;
        if (payload[0] == eLOG_KIND_SERVER)
            lines.emplace_back(payload + sizeof(LogServerRecord), size - kUdpHlen - sizeof(LogServerRecord));
    }
    return lines;
}

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& text)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text)
            return i;
    return lines.size();
}
} // namespace

TEST(Worldhost, ConsoleRunStartsEveryPartAndStopsInReverseOnInterrupt)
{
    const char* secret = std::getenv("NYRA_DB_SECRET");
    ASSERT_NE(secret, nullptr) << "the database tests need the private instance: eval \"$(scripts/db env)\"";
    const std::uint16_t base = static_cast<std::uint16_t>(40000 + (::getpid() % 5000) * 3);
    const std::uint16_t loginPort = base, gamePort = base + 1, logPort = base + 2;

    // The program folder: the program, its configuration and database login, and the content's tables.
    cTempFolder folder("worldhost");
    std::filesystem::path program = folder.Path() / "Worldhost";
    std::filesystem::copy_file(std::filesystem::path(NYRA_TEST_PROGRAM_DIR) / "Worldhost", program);
    std::filesystem::create_directory_symlink(std::filesystem::path(NYRA_SOURCE_DIR) / "data" / "Script",
                                              folder.Path() / "Script");
    std::ofstream(folder.Path() / "Worldhost.cfg")
        << "SERVICE_NAME: GameServer\nSERVER_NO: 1\nCHANNEL_NO: 1\nGAME_SERVER_ADDRESS(IPv4): 127.0.0.1\n"
           "GAME_BROADCAST_RECV(IPv4): 127.0.0.1\nGAME_BROADCAST_SEND(IPv4): 127.0.0.1\n"
           "GAME_FIREWALL(IPv4): 127.0.0.1\nGAME_BILLING(IPv4): 0.0.0.0 0\n"
        << "LOGIN_PORT: " << loginPort << "\nGAME_PORT: " << gamePort << "\nLOG_PORT: " << logPort << "\n";
    std::filesystem::path secretCopy = folder.Path() / "Worldhost.secret";
    std::filesystem::copy_file(secret, secretCopy);
    ::chmod(secretCopy.c_str(), 0600);

    asio::io_context io;
    asio::ip::udp::socket logSocket(io);
    logSocket.open(asio::ip::udp::v4());
    logSocket.bind({asio::ip::make_address_v4("127.0.0.1"), logPort});

    std::filesystem::path output = folder.Path() / "console.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string path = program.string();
    std::vector<char*> argv = {path.data(), const_cast<char*>("/TEST"), const_cast<char*>("-VERBOSE"),
                               const_cast<char*>("-EVENT"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    int status = 0;
    bool ended = false;
    auto exited = [&] {
        ended = ended || ::waitpid(pid, &status, WNOHANG) == pid;
        return ended;
    };
    // Whatever fails below, the program does not outlive the test.
    struct Reaper
    {
        pid_t pid;
        bool& ended;
        ~Reaper()
        {
            if (!ended)
            {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid, ended};
    bool running = WaitUntil(
        [&] { return exited() || ReadFile(output).find("Running the Server in Console mode.") != std::string::npos; },
        std::chrono::seconds(60));
    ASSERT_TRUE(running && !ended) << ReadFile(output);

    ::kill(pid, SIGINT);
    ASSERT_TRUE(WaitUntil(exited, std::chrono::seconds(60))) << "no stop on SIGINT\n" << ReadFile(output);
    ASSERT_TRUE(WIFEXITED(status)) << ReadFile(output);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::string console = ReadFile(output);
    EXPECT_NE(console.find("Server Name..........: GameServer-1001"), std::string::npos) << console;
    EXPECT_NE(console.find("Working Directory....: " + folder.Path().string() + "/"), std::string::npos) << console;
    std::size_t stopping = console.find("\nStopping the Server in Console mode.\n");
    std::size_t gameLine = console.find("cGameProcess('127.0.0.1:14600') - Have received a request from the manager "
                                        "to stop the game server is shutting down.");
    EXPECT_NE(stopping, std::string::npos) << console;
    EXPECT_LT(gameLine, stopping) << console;

    // The stop lines went out as log records, in the parts' stop order.
    std::vector<std::string> lines;
    WaitUntil([&] {
        for (std::string& line : ServerLines(logSocket))
            lines.push_back(std::move(line));
        return IndexOf(lines, "cSQLGame - Shutdown has completed.") < lines.size();
    });
    std::size_t game = IndexOf(lines, "cGameProcess('127.0.0.1:14600') - Have received a request from the manager "
                                      "to stop the game server is shutting down.");
    std::size_t member = IndexOf(lines, "cSQLAccount - Shutdown has completed.");
    std::size_t gameDb = IndexOf(lines, "cSQLGame - Shutdown has completed.");
    ASSERT_LT(gameDb, lines.size()) << lines.size() << " records";
    EXPECT_LT(game, member);
    EXPECT_LT(member, gameDb);
}
