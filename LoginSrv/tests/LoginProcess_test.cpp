// The client endpoint on real loopback sockets, with a scripted double in place of the two databases and the UDP
// link. Time is a manual clock that a pump thread moves 10x faster than real time (the keep-alive test drives it
// by hand).
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "LoginSrv/LoginJobs.h"
#include "LoginSrv/LoginProcess.h"
#include "common/net/ServerMessages.h"
#include "common/Clock.h"
#include "common/tests/WaitUntil.h"
#include "LoginSrv/tests/FakeLoginPeers.h"
#include "LoginSrv/tests/ConsoleLoginMode.h"
#include "tools/loginclient/LoginClient.h"

namespace
{
class LoginProcessTest : public testing::Test
{
protected:
    void Start(sLoginProcessSettings settings = {}, bool pump = true, std::uint32_t maxConnections = 0)
    {
        process = std::make_unique<cLoginProcess>(Keys(), peers, std::move(settings));
        peers.process = process.get();
        process->SetMaxConnections(maxConnections);
        process->SetAdmissionWindow(admissionMs);
        ASSERT_TRUE(process->Initialize("127.0.0.1", 0, 1, 65536));
        if (pump)
            pumper = std::thread([this] {
                while (!stop)
                {
                    clock.Advance(50);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
        // The start-up steps end with the server list loaded and one channel per server running.
        for (int i = 0; i < 400 && !process->Started(); ++i)
        {
            if (!pump)
                clock.Advance(50);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(process->Started());
        // Each from its own world server; they are in the table once the database confirmed their registration.
        sockaddr_in world{};
        world.sin_family = AF_INET;
        world.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (const std::uint16_t server : {1, 2})
        {
            world.sin_port = htons(std::uint16_t(20'000 + server));
            process->ChannelStatus(ChannelId(server, 1), 2, world);
        }
        ASSERT_TRUE(WaitUntil([this] { return peers.statusesSent >= 2; }));
    }
    void TearDown() override
    {
        if (process)
            process->Shutdown(~0u);
        stop = true;
        if (pumper.joinable())
            pumper.join();
    }

    std::unique_ptr<cLoginClient> Client()
    {
        auto client = std::make_unique<cLoginClient>(Keys());
        EXPECT_TRUE(client->Connect("127.0.0.1", process->GetListenPort()));
        return client;
    }

    void SetMode(std::uint32_t mode)
    {
        auto console = Client();
        SetLoginModeThroughConsole(*console, mode);
    }

    // Logs in by id and password and returns the NM_USER 4 reply.
    std::optional<sLoginReply> Login(cLoginClient& client, const std::string& account, const std::string& password)
    {
        EXPECT_TRUE(client.IdLogin(account, password));
        return client.ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT);
    }

    cManualClock clock;
    std::uint64_t admissionMs = 0; // the admission window; 0: none
    cFakePeers peers;
    std::unique_ptr<cLoginProcess> process;
    std::atomic<bool> stop{false};
    std::thread pumper;
};
} // namespace

TEST_F(LoginProcessTest, FrameErrorsCloseWithoutReply)
{
    Start();
    struct Case
    {
        const char* name;
        std::uint8_t hlen, tos;
        std::uint16_t tlen;
        std::uint32_t seq;
    } cases[] = {
        {"HLEN 7", 7, 11, 8, 1},
        {"TLEN 7", 8, 11, 7, 1},
        {"SEQ gap", 8, 11, 8, 2},
        {"unknown TOS", 8, 5, 8, 1},
    };
    for (const Case& c : cases)
    {
        auto client = Client();
        ASSERT_TRUE(client->Frames().SendRaw(cFrameClient::BuildFrame(c.hlen, c.tos, c.tlen, c.seq)));
        EXPECT_TRUE(client->Frames().WaitClosed()) << c.name;
    }
}

TEST_F(LoginProcessTest, KeepAliveOnlyMovesTheDeadline)
{
    Start({}, false);
    auto client = Client();
    clock.Advance(170'000);
    ASSERT_TRUE(client->Frames().SendKeepAlive());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    clock.Advance(20'000); // 190 s after accept, 20 s after the keep-alive
    ASSERT_TRUE(client->ServerList()); // a data frame: moves nothing, answers nothing (not logged in)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(client->Frames().SendKeepAlive()); // still open
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    clock.Advance(180'001);
    EXPECT_TRUE(client->Frames().WaitClosed());
}

TEST_F(LoginProcessTest, LoginResultAndServerListThroughTheCipher)
{
    Start();
    auto client = Client();
    const auto reply = Login(*client, "alpha", "pw1");
    ASSERT_TRUE(reply);
    const auto result = reply->As<sLoginResult>();
    ASSERT_TRUE(result) << "payload of " << reply->payload.size() << " bytes";
    EXPECT_EQ(result->code, 0u);
    EXPECT_EQ(result->memberIdx, 101u);
    EXPECT_EQ(result->key, 101u);
    EXPECT_EQ(result->loginIdx, 7101u);
    EXPECT_EQ(std::string(result->twitterId), std::string(64, 't')); // 64 characters and a NUL
    EXPECT_EQ(result->twitterId[64], '\0');

    ASSERT_TRUE(client->ServerList());
    const auto list = client->ReadUntil(kCategoryUser, NM_USER_SERVER_LIST);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->payload.size(), sizeof(sServerListHead) + 2 * sizeof(sServerListEntry));
}

TEST_F(LoginProcessTest, LoginModeTable)
{
    const struct
    {
        std::uint8_t consoleProtocol;
        const char* account;
        std::uint32_t code;
    } cases[] = {
        {NM_HELMDESK_LOGIN_MODE_0, "alpha", 0}, {NM_HELMDESK_LOGIN_MODE_0, "beta", 2},
        {NM_HELMDESK_LOGIN_MODE_0 + 1, "beta", 0}, {NM_HELMDESK_LOGIN_MODE_0 + 1, "gamma", 2},
        {NM_HELMDESK_LOGIN_MODE_0 + 2, "gamma", 0}, {NM_HELMDESK_LOGIN_MODE_0 + 2, "delta", 2},
        {NM_HELMDESK_LOGIN_MODE_3, "delta", 0},
    };
    Start();
    auto console = Client();
    for (const auto& c : cases)
    {
        const sMsgRoot mode{kCategoryHelmdesk, c.consoleProtocol};
        ASSERT_TRUE(console->SendConsole(&mode, sizeof(mode)));
        const sConsolePing ping{{kCategoryHelmdesk, NM_HELMDESK_PING}, 77};
        ASSERT_TRUE(console->SendConsole(&ping, sizeof(ping)));
        const auto pong = console->Read(true);
        ASSERT_TRUE(pong);
        EXPECT_EQ(pong->ver, 1); // console replies go plain
        const auto reply = pong->As<sConsolePingReply>();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->echo, 77u);
        EXPECT_EQ(reply->loginMode, std::uint32_t(c.consoleProtocol - NM_HELMDESK_LOGIN_MODE_0));

        auto client = Client();
        const auto result = Login(*client, c.account, peers.accounts[c.account].password);
        ASSERT_TRUE(result);
        const std::uint32_t code = result->As<sLoginResult>() ? result->As<sLoginResult>()->code : *result->Code();
        EXPECT_EQ(code, c.code) << "mode " << int(c.consoleProtocol - 8) << " account " << c.account;
    }
    EXPECT_NE(peers.Logs().end(),
              std::find_if(peers.Logs().begin(), peers.Logs().end(),
                           [](const std::string& line) { return line.find("login mode 2 -> 3 by 127.0.0.1") != std::string::npos; }));
}

TEST_F(LoginProcessTest, GameLoginCheckAdmitsOnlyLevelsOneAndFiveByPassword)
{
    sLoginProcessSettings settings;
    settings.gameLoginCheck = true;
    Start(settings);
    auto console = Client();
    const sMsgRoot mode3{kCategoryHelmdesk, NM_HELMDESK_LOGIN_MODE_3};
    ASSERT_TRUE(console->SendConsole(&mode3, sizeof(mode3)));
    const struct
    {
        const char* account;
        bool launcher;
        std::uint32_t code;
    } cases[] = {{"gamma", false, 2}, {"gamma", true, 0}, {"beta", false, 0}, {"alpha", false, 0}};
    for (const auto& c : cases)
    {
        auto client = Client();
        if (c.launcher)
            ASSERT_TRUE(client->Launcher(c.account, "KEY"));
        else
            ASSERT_TRUE(client->IdLogin(c.account, peers.accounts[c.account].password));
        const auto result = client->ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT);
        ASSERT_TRUE(result);
        const std::uint32_t code = result->As<sLoginResult>() ? 0 : *result->Code();
        EXPECT_EQ(code, c.code) << c.account << (c.launcher ? " launcher" : " password");
    }
}

TEST_F(LoginProcessTest, FiveFailuresAnsweredSixthCloses)
{
    Start();
    auto client = Client();
    for (int i = 0; i < 5; ++i)
    {
        const auto reply = Login(*client, "alpha", "wrong");
        ASSERT_TRUE(reply) << i;
        EXPECT_EQ(reply->Code(), 3u);
    }
    ASSERT_TRUE(client->IdLogin("alpha", "wrong"));
    EXPECT_TRUE(client->Frames().WaitClosed());

    // An id with punctuation is refused without database work.
    auto other = Client();
    const int before = peers.Jobs(SQL_WEB_PROC_LOGIN);
    const auto reply = Login(*other, "al pha", "pw1");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Code(), 8u);
    EXPECT_EQ(peers.Jobs(SQL_WEB_PROC_LOGIN), before);
}

TEST_F(LoginProcessTest, FailuresAreLimitedPerAddressAndAccountAcrossConnections)
{
    Start();
    for (std::uint32_t i = 0; i < cLoginThrottle::PAIR_LIMIT; ++i)
    {
        auto client = Client();
        ASSERT_EQ(Login(*client, "beta", "wrong")->Code(), 3u);
    }
    const int before = peers.Jobs(SQL_WEB_PROC_LOGIN);
    auto client = Client();
    const auto reply = Login(*client, "beta", "pw2"); // right password, but the account is resting
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Code(), 8u);
    EXPECT_EQ(peers.Jobs(SQL_WEB_PROC_LOGIN), before);
    const auto logs = peers.Logs();
    EXPECT_NE(std::find_if(logs.begin(), logs.end(),
                           [](const std::string& l) { return l.find("repeated failed logins") != std::string::npos; }),
              logs.end());
}

TEST_F(LoginProcessTest, ChoiceHandsOverAndOnlyLoggedInClosesLogOut)
{
    Start();
    SetMode(3);
    {
        auto client = Client();
        ASSERT_TRUE(Login(*client, "alpha", "pw1")->As<sLoginResult>());
        ASSERT_TRUE(client->ChooseServer(2)); // age 20, limit 18
        const auto result = client->ReadUntil(kCategoryUser, NM_USER_SERVER_CHOICE_RESULT);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Code(), 0u);
        const auto handOver = client->ReadHandOver();
        ASSERT_TRUE(handOver);
        EXPECT_EQ(handOver->address, 0x0100007Fu);
        EXPECT_EQ(handOver->port, 14600);
    }
    {
        auto client = Client();
        ASSERT_TRUE(Login(*client, "delta", "pw4")->As<sLoginResult>());
        ASSERT_TRUE(client->ChooseServer(2)); // age 15, limit 18
        EXPECT_EQ(client->ReadUntil(kCategoryUser, NM_USER_SERVER_CHOICE_RESULT)->Code(), 4u);
        for (std::uint32_t server : {0u, 23u, 65537u})
        {
            ASSERT_TRUE(client->ChooseServer(server));
            EXPECT_EQ(client->ReadUntil(kCategoryUser, NM_USER_SERVER_CHOICE_RESULT)->Code(), 1u) << server;
        }
    }
    // The handed-over connection and the console log nothing out; the other one exactly once.
    for (int i = 0; i < 400 && peers.Jobs(SQL_CLIENT_PROC_MEMBER_LOGOUT) < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(peers.Jobs(SQL_CLIENT_PROC_MEMBER_LOGOUT), 1);
}

TEST_F(LoginProcessTest, FailedComeInGameKeepsTheClientLoggedIn)
{
    Start();
    peers.failComeInGame = true;
    auto client = Client();
    ASSERT_TRUE(Login(*client, "alpha", "pw1")->As<sLoginResult>());
    ASSERT_TRUE(client->ChooseServer(1));
    EXPECT_EQ(client->ReadUntil(kCategoryUser, NM_USER_SERVER_CHOICE_RESULT)->Code(), 1u);
    peers.failComeInGame = false;
    ASSERT_TRUE(client->ChooseServer(1)); // still logged in: may choose again
    EXPECT_EQ(client->ReadUntil(kCategoryUser, NM_USER_SERVER_CHOICE_RESULT)->Code(), 0u);
    EXPECT_TRUE(client->ReadHandOver());
}

TEST_F(LoginProcessTest, EndOtherSessionClosesItAndTellsTheWorldServers)
{
    Start();
    auto first = Client();
    ASSERT_TRUE(Login(*first, "alpha", "pw1")->As<sLoginResult>());

    auto second = Client();
    ASSERT_TRUE(second->EndSession()); // no passed web check yet
    EXPECT_EQ(second->ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT)->Code(), 8u);
    // The member is logged in elsewhere: the member login answers 7, then request 34 ends the other session.
    EXPECT_EQ(Login(*second, "alpha", "pw1")->Code(), 7u);
    ASSERT_TRUE(second->EndSession());
    EXPECT_EQ(second->ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT)->Code(), 10u);
    EXPECT_TRUE(first->ReadUntil(kCategoryUser, NM_USER_SESSION_ENDED));
    EXPECT_TRUE(first->Frames().WaitClosed());
    std::lock_guard guard(peers.lock);
    EXPECT_EQ(peers.kicks, std::vector<std::uint32_t>{101});
}

TEST_F(LoginProcessTest, ConsoleFramesOnlyFromOperatorsAndNeverAfterClientRequests)
{
    sLoginProcessSettings settings;
    ASSERT_TRUE(ParseOperatorAllow("10.9.9.9", settings.operatorAllow));
    Start(settings);
    auto stranger = Client();
    const sConsolePing ping{{kCategoryHelmdesk, NM_HELMDESK_PING}, 1};
    ASSERT_TRUE(stranger->SendConsole(&ping, sizeof(ping)));
    EXPECT_TRUE(stranger->Frames().WaitClosed());

    auto plain = Client();
    sIdLoginReq request{};
    request.root = {kCategoryUser, NM_USER_LOGIN_REQ};
    ASSERT_TRUE(plain->SendConsole(&request, sizeof(request))); // a client request in a plain frame
    EXPECT_TRUE(plain->Frames().WaitClosed());
}

// Before login a connection lives the admission window at most, keep-alives or not; a login or an operator's
// console admits it.
TEST_F(LoginProcessTest, OnlyALoginOrAConsoleOutlivesTheAdmissionWindow)
{
    admissionMs = kAdmissionMs;
    Start();
    auto waiting = Client();
    auto player = Client();
    ASSERT_TRUE(Login(*player, "alpha", "pw1")->As<sLoginResult>());
    auto console = Client();
    SetLoginModeThroughConsole(*console, 2);
    ASSERT_TRUE(waiting->Frames().SendKeepAlive());
    clock.Advance(kAdmissionMs);
    EXPECT_TRUE(waiting->Frames().WaitClosed());
    ASSERT_TRUE(player->ServerList());
    EXPECT_TRUE(player->ReadUntil(kCategoryUser, NM_USER_SERVER_LIST));
    SetLoginModeThroughConsole(*console, 3);
}

TEST_F(LoginProcessTest, ConsoleAfterAClientRequestIsRefused)
{
    Start();
    auto client = Client();
    ASSERT_TRUE(client->ServerList());
    const sConsolePing ping{{kCategoryHelmdesk, NM_HELMDESK_PING}, 1};
    ASSERT_TRUE(client->SendConsole(&ping, sizeof(ping)));
    EXPECT_TRUE(client->Frames().WaitClosed());
}

TEST_F(LoginProcessTest, LauncherRequestsCollapseIntoOneCheckWithTheLatestKey)
{
    Start();
    auto client = Client();
    ASSERT_TRUE(client->Launcher("alpha", "BAD"));
    ASSERT_TRUE(client->Launcher("alpha", "KEY")); // within 500 ms: replaces id and key, moves the due time
    const auto reply = client->ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->As<sLoginResult>());
    EXPECT_EQ(peers.Jobs(SQL_WEB_PROC_LAUNCHER), 1);
    ASSERT_TRUE(client->Launcher("alpha", "KEY")); // logged in: refused at once
    EXPECT_EQ(client->ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT)->Code(), 1u);
}

