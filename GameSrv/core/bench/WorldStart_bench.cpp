// The world server's start with the sample content's item tables: from the game process's start to the channel
// check's "is started" line, with both pools on the private instance.
// Run with the private instance up: eval "$(scripts/db env)";
// build/.../gamecore_benchmarks --benchmark_filter=WorldStart
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include "GameSrv/services/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameSQLRequests.h"
#include "GameSrv/db/SQLAccount.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"
#include "common/tests/TestPaths.h"

namespace
{
// Times only the span from just before Initialize to the log line that ends the start; opening the
// pools, building the process and shutting it down stay outside the measurement.
void WorldStart(benchmark::State& state)
{
    std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    // The sink captures this function's locals by reference and can be called from the server's
    // own threads, hence the lock and the reset to an empty sink before returning.
    SetLogSink([&](std::string_view line) {
        if (line.find("is started.") != std::string_view::npos)
        {
            std::lock_guard guard(lock);
            started = true;
            changed.notify_all();
        }
        return true;
    });
    const TestDbLogin login = ReadTestDbLogin();
    for (auto _ : state)
    {
        cSQLAccount member;
        cSQLGame game;
        member.SetLogSink([](const char*) {});
        game.SetLogSink([](const char*) {});
        if (!member.Startup("NYRA_MEMBERDB", login.user.c_str(), login.password.c_str(), 2, 32'768) ||
            !game.Startup("NYRA_GAMEDB", login.user.c_str(), login.password.c_str(), 4, 32'768))
        {
            state.SkipWithError("no database: run scripts/db start and eval \"$(scripts/db env)\"");
            break;
        }
        cGameProcess world(1, 1, "127.0.0.1");
        ConnectSQLPools(&world, &member, &game);
        // Cleared for each pass before Initialize, or the previous pass's line would end the wait
        // at once.
        started = false;
        const auto begin = std::chrono::steady_clock::now();
        world.Initialize("127.0.0.1", 0, 2, 16'384);
        {
            std::unique_lock guard(lock);
            // The predicate also covers a start that finished before the wait began, whose
            // notification would otherwise be missed; the 60 seconds keep a stuck start from
            // hanging the run.
            if (!changed.wait_for(guard, std::chrono::seconds(60), [&] { return started; }))
                state.SkipWithError("the start did not complete");
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        world.Shutdown(10'000);
        // The pools die with this pass, so they are detached from the process first.
        ConnectSQLPools(nullptr, &member, &game);
    }
    SetLogSink({});
}

BENCHMARK(WorldStart)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
