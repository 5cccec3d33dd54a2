// One small procedure (update a row by key, return it, one output): (a) a raw ODBC loop on 8 threads, each with
// one held connection, (b) through cSQLGame with 8 workers (8 connections): one requesting thread, as the game
// thread, keeps WINDOW requests queued and re-posts one for each result that comes back through the owner's
// io_context. Calls per second are the items per second; the figure is b / a.
// Run with the private instance up: eval "$(scripts/db env)"; build/.../gamedb_SQLGame_bench
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <array>
#include <asio.hpp>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "GameSrv/db/SQLGame.h"
#include "GameSrv/db/SQLGameStmt.h"
#include "common/db/SQLBinding.h"
#include "common/tests/TestConnection.h"

namespace
{
constexpr int THREADS = 8;
constexpr int WINDOW = 256;
constexpr std::uint32_t BENCH_CODE = 0x2007;
constexpr char kCall[] = "{call GP_TEST_COUNTER_HIT(?, ?)}";

void RawOdbc(benchmark::State& state)
{
    cTestConnection db;
    if (!db.Connected())
    {
        state.SkipWithError("no database: run scripts/db start and eval \"$(scripts/db env)\"");
        return;
    }
    const SQLHSTMT statement = db.Statement().GetHandle();
    SQLINTEGER id = 1000 + state.thread_index();
    SQLBIGINT hits = 0;
    SQLLEN idIndicator = 0;
    SQLLEN hitsIndicator = 0;
    SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &idIndicator);
    SQLBindParameter(statement, 2, SQL_PARAM_OUTPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &hits, 0, &hitsIndicator);
    for (auto _ : state)
    {
        if (!SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kCall)), SQL_NTS)))
        {
            state.SkipWithError("call failed");
            break;
        }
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
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations());
}

// +0 i32 in key; +4 i64 out hits; +12 u32 row count; +16 rows {i32 key, i64 hits}
const cSQLCatalogue& BenchRequests()
{
    using namespace sqlrec;
    static constexpr SQLField kParams[] = {In(0, i32), Out(4, i64)};
    static constexpr SQLField kColumns[] = {Col(0, i32), Col(4, i64)};
    static const cSQLCatalogue catalogue{{BENCH_CODE, "GP_TEST_COUNTER_HIT", kParams, 0, Rows(12, u32, 16, 12, kColumns)}};
    return catalogue;
}

// The pool and the owner's completion port that its results go to, shared by the benchmark's threads.
struct PoolBench
{
    PoolBench()
    {
        const TestDbLogin login = ReadTestDbLogin();
        mPool.SetLogSink([](const char*) {});
        mPool.SetCompletionTarget([this](std::uintptr_t, PerIoContext* context, std::uint32_t) {
            asio::post(mOwner, [this, context] {
                {
                    std::lock_guard lock(mReadyLock);
                    mReady.push_back(context);
                }
                mDone.release();
            });
            return true;
        });
        // 8 workers on an 8-processor machine (the figure's setting); another machine rounds up.
        mStarted = mPool.Startup("NYRA_GAMEDB", login.user.c_str(), login.password.c_str(),
                                 (THREADS + std::thread::hardware_concurrency() - 1) / std::thread::hardware_concurrency(),
                                 32'768);
        for (auto& thread : mOwnerThreads)
            thread = std::thread([this] { mOwner.run(); });
    }
    ~PoolBench()
    {
        mPool.Shutdown();
        mWork.reset();
        for (auto& thread : mOwnerThreads)
            thread.join();
    }

    asio::io_context mOwner;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> mWork{asio::make_work_guard(mOwner)};
    std::array<std::thread, 2> mOwnerThreads;
    std::counting_semaphore<WINDOW> mDone{0};
    std::mutex mReadyLock;
    std::vector<PerIoContext*> mReady;
    cSQLGame mPool{BenchRequests()};
    bool mStarted = false;

    // The next finished request.
    PerIoContext* Take()
    {
        mDone.acquire();
        std::lock_guard lock(mReadyLock);
        PerIoContext* context = mReady.back();
        mReady.pop_back();
        return context;
    }
};

void ThroughPool(benchmark::State& state)
{
    PoolBench bench;
    if (!bench.mStarted)
    {
        state.SkipWithError("no database: run scripts/db start and eval \"$(scripts/db env)\"");
        return;
    }
    // Each queued request has a row of its own, so that no two calls wait on one row lock, as in the raw loop.
    auto post = [&](std::int32_t key) {
        PerIoContext* context = bench.mPool.GetIoContext();
        std::memcpy(context->buffer, &key, sizeof(key));
        context->iParam = BENCH_CODE;
        context->offset = 16;
        bench.mPool.PostCompletion(0, context, 16);
    };
    for (int i = 0; i < WINDOW; ++i)
        post(2000 + i);
    bool failed = false;
    for (auto _ : state)
    {
        PerIoContext* context = bench.Take();
        failed |= context->requestResult != 0;
        std::int32_t key = 0;
        std::memcpy(&key, context->buffer, sizeof(key));
        bench.mPool.Release(context);
        post(key);
    }
    for (int i = 0; i < WINDOW; ++i)
        bench.mPool.Release(bench.Take());
    if (failed)
        state.SkipWithError("a request failed");
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(RawOdbc)->Threads(THREADS)->MinTime(10.0)->UseRealTime();
BENCHMARK(ThroughPool)->MinTime(10.0)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
