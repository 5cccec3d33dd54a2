// Records per second stored end to end (sender to committed rows) for member events, against a raw ODBC loop
// calling GP_MEMBER_EVENT on as many connections as the collector's pool has workers; and the same through a
// relay that drops 5 % of the datagrams. Needs the private database instance (eval "$(scripts/db env)").
#include <arpa/inet.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LogDemon/LogDemon.h"
#include "LogDemon/LogParams.h"
#include "common/DbSecrets.h"
#include "LogDemon/SQLLog.h"
#include "common/db/ThreadPool.h"
#include "common/platform/ProcessIdentity.h"
#include "tools/logwriter/LogRecordSender.h"
#include "tools/logwriter/LogRecordWriter.h"
#include "tools/testkit/DatagramPeer.h"

namespace
{
constexpr int kRecords = 20'000;
using Clock = std::chrono::steady_clock;

std::uint16_t FreeUdpPort()
{
    asio::io_context io;
    asio::ip::udp::socket socket(io, asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return socket.local_endpoint().port();
}

std::string MemberRecord(std::uint32_t seed, int n)
{
    return cLogRecordWriter::Sample(eLOG_KIND_MEMBER, seed, "member event " + std::to_string(n));
}

// kRecords calls on `connections` threads, each with its own connection, as fast as they go.
double RawOdbc(std::uint32_t connections, std::uint32_t seed)
{
    std::string error;
    auto secrets = cDbSecrets::Find("", error);
    if (!secrets)
        return 0;
    std::string user = secrets->Value("NYRA_LOGDB_USER", "DB_USER");
    std::string password = secrets->Value("NYRA_LOGDB_PASSWORD", "DB_PASSWORD");
    SQLHENV env = SQL_NULL_HENV;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    std::vector<SQLHDBC> dbcs(connections);
    auto text = [](const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); };
    for (auto& dbc : dbcs)
    {
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        SQLConnect(dbc, text("NYRA_LOGDB"), SQL_NTS, text(user), SQL_NTS, text(password), SQL_NTS);
    }
    WipeSecret(password);
    std::atomic<int> next{0};
    const auto started = Clock::now();
    std::vector<std::thread> threads;
    for (SQLHDBC dbc : dbcs)
    {
        threads.emplace_back([&, dbc] {
            SQLHSTMT stmt = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
            cLogParams params;
            for (int n; (n = next++) < kRecords;)
            {
                const std::string bytes = MemberRecord(seed, n);
                LogMemberRecord r;
                std::memcpy(&r, bytes.data(), sizeof(r));
                params.Clear();
                params.Timestamp(r.time);
                params.Text("Success Audit", 50);
                params.Text(r.serviceName, 50);
                params.Text("Login", 50);
                params.Int(r.memberIdx);
                params.LongText(std::string_view(bytes).substr(sizeof(r)));
                params.Text(r.hostName, 132);
                params.Bind(stmt);
                params.Execute(stmt, "{call GP_MEMBER_EVENT(?, ?, ?, ?, ?, ?, ?)}");
                while (SQL_SUCCEEDED(SQLMoreResults(stmt)))
                {
                }
                SQLFreeStmt(stmt, SQL_CLOSE);
            }
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        });
    }
    for (auto& thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    for (SQLHDBC dbc : dbcs)
    {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return kRecords / seconds;
}

// kRecords member events through a collector, from the first send until the pool has stored them all. With
// window 0 the records skip the link: they are handed to the receiver as its backend thread hands them on.
double Collector(double loss, std::uint32_t seed, int window, int writers)
{
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("chronicler_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    const std::uint16_t logPort = FreeUdpPort();
    std::ofstream(dir / (fs::path(GetModuleFileName()).stem().string() + ".cfg"))
        << "LOGDEMON_BROADCAST_SEND(IPv4): 127.0.0.1\nLOGDEMON_BROADCAST_RECV(IPv4): 127.0.0.1\n"
        << "LOGIN_PORT: " << FreeUdpPort() << "\nGAME_PORT: " << FreeUdpPort() << "\nLOG_PORT: " << logPort << "\n";
    double rate = 0;
    {
        cLogDemon demon;
        if (demon.Initialize(0, nullptr) == 0)
        {
            // Each writer is one origin (a server) with its own sequence; with loss, one writer through the relay.
            std::vector<std::unique_ptr<cLogRecordSender>> senders;
            cDatagramPeer relay(5'000);
            const char* target = "127.0.0.1";
            if (loss > 0)
            {
                writers = 1;
                target = "127.0.0.2";
                relay.Open(target, logPort, true);
                relay.SetFaults({loss, 0, 0, 11});
            }
            for (int w = 0; w < writers; ++w)
            {
                senders.push_back(std::make_unique<cLogRecordSender>(logPort));
                senders.back()->Open(target, "127.0.0.1", 0);
            }
            if (loss > 0)
            {
                const sockaddr_in source = senders[0]->Sender().GetSourceAddress();
                relay.StartRelay({asio::ip::address_v4(ntohl(source.sin_addr.s_addr)), ntohs(source.sin_port)},
                                 {asio::ip::make_address("127.0.0.1"), logPort});
            }
            cSQLLog& pool = *demon.SQLLog();
            cLogRecver& recver = *demon.Recver();
            const int ahead = window * writers;
            const auto started = Clock::now();
            for (int n = 0; n < kRecords && window == 0; ++n)
            {
                while (n >= static_cast<int>(pool.GetStoredCount()) + 5'000)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                std::string record = MemberRecord(seed, n);
                recver.BatchComplete(record.data(), static_cast<std::uint32_t>(record.size()), 9);
            }
            for (int n = 0; n < kRecords && window > 0; ++n)
            {
                // Each writer inside its resend ring and the receive socket's buffer, well inside the pool's bound.
                while (n >= static_cast<int>(recver.GetDeliveredCount()) + ahead ||
                       n >= static_cast<int>(pool.GetStoredCount()) + 5'000)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                senders[n % writers]->Send(MemberRecord(seed, n));
            }
            while (pool.GetStoredCount() + pool.GetDroppedCount() < kRecords)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            rate = kRecords / std::chrono::duration<double>(Clock::now() - started).count();
            relay.StopRelay();
            demon.Stop();
        }
    }
    fs::current_path(previous);
    fs::remove_all(dir);
    return rate;
}

std::uint32_t Seed(std::uint32_t n) { return (static_cast<std::uint32_t>(::getpid()) % 524'288u) * 8'192u + n; }

void BM_RawOdbcMemberEvent(benchmark::State& state)
{
    for (auto _ : state)
        state.counters["records_per_s"] = RawOdbc(cThreadPool::WorkerCount(4), Seed(1));
}

void BM_CollectorMemberEvent(benchmark::State& state)
{
    for (auto _ : state)
        state.counters["records_per_s"] =
            Collector(0, Seed(2), static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

void BM_CollectorMemberEventLoss5(benchmark::State& state)
{
    for (auto _ : state)
        state.counters["records_per_s"] = Collector(0.05, Seed(3), static_cast<int>(state.range(0)), 1);
}

BENCHMARK(BM_RawOdbcMemberEvent)->Iterations(1)->Unit(benchmark::kSecond);
// Arguments: how many records each writer may send ahead of those delivered, and the number of writers (origins).
BENCHMARK(BM_CollectorMemberEvent)->Args({0, 1})->Args({64, 1})->Args({32, 2})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CollectorMemberEventLoss5)->Args({64, 1})->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

BENCHMARK_MAIN();
