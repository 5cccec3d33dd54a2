// The game thread under walking players: N characters in the world on map 1 of one channel (1,000 and 3,000), each
// a real client connection that walks at random as the game client does (a move request every one to three
// seconds from the position it believes it has, toward a point up to 1,500 units away), against a game process
// running in this process on the sample content. The characters are placed in the world by the driver (they are
// not in the database and vanish with the process); while they walk, each in turn is saved as its periodic save does,
// one every 10 ms, through a game pool on the private database. Reports the frame's work time (median, 99th
// percentile and maximum over the frame loop), the server's CPU (the process's CPU less the driver's thread), the
// time a save's result waited for the game thread (median and 99th percentile), the bots served to the end and
// closed, and the move refusals the clients received. Needs the private database (scripts/db start; eval
// "$(scripts/db env)"). Run by hand: build/.../gamecore_WorldWalk_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <numeric>
#include <random>
#include <vector>

#include "GameSrv/core/bench/BenchKit.h"
#include "GameSrv/core/bench/WalkBots.h"

namespace
{
constexpr auto RUN_TIME = std::chrono::seconds(20);
constexpr std::uint32_t FIRST_MEMBER = 0x70000000;
// The open ground of map 1, away from its walls.
constexpr WalkArea AREA{3000.0f, 25000.0f, 1500.0f};

void WorldWalk(benchmark::State& state)
{
    const auto bots = static_cast<std::uint32_t>(state.range(0));
    const cBenchContent content;
    const ScrambleTable& table = content.Table();
    std::minstd_rand random(7);

    for (auto _ : state)
    {
        cBenchGame bench(bots, BenchDatabase::SAVES);
        if (!bench.StartError().empty())
        {
            state.SkipWithError(bench.StartError().c_str());
            break;
        }
        cGameProcess& game = bench.Game();
        cWalkBots walkers(table, AREA, 11);
        std::uniform_real_distribution<float> spot(AREA.low, AREA.high);
        walkers.Connect(game, bots, [&] { return Vector2D{spot(random), spot(random)}; });
        // Every connection is a character in the world where its client believes it stands; members log in in no
        // particular order of their indexes.
        const bool entered = walkers.WhenAccepted(game, [&] {
            std::vector<std::uint32_t> members(bots);
            std::iota(members.begin(), members.end(), FIRST_MEMBER);
            std::shuffle(members.begin(), members.end(), random);
            std::uint32_t index = 0;
            for (PerSocketContext* c = game.SocketContextPool().GetBusyHead(); c && index < bots; c = c->next)
            {
                const WalkClient* client = walkers.ClientOf(*c);
                if (client == nullptr)
                    continue;
                const std::uint32_t member = members[index++];
                if (bench.EnterPlayer(c, member, u"W", member, 1, client->leg.from) == nullptr)
                    return false;
            }
            return true;
        });
        if (!entered)
        {
            state.SkipWithError("the players did not enter the world");
            break;
        }

        walkers.MeasuredWalk(bench, state, RUN_TIME);
        state.counters["bots"] = bots;
    }
}
BENCHMARK(WorldWalk)->Arg(1000)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
