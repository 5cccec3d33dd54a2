// The game thread with 5,000 monsters on one channel and 100 players walking among them: a game process runs in this
// process on the sample content, 100 client connections are players in the world at random walkable points of map 1
// that walk at random as the game client does (their clients read what they are sent, sight lists, monster walks
// and chases, and count move refusals), and 5,000 monsters stand at random walkable points of the same map, one in
// five aggressive. Reports the frame's work time (median and 99th percentile over the frame loop), the server's CPU
// (the process's CPU less the driver's thread) and the machine's load.
// Run by hand: build/.../gamecore_benchmarks --benchmark_filter=MonsterBots
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "GameSrv/core/bench/BenchKit.h"
#include "GameSrv/core/bench/WalkBots.h"

namespace
{
constexpr std::uint32_t PLAYERS = 100;
constexpr std::uint16_t MAP = 1;
constexpr std::uint32_t FIRST_MEMBER = 0x6A000000;
constexpr auto RUN_TIME = std::chrono::seconds(20);
// The map's content quarter, where monsters and players are put and the players walk.
constexpr WalkArea AREA{1000.0f, 25000.0f, 1500.0f, MAP};

void MonsterBots(benchmark::State& state)
{
    const cBenchContent content;
    const ScrambleTable& table = content.Table();

    for (auto _ : state)
    {
        cBenchGame bench(PLAYERS);
        if (!bench.StartError().empty())
        {
            state.SkipWithError(bench.StartError().c_str());
            break;
        }
        cGameProcess& game = bench.Game();
        cWalkBots walkers(table, AREA, 11);
        // Where the clients stand is known once the server has put them.
        walkers.Connect(game, PLAYERS, [] { return Vector2D{}; });
        std::mt19937 random(7);
        std::uint32_t monsters = 0;
        walkers.WhenAccepted(game, [&] {
            monsters = SpawnMonsters(random, AREA);
            return true;
        });
        std::uint32_t member = FIRST_MEMBER;
        const bool entered = walkers.EnterAsLogins(game, 8, [&](PerSocketContext* c, WalkClient& client) {
            const std::uint32_t number = member - FIRST_MEMBER;
            return EnterAtWalkablePoint(game, c, client, member++, u"Bot", number, AREA, random) != nullptr;
        });
        if (!entered)
        {
            state.SkipWithError("the players did not enter the world");
            break;
        }

        walkers.MeasuredWalk(bench, content, state, RUN_TIME);
        state.counters["monsters"] = monsters;
        state.counters["players"] = PLAYERS;
    }
}
BENCHMARK(MonsterBots)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace
