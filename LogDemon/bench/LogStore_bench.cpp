// The collector's rates for member events. Needs the private database instance (eval "$(scripts/db env)").
//  - Link: records from writers that send with the link's own pacing, first send to last stored, as a ratio to
//    what the pacing allows (1000 / kSendPacingMs datagrams a second per writer); with and without 5 % loss.
//  - Storage: records handed to the receiver as its backend thread hands them on, stored by the pool, against a
//    raw ODBC loop calling GP_MEMBER_EVENT on as many connections as the pool has workers; in alternating 2 s
//    slices of the two, each slice of the collector divided by the mean of its neighbours (every slice's ratio,
//    and their median). Every connection of both is open before any slice starts.
#include <arpa/inet.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "LogDemon/LogDemon.h"
#include "LogDemon/SQLLog.h"
#include "common/DbSecrets.h"
#include "common/db/ThreadPool.h"
#include "common/platform/ProcessIdentity.h"
#include "tools/logwriter/LogRecordSender.h"
#include "tools/logwriter/LogRecordWriter.h"
#include "tools/testkit/DatagramPeer.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr auto kSlice = std::chrono::seconds(2);
constexpr int kSlicePairs = 5;
constexpr int kLinkRecordsPerWriter = 600; // 3 s at the pacing's cap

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

std::uint32_t Seed(std::uint32_t n)
{
    return (static_cast<std::uint32_t>(::getpid()) % 524'288u) * 8'192u + n;
}

// The member event's seven parameters bound by hand, the message as data at execution.
struct sRawMember
{
    SQL_TIMESTAMP_STRUCT time;
    SQLINTEGER memberIdx;
    char serviceName[LOG_SERVICE_NAME_SIZE];
    char hostName[LOG_HOST_NAME_SIZE];
    char audit[14] = "Success Audit";
    char login[6] = "Login";
    SQLLEN nts = SQL_NTS;
    SQLLEN atExec = 0;

    void Bind(SQLHSTMT stmt, const LogMemberRecord& r, std::string_view message)
    {
        std::memcpy(&time, &r.time, sizeof(time));
        std::memcpy(&memberIdx, reinterpret_cast<const char*>(&r) + offsetof(LogMemberRecord, memberIdx),
                    sizeof(memberIdx));
        std::memcpy(serviceName, r.serviceName, sizeof(serviceName));
        std::memcpy(hostName, r.hostName, sizeof(hostName));
        atExec = SQL_LEN_DATA_AT_EXEC(static_cast<SQLLEN>(message.size()));
        SQLFreeStmt(stmt, SQL_RESET_PARAMS);
        SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &time, 0, nullptr);
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 50, 0, audit, 0, &nts);
        SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 50, 0, serviceName, 0, &nts);
        SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 50, 0, login, 0, &nts);
        SQLBindParameter(stmt, 5, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &memberIdx, 0, nullptr);
        SQLBindParameter(stmt, 6, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, message.size(), 0, this, 0, &atExec);
        SQLBindParameter(stmt, 7, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 132, 0, hostName, 0, &nts);
    }
};

// The raw loop: one thread per connection, each calling GP_MEMBER_EVENT while its slice lasts.
class cRawOdbc
{
public:
    explicit cRawOdbc(std::uint32_t connections)
    {
        std::string error;
        auto secrets = cDbSecrets::Find("", error);
        if (!secrets)
            return;
        std::string user = secrets->Value("NYRA_LOGDB_USER", "DB_USER");
        std::string password = secrets->Value("NYRA_LOGDB_PASSWORD", "DB_PASSWORD");
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &mEnv);
        SQLSetEnvAttr(mEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        auto text = [](const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); };
        mDbcs.resize(connections);
        for (auto& dbc : mDbcs)
        {
            SQLAllocHandle(SQL_HANDLE_DBC, mEnv, &dbc);
            SQLConnect(dbc, text("NYRA_LOGDB"), SQL_NTS, text(user), SQL_NTS, text(password), SQL_NTS);
        }
        WipeSecret(password);
    }
    ~cRawOdbc()
    {
        for (SQLHDBC dbc : mDbcs)
        {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (mEnv != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, mEnv);
    }

    // Calls per second during one slice.
    double Slice(std::uint32_t seed)
    {
        std::atomic<std::uint64_t> calls{0};
        const auto end = Clock::now() + kSlice;
        std::vector<std::thread> threads;
        for (SQLHDBC dbc : mDbcs)
            threads.emplace_back([&, dbc] {
                SQLHSTMT stmt = SQL_NULL_HSTMT;
                SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
                sRawMember raw;
                for (int n = 0; Clock::now() < end; ++n)
                {
                    const std::string bytes = MemberRecord(seed, n);
                    LogMemberRecord r;
                    std::memcpy(&r, bytes.data(), sizeof(r));
                    const std::string_view message = std::string_view(bytes).substr(sizeof(r));
                    raw.Bind(stmt, r, message);
                    SQLRETURN ret = SQLExecDirect(
                        stmt, const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>("{call GP_MEMBER_EVENT(?, ?, ?, ?, ?, ?, ?)}")),
                        SQL_NTS);
                    SQLPOINTER token = nullptr;
                    while (ret == SQL_NEED_DATA && (ret = SQLParamData(stmt, &token)) == SQL_NEED_DATA)
                        SQLPutData(stmt, const_cast<char*>(message.data()), static_cast<SQLLEN>(message.size()));
                    while (SQL_SUCCEEDED(SQLMoreResults(stmt)))
                    {
                    }
                    SQLFreeStmt(stmt, SQL_CLOSE);
                    ++calls;
                }
                SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            });
        for (auto& thread : threads)
            thread.join();
        return static_cast<double>(calls) / std::chrono::duration<double>(kSlice).count();
    }

private:
    SQLHENV mEnv = SQL_NULL_HENV;
    std::vector<SQLHDBC> mDbcs;
};

// A running collector in a scratch directory, its pool's connections all open.
class cBenchCollector
{
public:
    cBenchCollector()
    {
        namespace fs = std::filesystem;
        mPrevious = fs::current_path();
        mDirectory = fs::temp_directory_path() / ("chronicler_bench_" + std::to_string(::getpid()));
        fs::create_directories(mDirectory);
        fs::current_path(mDirectory);
        logPort = FreeUdpPort();
        std::ofstream(mDirectory / (fs::path(GetModuleFileName()).stem().string() + ".cfg"))
            << "LOGDEMON_BROADCAST_SEND(IPv4): 127.0.0.1\nLOGDEMON_BROADCAST_RECV(IPv4): 127.0.0.1\n"
            << "LOGIN_PORT: " << FreeUdpPort() << "\nGAME_PORT: " << FreeUdpPort() << "\nLOG_PORT: " << logPort
            << "\n";
        ok = demon.Initialize(0, nullptr) == 0;
        if (!ok)
            return;
        // Every worker's connection, before anything is measured.
        cSQLLog& pool = *demon.SQLLog();
        std::vector<SQLContext*> connections;
        for (std::uint32_t i = 0; i < pool.GetWorkerCount(); ++i)
            if (SQLContext* connection = pool.AcquireConnection())
                connections.push_back(connection);
        for (SQLContext* connection : connections)
            pool.ReleaseConnection(connection);
    }
    ~cBenchCollector()
    {
        demon.Stop();
        std::filesystem::current_path(mPrevious);
        std::error_code ignored;
        std::filesystem::remove_all(mDirectory, ignored);
    }
    cSQLLog& Pool() { return *demon.SQLLog(); }
    cLogRecver& Recver() { return *demon.Recver(); }
    std::uint64_t Done() { return Pool().GetStoredCount() + Pool().GetDroppedCount(); }

    cLogDemon demon;
    std::uint16_t logPort = 0;
    bool ok = false;

private:
    std::filesystem::path mPrevious;
    std::filesystem::path mDirectory;
};

// Records per second through the storage path alone during one slice (as many as the pool takes, at most
// 5,000 waiting).
double StorageSlice(cBenchCollector& collector, std::uint32_t seed)
{
    const std::uint64_t before = collector.Done();
    const auto end = Clock::now() + kSlice;
    std::uint64_t handed = 0;
    for (int n = 0; Clock::now() < end; ++n)
    {
        if (handed >= collector.Done() - before + 5'000)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        std::string record = MemberRecord(seed, n);
        collector.Recver().BatchComplete(record.data(), static_cast<std::uint32_t>(record.size()), 9);
        ++handed;
    }
    const std::uint64_t done = collector.Done() - before;
    // What is still waiting is finished outside the slice, so that the next one starts empty.
    while (collector.Done() - before < handed)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return static_cast<double>(done) / std::chrono::duration<double>(kSlice).count();
}

void BM_StoragePathAgainstRawOdbc(benchmark::State& state)
{
    for (auto _ : state)
    {
        cBenchCollector collector;
        cRawOdbc raw(cThreadPool::WorkerCount(4));
        if (!collector.ok)
        {
            state.SkipWithError("the collector did not start");
            return;
        }
        // raw, storage, raw, storage, ..., raw: each storage slice has a raw slice on both sides.
        std::vector<double> rawRates{raw.Slice(Seed(1))};
        std::vector<double> storageRates;
        for (int i = 0; i < kSlicePairs; ++i)
        {
            storageRates.push_back(StorageSlice(collector, Seed(2)));
            rawRates.push_back(raw.Slice(Seed(1)));
        }
        // Every slice's ratio is printed, so that one slow slice shows instead of hiding in a mean.
        std::vector<double> ratios;
        for (std::size_t i = 0; i < storageRates.size(); ++i)
        {
            ratios.push_back(storageRates[i] / ((rawRates[i] + rawRates[i + 1]) / 2));
            state.counters["ratio" + std::to_string(i)] = ratios.back();
        }
        std::vector<double> sorted = ratios;
        std::sort(sorted.begin(), sorted.end());
        state.counters["storage_per_s"] = storageRates.back();
        state.counters["raw_per_s"] = rawRates.back();
        state.counters["ratio_median"] = sorted[sorted.size() / 2];
        state.counters["ratio_min"] = sorted.front();
        state.counters["ratio_max"] = sorted.back();
    }
}

// Records per second over the link, with the link's own pacing, and that rate against the pacing's cap.
void BM_LinkWithItsPacing(benchmark::State& state)
{
    const double loss = static_cast<double>(state.range(1)) / 100;
    int writers = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        cBenchCollector collector;
        if (!collector.ok)
        {
            state.SkipWithError("the collector did not start");
            return;
        }
        // Each writer is one origin (a server) with its own sequence; with loss, one writer through the relay.
        std::vector<std::unique_ptr<cLogRecordSender>> senders;
        cDatagramPeer relay(5'000);
        const char* target = "127.0.0.1";
        if (loss > 0)
        {
            writers = 1;
            target = "127.0.0.2";
            relay.Open(target, collector.logPort, true);
            relay.SetFaults({loss, 0, 0, 11});
        }
        for (int w = 0; w < writers; ++w)
        {
            senders.push_back(std::make_unique<cLogRecordSender>(collector.logPort));
            senders.back()->Open(target, "127.0.0.1", kSendPacingMs);
        }
        if (loss > 0)
        {
            const sockaddr_in source = senders[0]->Sender().GetSourceAddress();
            relay.StartRelay({asio::ip::address_v4(ntohl(source.sin_addr.s_addr)), ntohs(source.sin_port)},
                             {asio::ip::make_address("127.0.0.1"), collector.logPort});
        }
        const int records = kLinkRecordsPerWriter * writers;
        const auto started = Clock::now();
        for (int n = 0; n < records; ++n)
        {
            // Each writer inside its resend ring: at most 128 records ahead of those delivered.
            while (n >= static_cast<int>(collector.Recver().GetDeliveredCount()) + 128 * writers)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            senders[static_cast<std::size_t>(n % writers)]->Send(MemberRecord(Seed(3), n));
        }
        while (collector.Done() < static_cast<std::uint64_t>(records))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double rate = records / std::chrono::duration<double>(Clock::now() - started).count();
        relay.StopRelay();
        state.counters["records_per_s"] = rate;
        state.counters["ratio_to_cap"] = rate / (writers * 1000.0 / kSendPacingMs);
    }
}

BENCHMARK(BM_StoragePathAgainstRawOdbc)->Iterations(1)->Unit(benchmark::kSecond);
// Arguments: writers (origins), loss in percent.
BENCHMARK(BM_LinkWithItsPacing)->Args({1, 0})->Args({2, 0})->Args({1, 5})->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