TEST_F(LoginProcessTest, SixthLauncherFailureWithCodeFourRestrictsInsteadOfClosing)
{
    Start();
    auto client = Client();
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(client->Launcher("blocked", "KEY"));
        EXPECT_EQ(client->ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT)->Code(), 4u) << i;
    }
    ASSERT_TRUE(client->Launcher("blocked", "KEY")); // sixth: no reply, connection stays, restricted
    const auto failures = [&] {
        const auto logs = peers.Logs();
        return std::count_if(logs.begin(), logs.end(),
                             [](const std::string& l) { return l.rfind("member 1/0/0 ErrorCode(=4)", 0) == 0; });
    };
    // Waits for the sixth check's result, not for a time.
    ASSERT_TRUE(WaitUntil([&] { return failures() == 6; }));
    ASSERT_TRUE(client->ServerList()); // every request but 34 is first answered with 8
    EXPECT_EQ(client->ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT)->Code(), 8u);
    EXPECT_EQ(failures(), 6);
}

TEST_F(LoginProcessTest, ConsolePingOfAnotherLengthIsIgnoredAndAConsoleFrameOfTos1Closes)
{
    Start();
    auto console = Client();
    const std::uint8_t shortPing[] = {kCategoryHelmdesk, NM_HELMDESK_PING, 1, 2, 3};
    ASSERT_TRUE(console->SendConsole(shortPing, sizeof(shortPing)));
    const sConsolePing ping{{kCategoryHelmdesk, NM_HELMDESK_PING}, 9};
    ASSERT_TRUE(console->SendConsole(&ping, sizeof(ping)));
    const auto reply = console->Read(true); // the first answer is the second ping's
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->As<sConsolePingReply>()->echo, 9u);
    ASSERT_TRUE(console->SendClient(&ping, sizeof(ping)));
    EXPECT_TRUE(console->Frames().WaitClosed());
}

TEST_F(LoginProcessTest, AFailedWebCheckCallIsAFailureNeverCodeZero)
{
    Start();
    auto client = Client();
    const auto reply = Login(*client, "dbfail", "x");
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->As<sLoginResult>());
    EXPECT_EQ(reply->Code(), 8u);
    EXPECT_EQ(peers.Jobs(SQL_CLIENT_PROC_MEMBER_LOGIN), 0);
}

// A burst of connects that never speak cannot keep a real client out: at the connection limit each newcomer takes
// the place of the oldest silent connection, so the real login still gets its greeting and logs in.
TEST_F(LoginProcessTest, ABurstOfIdleConnectsDoesNotStarveARealLogin)
{
    constexpr int kBurst = 5'000;
    Start({}, true, 200);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(process->GetListenPort());
    struct sSockets
    {
        std::vector<int> open;
        ~sSockets()
        {
            for (const int s : open)
                close(s);
        }
    } burst;
    for (int i = 0; i < kBurst; ++i)
    {
        // Each handshake completes before the next connect, so the real client queues behind the whole burst.
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(s, 0) << i;
        burst.open.push_back(s);
        ASSERT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&server), sizeof(server)), 0) << i;
    }
    auto client = std::make_unique<cLoginClient>(Keys(), 20'000);
    const bool greeted = client->Connect("127.0.0.1", process->GetListenPort());
    const auto reply = greeted ? Login(*client, "alpha", "pw1") : std::nullopt;
    ASSERT_TRUE(greeted);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->As<sLoginResult>());
}

// A wave of greeted connections that close: the server keeps a few records for reuse and deletes the others, and
// once no connection was released for a while it gives the heap's free pages back, once.
TEST_F(LoginProcessTest, AWaveOfClosedConnectionsGivesItsRecordsAndHeapBack)
{
    constexpr std::uint32_t kWave = cSocketContextPool::KEPT_FREE_BLOCKS + 60;
    Start();
    std::vector<std::unique_ptr<cLoginClient>> wave;
    for (std::uint32_t i = 0; i < kWave; ++i)
        wave.push_back(Client()); // each one greeted
    const auto counts = [this] {
        std::uint32_t busy = 0, free = 0, total = 0;
        process->GetSocketContextCount(busy, free, total);
        return std::tuple{busy, free, total};
    };
    ASSERT_EQ(std::get<0>(counts()), kWave);
    EXPECT_EQ(process->HeapTrims(), 0u);
    wave.clear();
    ASSERT_TRUE(WaitUntil([&] { return std::get<0>(counts()) == 0; }));
    EXPECT_EQ(counts(), std::tuple(0u, cSocketContextPool::KEPT_FREE_BLOCKS, cSocketContextPool::KEPT_FREE_BLOCKS));
    EXPECT_TRUE(WaitUntil([&] { return process->HeapTrims() == 1; }));
}

namespace
{
// After a text exception of the frame phase: the counts of the link's two context pools (in use, free, total).
TEST_F(LoginProcessTest, FrameFaultLinesCarryTheLinksContextCounts)
{
    Start();
    process->LogLinkContextCounts();
    const auto logs = peers.Logs();
    ASSERT_GE(logs.size(), 2u);
    EXPECT_EQ(logs[logs.size() - 2], "Caught 'BackendThreadProc'. Reference 'cLoginProcess::BackendThreadProc' - cSender - "
                                     "I/O Context PagedPool(=1) NonePagedPool(=2) WorkingSetSize(=3)");
    EXPECT_EQ(logs.back(), "Caught 'BackendThreadProc'. Reference 'cLoginProcess::BackendThreadProc' - cRecver - "
                           "I/O Context PagedPool(=4) NonePagedPool(=5) WorkingSetSize(=6)");
}
} // namespace
