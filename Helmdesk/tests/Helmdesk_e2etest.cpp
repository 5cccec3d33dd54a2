// The Helmdesk program itself: it refuses to start without its agent list, and otherwise serves its page on a
// free port with the address and token in a file only its owner reads, guards its interface, and ends on Ctrl-C.
#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "common/tests/TempFolder.h"
#include "common/tests/WaitUntil.h"
#include "common/tests/TestPaths.h"

// POSIX leaves this declaration to the program; Spawn passes it on so that the child runs with the
// test's own environment.
extern char** environ;

namespace
{
namespace fs = std::filesystem;

// Starts Helmdesk with `folder` as its working directory, so a test controls what the program
// finds there and reads what it leaves. Gives -1 when the start fails; a positive pid must be
// handed to WaitExit, which reaps the child.
pid_t Spawn(const fs::path& folder)
{
    std::string program = std::string(nyra::test::ProgramDir()) + "/Helmdesk";
    // Port 0 lets the system pick a free port, so parallel runs do not collide; the test learns
    // the real one from the page file.
    std::string http = "-HTTP", address = "127.0.0.1:0";
    char* argv[] = {program.data(), http.data(), address.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, (folder / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in order: descriptor 1 is already out.txt here, so errors land there too.
    // Duplicating first would send them to the test's own output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly, and the pid counts only when that is 0.
    return error == 0 ? pid : -1;
}

// A file that does not exist yet reads as an empty string, so this can be polled before the
// program has written anything.
std::string Read(const fs::path& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The exit code, or 128 plus the signal's number for a killed child: SIGTERM (15) gives 143. A
// child that outlasts the wait is killed and reaped, and gives -1, so none outlives its test.
int WaitExit(pid_t pid)
{
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }))
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace

TEST(HelmdeskProgram, MissingAgentListEndsTheProgram)
{
    cTempFolder folder("helmdesk");
    const pid_t pid = Spawn(folder.Path());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid), 1);
    EXPECT_NE(Read(folder.Path() / "out.txt").find("Helmdesk.txt Error"), std::string::npos);
}

TEST(HelmdeskProgram, ServesItsPageWithTheTokenKeptOutOfItsOutput)
{
    cTempFolder folder("helmdesk");
    // The temporary stream closes at the end of this statement, so the list is on disk before the
    // program starts.
    std::ofstream(folder.Path() / "Helmdesk.txt") << "Ops 127.0.0.1\n";
    const pid_t pid = Spawn(folder.Path());
    ASSERT_GT(pid, 0);
    const fs::path pageFile = folder.Path() / "Helmdesk.page";
    std::smatch page;
    // The closing line end is part of the pattern, so a half-written file does not match and the
    // wait goes on.
    const std::regex pattern("^http://127\\.0\\.0\\.1:(\\d+)/#token=([0-9a-f]{32})\n");
    std::string text;
    // The matches point into `text`, which therefore has to outlive `page` and stay unchanged
    // while the port and token are taken from it.
    ASSERT_TRUE(WaitUntil([&] { return std::regex_search(text = Read(pageFile), page, pattern); }))
        << Read(folder.Path() / "out.txt");
    struct stat info{};
    ASSERT_EQ(stat(pageFile.c_str(), &info), 0);
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string token = page[2];
    EXPECT_EQ(Read(folder.Path() / "out.txt").find(token), std::string::npos);

    httplib::Client client("127.0.0.1", std::stoi(page[1]));
    const std::string origin = "http://127.0.0.1:" + std::string(page[1]);
    EXPECT_EQ(client.Get("/")->status, 200);
    EXPECT_EQ(client.Get("/api/state")->status, 401);
    const auto state = client.Get("/api/state", {{"X-Helmdesk-Token", token}});
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, 200);
    EXPECT_NE(state->body.find("\"title\":\"Ops\""), std::string::npos);
    // The token with its first digit changed.
    const std::string wrong = (token[0] == '0' ? "1" : "0") + token.substr(1);
    // The first row is a complete command; each later row spoils one thing. A missing or wrong
    // token gives 401, while a missing or foreign Origin or a foreign Host gives 403 despite the
    // right token.
    const struct
    {
        httplib::Headers headers;
        int status;
    } kCommands[] = {
        {{{"X-Helmdesk-Token", token}, {"Origin", origin}}, 200},
        {{{"Origin", origin}}, 401},
        {{{"X-Helmdesk-Token", wrong}, {"Origin", origin}}, 401},
        {{{"X-Helmdesk-Token", token}}, 403},
        {{{"X-Helmdesk-Token", token}, {"Origin", "http://127.0.0.1:1"}}, 403},
        {{{"X-Helmdesk-Token", token}, {"Origin", origin}, {"Host", "rebound.example"}}, 403},
    };
    for (const auto& command : kCommands)
    {
        const auto result = client.Post("/api/agents/reconnect", command.headers, "{\"agents\":[]}", "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, command.status);
    }
    // Token and origin are right here, so the 400 can only come from the body.
    const auto malformed = client.Post("/api/login-mode", {{"X-Helmdesk-Token", token}, {"Origin", origin}},
                                       "{\"mode\":\"TESTER\"}", "application/json");
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->status, 400);

    kill(pid, SIGINT);
    // Zero means the program handled the signal and returned; dying of SIGINT (2) would give 130.
    EXPECT_EQ(WaitExit(pid), 0);
}
