// Complete logins per second with 50 concurrent clients: connect, greeting, id/password login through the cipher,
// server list, server choice and the hand-over frame, against Gatehost running in this process on the private
// database; and, at the same concurrency, a raw loop that calls the same procedures directly. Each login is
// followed, in both loops, by what the world server does with it (GP_MEMBER_CHECK, GP_MEMBER_LOGOUT), so that
// the member can log in again. Run by hand: eval "$(scripts/db env)"; build/.../loginsrv_Login_bench
// The benchmark's accounts, logins and channel row are removed before it runs (what a run that was stopped left)
// and after it; every wait is bounded, and the login servers are stopped before the rows are removed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "LoginSrv/LoginJobs.h"
#include "LoginSrv/LoginProcess.h"
#include "LoginSrv/LoginSrv.h"
#include "LoginSrv/SQLAccountStmt.h"
#include "LoginSrv/SQLSession.h"
#include "LoginSrv/SQLWebStmt.h"
#include "LoginSrv/TextField.h"
#include "common/db/SQLBinding.h"
#include "tools/accounts/AccountAdmin.h"
#include "tools/loginclient/FakeWorldServer.h"
#include "tools/loginclient/LoginClient.h"
#include "common/tests/TestPaths.h"

using namespace sqlrec;

namespace
{
// This number sizes both the account list and the thread count of the two benchmarks. Each thread
// takes the account at its own thread index, 0 to 49, so the list must never be shorter than the
// thread count.
constexpr int kClients = 50;

struct sBenchAccount
{
    std::string name;
    std::string password;
};

// An unset NYRA_DB_SECRET and a file that does not load both end the process here with the same
// message, so callers always get usable values and need no check of their own.
sLoginSecrets Secrets()
{
    std::string error;
    const char* path = std::getenv("NYRA_DB_SECRET");
    auto secrets = path ? cLoginSecrets::Load(path, error) : std::nullopt;
    if (!secrets)
    {
        std::fprintf(stderr, "the benchmark needs the private database: eval \"$(scripts/db env)\"\n");
        std::exit(1);
    }
    return *secrets;
}

// 50 accounts of level 1 with fresh passwords, and channel 1/7 registered with an address.
std::vector<sBenchAccount>& Accounts()
{
    // The initialiser of a function-local static runs once even when all 50 threads arrive
    // together: the first one creates the accounts while the others wait. Afterwards the list is
    // only read, so it needs no lock.
    static std::vector<sBenchAccount> accounts = [] {
        const sLoginSecrets secrets = Secrets();
        cAccountAdmin admin;
        std::string error;
        if (!admin.Open(secrets.web.user, secrets.web.password, error))
            std::exit(1);
        std::vector<sBenchAccount> list;
        for (int i = 0; i < kClients; ++i)
        {
            // RemoveBenchRows finds these accounts by the pattern "bench" followed by digits only.
            // A changed name scheme must be changed there too, or the rows stay behind.
            const std::string name = "bench" + std::to_string(i);
            // An account that already exists gets a new password; only when the reset yields none
            // is the account created. Either way the plain password is known here, which the
            // logins need.
            auto password = admin.ResetPassword(name, error);
            if (!password)
                password = admin.Create(name, 1, 20, error);
            if (!password)
                std::exit(1);
            list.push_back({name, *password});
        }
        cSQLSession member;
        member.Open("NYRA_MEMBERDB", secrets.member.user, secrets.member.password, error);
        member.ExecFixed("INSERT INTO TB_CHANNEL (server_num, channel_num, status, address, address_num, port) "
                         "VALUES (1, 7, 3, '127.0.0.9', 151000959, 14677) ON DUPLICATE KEY UPDATE status = 3");
        member.ExecFixed("DELETE FROM TB_LOGIN WHERE member_idx IN (SELECT 0)"); // keeps the statement warm
        return list;
    }();
    return accounts;
}

// What the world server does with a handed-over member: admit it once, later log it out.
void WorldSide(cSQLSession& member, std::int32_t loginIdx, std::int32_t memberIdx)
{
    // The procedure's parameters are bound by byte offset into this struct. Eight 32-bit fields
    // and two bytes give login at 0, channel at 12, character at 20, flag at 24 and level at 25;
    // two padding bytes then put pc at 28 and result at 32. Reordering or resizing a field means
    // changing the offsets in kCheck as well.
    struct
    {
        std::int32_t login, member, server, channel, lastChannel, character;
        std::int8_t flag, level;
        std::int32_t pc, result;
    } check{loginIdx, memberIdx, 1, 7, 0, 0, 0, 0, 0, -1};
    // Four inputs and six outputs, in the order of the ten question marks in the call.
    static constexpr SQLField kCheck[] = {In(0, i32),  In(4, i32),  In(8, i32),  In(12, i32), Out(16, i32),
                                          Out(20, i32), Out(24, i8), Out(25, i8), Out(28, i32), Out(32, i32)};
    member.Statement().SetRecordCapacity(4096);
    RunProcedure(member.Statement(), "{call GP_MEMBER_CHECK(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)}",
                 reinterpret_cast<char*>(&check), kCheck, true);
    sMemberLogoutJob logout{loginIdx, memberIdx, 0};
    LoginAccountRequests().Run(member.Statement(), SQL_CLIENT_PROC_MEMBER_LOGOUT, reinterpret_cast<char*>(&logout));
}

// Each benchmark thread opens its own session before its timed loop, so no statement is shared
// between threads and connecting is not part of the measured time.
std::unique_ptr<cSQLSession> MemberSession()
{
    const sLoginSecrets secrets = Secrets();
    auto session = std::make_unique<cSQLSession>();
    std::string error;
    session->Open("NYRA_MEMBERDB", secrets.member.user, secrets.member.password, error,
                  std::make_unique<cSQLAccountStmt>());
    return session;
}

// Removes the benchmark's accounts (bench0, bench1, ...), their logins and admissions, and channel 1/7.
void RemoveBenchRows()
{
    const sLoginSecrets secrets = Secrets();
    std::string error;
    cSQLSession member, web;
    if (!member.Open("NYRA_MEMBERDB", secrets.member.user, secrets.member.password, error) ||
        !web.Open("WEB_MEMBERDB", secrets.web.user, secrets.web.password, error))
    {
        std::fprintf(stderr, "the benchmark's rows cannot be removed: %s\n", error.c_str());
        std::exit(1);
    }
    // These deletes find their rows by joining to the web database's member_account, so they must
    // run before the accounts themselves are deleted below; in the other order the join would
    // match nothing and the rows would remain.
    for (const char* table : {"TB_LOGIN", "TB_GAME_TO_GAME", "TB_MEMBER"})
    {
        const std::string text = std::string("DELETE t FROM ") + table +
                                 " t JOIN nyra_webmember.member_account a ON a.id_idx = t.member_idx "
                                 "WHERE a.id_loginid REGEXP '^bench[0-9]+$'";
        member.ExecFixed(text.c_str());
    }
    member.ExecFixed("DELETE FROM TB_CHANNEL WHERE server_num = 1 AND channel_num = 7");
    web.ExecFixed("DELETE FROM member_account WHERE id_loginid REGEXP '^bench[0-9]+$'");
}

// One Gatehost in this process per job delay; started on first use, stopped by StopGatehosts.
struct sGatehost
{
    // Members are destroyed in reverse order, so the fake world server goes before the login
    // server. StopGatehosts therefore stops each server first, while its world still exists.
    std::unique_ptr<cLoginSrv> server;
    std::unique_ptr<cFakeWorldServer> world;
};

// Held through the whole start of a Gatehost: the first thread starts it, and the other 49 wait
// and then find it running.
std::mutex gGatehostLock;
std::map<std::uint64_t, sGatehost> gGatehosts;

void StopGatehosts()
{
    std::lock_guard guard(gGatehostLock);
    for (auto& [delay, entry] : gGatehosts)
        if (entry.server)
            entry.server->Stop();
    gGatehosts.clear();
}

// The returned reference outlives the lock because the server sits behind a pointer that is not
// replaced until StopGatehosts clears the map, after the benchmarks have run.
cLoginSrv& Gatehost(std::uint64_t jobDelayMs)
{
    std::lock_guard guard(gGatehostLock);
    sGatehost& entry = gGatehosts[jobDelayMs];
    if (!entry.server)
    {
        // The process id spreads the ports of separate runs, and the undelayed server sits 3
        // higher because both servers live in one process. With pid 1234 the base is 40000 + 4936
        // = 44936: the delayed server uses 44936, 45036 and 45136, the other 44939, 45039 and
        // 45139. The highest possible port is 60199, which still fits 16 bits.
        const std::uint16_t base = std::uint16_t(40000 + (getpid() % 5000) * 4 + (jobDelayMs ? 0 : 20000 % 4));
        sLoginConfig config;
        config.serverAddress = config.broadcastRecv = config.broadcastSend = "127.0.0.1";
        config.loginPort = std::uint16_t(base + (jobDelayMs ? 0 : 3));
        config.gamePort = std::uint16_t(config.loginPort + 100);
        config.logPort = std::uint16_t(config.loginPort + 200);
        entry.world = std::make_unique<cFakeWorldServer>("127.0.0.1", config.gamePort, config.loginPort);
        entry.world->Open();
        entry.server = std::make_unique<cLoginSrv>();
        entry.server->SetJobDelay(jobDelayMs);
        if (entry.server->StartParts(config, Secrets(), nyra::test::LoginKeyFile(), 0) != 0)
            std::exit(1);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!entry.server->LoginProcess()->Started())
        {
            if (std::chrono::steady_clock::now() > limit)
            {
                std::fprintf(stderr, "Gatehost did not finish its start within 30 s\n");
                std::exit(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The channel table starts without 1/7, so this status only claims it; the TB_CHANNEL row
        // written by Accounts() is what lets the database confirm it.
        entry.world->SendStatus(1, 7, 3);
        entry.world->WaitFor([](const auto& received) { return received.size() >= 2; }, 2000);
    }
    return *entry.server;
}

sLoginKeyTable Keys()
{
    std::string error;
    return cLoginCipher::LoadKeyTable(nyra::test::LoginKeyFile(), error).value();
}

void BM_GatehostLogin(benchmark::State& state)
{
    const std::uint64_t delay = std::uint64_t(state.range(0));
    // Accounts() has to come before Gatehost(), since it also writes the channel row that the
    // server's start relies on.
    const sBenchAccount account = Accounts()[std::size_t(state.thread_index())];
    const std::uint16_t port = Gatehost(delay).LoginProcess()->GetListenPort();
    const auto member = MemberSession();
    const sLoginKeyTable keys = Keys();
    for (auto _ : state)
    {
        cLoginClient client(keys, 20'000);
        bool ok = client.Connect("127.0.0.1", port) && client.IdLogin(account.name, account.password);
        // A failed step leaves reply and result empty, so the chain below stops at its first term.
        // Each request is sent only after the previous answer has arrived.
        const auto reply = ok ? client.ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT) : std::nullopt;
        const auto result = reply ? reply->As<sLoginResult>() : std::nullopt;
        ok = result && client.ServerList() && client.ReadUntil(kCategoryUser, NM_USER_SERVER_LIST) &&
             client.ChooseServer(1) && client.ReadUntil(kCategoryUser, NM_USER_SERVER_CHOICE_RESULT) &&
             client.ReadHandOver();
        if (!ok)
        {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("a login did not complete");
            break;
        }
        client.Disconnect();
        WorldSide(*member, std::int32_t(result->loginIdx), std::int32_t(result->memberIdx));
    }
    // Iterations are counted per thread and summed by the library, so the reported rate is logins
    // per second over all 50 clients.
    state.SetItemsProcessed(state.iterations());
}
// The argument is the job delay in milliseconds. Wall-clock time is used because the threads spend
// much of a login waiting for replies, which CPU time would not show.
BENCHMARK(BM_GatehostLogin)->Arg(500)->Arg(0)->Threads(kClients)->UseRealTime()->MinTime(10.0);

// The same procedures called directly: web check, member login, come-in-game row, then the world side.
void BM_RawProcedures(benchmark::State& state)
{
    const sBenchAccount account = Accounts()[std::size_t(state.thread_index())];
    const sLoginSecrets secrets = Secrets();
    cSQLSession web;
    std::string error;
    web.Open("WEB_MEMBERDB", secrets.web.user, secrets.web.password, error, std::make_unique<cSQLWebStmt>());
    const auto member = MemberSession();
    for (auto _ : state)
    {
        // Each job record is filled in place by its procedure and feeds the next: the web check
        // yields memberIdx and level, the member login yields loginIdx, and the come-in-game row
        // uses that with server 1, channel 7.
        sWebLoginJob check{};
        SetText(check.accountId, account.name);
        SetText(check.password, account.password);
        SetText(check.address, "127.0.0.1");
        web.Statement().SetRecordCapacity(sizeof(check));
        LoginWebRequests().Run(web.Statement(), SQL_WEB_PROC_LOGIN, reinterpret_cast<char*>(&check));
        sMemberLoginJob login{};
        login.memberIdx = check.memberIdx;
        login.level = check.level;
        // WorldSide leaves this same statement at a capacity of 4096, so it is set again in every
        // round.
        member->Statement().SetRecordCapacity(sizeof(login));
        LoginAccountRequests().Run(member->Statement(), SQL_CLIENT_PROC_MEMBER_LOGIN, reinterpret_cast<char*>(&login));
        sComeInGameJob move{login.loginIdx, 1, 7, {0, 0, 0}, 0, 0, 0};
        LoginAccountRequests().Run(member->Statement(), SQL_CLIENT_PROC_COMEIN_GAME, reinterpret_cast<char*>(&move));
        if (check.errorCode != 0 || login.errorCode != 0 || move.errorCode != 0)
        {
            state.SkipWithError("a procedure refused the login");
            break;
        }
        WorldSide(*member, login.loginIdx, login.memberIdx);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawProcedures)->Threads(kClients)->UseRealTime()->MinTime(10.0);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Must precede the first use of Accounts(), which caches its list for the life of the process;
    // no benchmark can run after the second removal, as the cached accounts are gone by then.
    RemoveBenchRows();
    benchmark::RunSpecifiedBenchmarks();
    StopGatehosts();
    RemoveBenchRows();
    benchmark::Shutdown();
    return 0;
}
