// The game thread under walking players: N characters in the world on map 1 of one channel (1,000 and 3,000 spread
// over the open ground; a crowd of 500 in one sight window), each a real client connection that walks at random as
// the game client does (a move request every one to three seconds from the position it believes it has, toward a
// point up to a step away), against a game process running in this process on the sample content. The characters
// are placed in the world by the driver a few a frame, as logins arrive (they are not in the database and vanish
// with the process); with three processors or more, the server's threads run on two and the driver on the rest.
// While they walk, each in turn is saved as its periodic save does, one every 10 ms, through a game pool on the
// private database. Reports the frame's work time (median, 99th percentile and maximum over the frame loop), the
// server's CPU (the process's CPU less the driver's thread), the time a save's result waited for the game thread
// (median and 99th percentile), the bots served to the end and closed (a run in which a bot was closed or stopped
// receiving is reported as failed, with the server's first warnings), and the move refusals the clients received. Needs the private database (scripts/db start; eval
// "$(scripts/db env)"). Run by hand: build/.../gamecore_benchmarks --benchmark_filter='World(Walk|Crowd)'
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
// One grid cell of that ground: every bot of the crowd sees every other one.
constexpr WalkArea SIGHT_WINDOW{12900.0f, 14300.0f, 400.0f};
constexpr auto CROWD_RUN_TIME = std::chrono::seconds(10);

// `bots` walkers enter `area`, `perFrame` of them a game frame, and walk for `time`.
void Walk(benchmark::State& state, const WalkArea& area, std::uint32_t perFrame, std::chrono::seconds time)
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
        cWalkBots walkers(table, area, 11);
        std::uniform_real_distribution<float> spot(area.low, area.high);
        walkers.Connect(game, bots, [&] { return Vector2D{spot(random), spot(random)}; });
        // Every connection becomes a character in the world where its client believes it stands; members log in in
        // no particular order of their indexes.
        std::vector<std::uint32_t> members(bots);
        std::iota(members.begin(), members.end(), FIRST_MEMBER);
        std::shuffle(members.begin(), members.end(), random);
        std::uint32_t index = 0;
        const auto entering = std::chrono::steady_clock::now();
        const bool entered = walkers.EnterAsLogins(game, perFrame, [&](PerSocketContext* c, WalkClient& client) {
            const std::uint32_t member = members[index++];
            cPlayer* player = bench.EnterPlayer(c, member, u"W", member, 1, client.leg.from);
            // The game client walks at the speed the server gives its character.
            if (player != nullptr)
                client.leg.speed = player->GetMoveSpeed();
            return player != nullptr;
        });
        if (!entered)
        {
            state.SkipWithError("the players did not enter the world");
            break;
        }
        state.counters["enter_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - entering).count();
        walkers.MeasuredWalk(bench, content, state, time);
        state.counters["bots"] = bots;
    }
}

// Players spread over the open ground, eight logging in a frame.
void WorldWalk(benchmark::State& state)
{
    Walk(state, AREA, 8, RUN_TIME);
}
BENCHMARK(WorldWalk)->Arg(1000)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A crowd: every player in one sight window, one logging in a frame (500 within 10 s), each told of all the others.
void WorldCrowd(benchmark::State& state)
{
    Walk(state, SIGHT_WINDOW, 1, CROWD_RUN_TIME);
}
BENCHMARK(WorldCrowd)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace
