// The pool ratio: one small procedure (update a row by key, return it, one output) through cSQLGame against a raw
// ODBC loop, alternating 2 s slices in one run: raw (8 threads, each with one held connection), pool (8 workers,
// a one-thread owner that re-posts each result as it comes back, as the world server's I/O worker would), raw,
// pool, ... raw. Each pool slice is divided by the mean of the raw slices beside it; the figure is the median of
// those ratios (counter "ratio"), with the slices' rates beside it.
// Run with the private instance up: eval "$(scripts/db env)"; build/.../gamedb_benchmarks
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "GameSrv/db/SQLGame.h"
#include "common/Processors.h"
#include "common/db/SQLBinding.h"
#include "common/tests/TestConnection.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int THREADS = 8;
constexpr int WINDOW = 256; // requests the owner keeps in the pool: enough that no worker waits for a re-post
constexpr int POOL_SLICES = 4;
constexpr auto SLICE = std::chrono::seconds(2);
constexpr std::uint32_t BENCH_CODE = 0x2007;
constexpr std::uint32_t RECORD = 16;

#pragma pack(push, 1)
struct sCounterHit
{
    std::int32_t key;
    std::int64_t hits;
    std::uint32_t count;
};
struct CounterRow
{
    std::int32_t key;
    std::int64_t hits;
};
#pragma pack(pop)

const cSQLCatalogue& BenchRequests()
{
    static constexpr SQLField kColumns[] = {SQL_COL(CounterRow, key), SQL_COL(CounterRow, hits)};
    static const cSQLCatalogue catalogue{
        {BENCH_CODE, "GP_TEST_COUNTER_HIT", SQL_FIELDS(SQL_IN(sCounterHit, key), SQL_OUT(sCounterHit, hits)), 0,
         SQL_ROWS(sCounterHit, count, RECORD, CounterRow, kColumns)}};
    return catalogue;
}

// Calls on 8 threads, each on its own held connection, until the slice ends.
double RawSlice(std::vector<std::unique_ptr<cTestConnection>>& connections)
{
    std::atomic<std::uint64_t> calls{0};
    const auto end = Clock::now() + SLICE;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back([&, t] {
            const SQLHSTMT statement = connections[t]->Statement().GetHandle();
            SQLINTEGER id = 1000 + t;
            SQLBIGINT hits = 0;
            SQLLEN idIndicator = 0, hitsIndicator = 0;
            SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &idIndicator);
            SQLBindParameter(statement, 2, SQL_PARAM_OUTPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &hits, 0,
                             &hitsIndicator);
            std::uint64_t mine = 0;
            static const char kCall[] = "{call GP_TEST_COUNTER_HIT(?, ?)}";
            while (Clock::now() < end)
            {
                if (!SQL_SUCCEEDED(SQLExecDirect(statement, (SQLCHAR*)kCall, SQL_NTS)))
                    break;
                SQLINTEGER rowId = 0;
                SQLBIGINT rowHits = 0;
                SQLLEN indicator = 0;
                while (SQL_SUCCEEDED(SQLFetch(statement)))
                {
                    SQLGetData(statement, 1, SQL_C_SLONG, &rowId, 0, &indicator);
                    SQLGetData(statement, 2, SQL_C_SBIGINT, &rowHits, 0, &indicator);
                }
                while (SQL_SUCCEEDED(SQLMoreResults(statement)))
                {
                }
                SQLFreeStmt(statement, SQL_CLOSE);
                ++mine;
            }
            SQLFreeStmt(statement, SQL_RESET_PARAMS);
            calls += mine;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return static_cast<double>(calls) / std::chrono::duration<double>(SLICE).count();
}

// The pool with its owner: one thread that takes each result and posts the next request on the same context.
class cPoolRun
{
public:
    cPoolRun()
    {
        const TestDbLogin login = ReadTestDbLogin();
        mPool.SetLogSink([](const char*) {});
        mPool.SetCompletionTarget([this](std::uintptr_t, PerIoContext* context, std::uint32_t) {
            asio::post(mOwner, [this, context] { Returned(context); });
            return true;
        });
        const std::uint32_t processors = UsableProcessors();
        mStarted = mPool.Startup("NYRA_GAMEDB", login.user.c_str(), login.password.c_str(),
                                 (THREADS + processors - 1) / processors, 32'768);
        mOwnerThread = std::thread([this] { mOwner.run(); });
    }
    ~cPoolRun()
    {
        mPool.Shutdown();
        mWork.reset();
        mOwnerThread.join();
    }

    bool Started() const { return mStarted; }

    // Calls per second of one slice; false in failed when a request failed.
    double Slice(bool& failed)
    {
        mCalls = 0;
        mFailed = false;
        mEnd = Clock::now() + SLICE;
        mOutstanding = WINDOW;
        // Each request has a row of its own, so that no two calls wait on one row lock, as in the raw loop.
        for (int i = 0; i < WINDOW; ++i)
        {
            PerIoContext* context = mPool.GetIoContext();
            Post(context, 2000 + i);
        }
        std::unique_lock lock(mLock);
        mDrained.wait(lock, [this] { return mOutstanding == 0; });
        failed |= mFailed;
        return static_cast<double>(mCalls) / std::chrono::duration<double>(SLICE).count();
    }

private:
    void Post(PerIoContext* context, std::int32_t key)
    {
        std::memset(context->buffer, 0, RECORD + sizeof(CounterRow));
        std::memcpy(context->buffer, &key, sizeof(key));
        context->iParam = BENCH_CODE;
        context->offset = RECORD;
        mPool.PostCompletion(0, context, RECORD);
    }
    void Returned(PerIoContext* context)
    {
        mFailed = mFailed || context->requestResult != 0;
        if (Clock::now() < mEnd)
        {
            ++mCalls;
            std::int32_t key = 0;
            std::memcpy(&key, context->buffer, sizeof(key));
            Post(context, key);
            return;
        }
        mPool.Release(context);
        std::lock_guard lock(mLock);
        if (--mOutstanding == 0)
            mDrained.notify_all();
    }

    asio::io_context mOwner;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> mWork{asio::make_work_guard(mOwner)};
    std::thread mOwnerThread;
    cSQLGame mPool{BenchRequests()};
    bool mStarted = false;
    Clock::time_point mEnd;
    std::uint64_t mCalls = 0; // owner thread only
    bool mFailed = false;     // owner thread only
    std::mutex mLock;
    std::condition_variable mDrained;
    int mOutstanding = 0;
};

void PoolRatio(benchmark::State& state)
{
    std::vector<std::unique_ptr<cTestConnection>> connections;
    for (int t = 0; t < THREADS; ++t)
        connections.push_back(std::make_unique<cTestConnection>());
    cPoolRun pool;
    if (!connections[0]->Connected() || !pool.Started())
    {
        state.SkipWithError("no database: run scripts/db start and eval \"$(scripts/db env)\"");
        return;
    }
    for (auto _ : state)
    {
        bool failed = false;
        std::vector<double> raw{RawSlice(connections)};
        std::vector<double> ratios;
        for (int slice = 0; slice < POOL_SLICES; ++slice)
        {
            const double through = pool.Slice(failed);
            raw.push_back(RawSlice(connections));
            ratios.push_back(through / ((raw[raw.size() - 2] + raw.back()) / 2));
            state.counters["pool" + std::to_string(slice)] = through;
            state.counters["ratio" + std::to_string(slice)] = ratios.back();
        }
        if (failed)
            state.SkipWithError("a request failed");
        for (std::size_t i = 0; i < raw.size(); ++i)
            state.counters["raw" + std::to_string(i)] = raw[i];
        std::vector<double> sorted = ratios;
        std::sort(sorted.begin(), sorted.end());
        state.counters["ratio"] = (sorted[POOL_SLICES / 2 - 1] + sorted[POOL_SLICES / 2]) / 2;
        state.counters["ratio_min"] = sorted.front();
        state.counters["ratio_max"] = sorted.back();
    }
}

BENCHMARK(PoolRatio)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
} // namespace
