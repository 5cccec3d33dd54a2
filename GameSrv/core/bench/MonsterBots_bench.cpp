// The game thread with 5,000 monsters on one channel and 100 players walking among them: a game process runs in this
// process on the sample content, 100 client connections are players in the world at random walkable points of map 1
// that walk at random as the game client does (their clients read what they are sent, sight lists, monster walks
// and chases, and count move refusals), and 5,000 monsters stand at random walkable points of the same map, one in
// five aggressive. Reports the frame's work time (median and 99th percentile over the frame loop), the server's CPU
// (the process's CPU less the driver's thread) and the machine's load. Run by hand: build/.../gamecore_MonsterBots_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "GameSrv/core/bench/BenchKit.h"
#include "GameSrv/core/bench/WalkBots.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/monster/Monster.h"

namespace
{
constexpr std::uint32_t PLAYERS = 100;
constexpr std::uint32_t MONSTERS = 5000;
constexpr std::uint16_t MAP = 1;
// Ids above the AI manager's own, so its spawning never meets them.
constexpr std::uint32_t FIRST_MONSTER_ID = 0x00100000;
constexpr std::uint32_t WANDERER = 1001;  // the meadow rabbit
constexpr std::uint32_t AGGRESSIVE = 1005; // the goblin scout
constexpr std::uint32_t FIRST_MEMBER = 0x6A000000;
constexpr auto RUN_TIME = std::chrono::seconds(20);
// The map's content quarter, where monsters and players are put and the players walk.
constexpr WalkArea AREA{1000.0f, 25000.0f, 1500.0f, MAP};

// A random walkable point of the content quarter.
bool WalkablePoint(std::mt19937& random, ObjectKey key, Vector2D& at)
{
    std::uniform_real_distribution<float> where(AREA.low, AREA.high);
    for (int tries = 0; tries < 1000; ++tries)
    {
        at = {where(random), where(random)};
        if (AIMANAGER->IsPossible(MAP, at.x, at.y, key))
            return true;
    }
    return false;
}

// The connection `c` becomes a member whose character stands in the world at a random walkable point, where its
// client believes it stands. Under the game lock.
bool EnterPlayer(cGameProcess& game, PerSocketContext* c, WalkClient& client, std::uint32_t member,
                 std::mt19937& random)
{
    Vector2D at{};
    if (!WalkablePoint(random, {eOBJECTTYPE_PLAYER, member}, at))
        return false;
    cPlayer* player = EnterBotPlayer(game, c, member, u"Bot", member - FIRST_MEMBER, MAP, at);
    if (player == nullptr)
        return false;
    client.leg.Place(at);
    client.leg.speed = player->GetMoveSpeed();
    return true;
}

// Monsters made at run time at random walkable points, one in five aggressive. Under the game lock.
std::uint32_t SpawnMonsters(std::mt19937& random)
{
    std::uint32_t spawned = 0;
    for (std::uint32_t i = 0; i < MONSTERS; ++i)
    {
        const std::uint32_t kind = i % 5 == 0 ? AGGRESSIVE : WANDERER;
        cMonster* monster = OBJECTMANAGER->AddMonster(FIRST_MONSTER_ID + i, kind, 0, MAP, 0);
        Vector2D at{};
        if (monster == nullptr || !WalkablePoint(random, monster->GetObjectKey(), at) ||
            !AIMANAGER->SetPathFinder(monster, MAP, 0))
            continue;
        monster->InitSummoned(nullptr, MAP, at.x, at.y, 0, 0, 0, 0, 0);
        spawned += OBJECTMANAGER->GetMonster(FIRST_MONSTER_ID + i) != nullptr ? 1 : 0;
    }
    return spawned;
}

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
            monsters = SpawnMonsters(random);
            return true;
        });
        std::uint32_t member = FIRST_MEMBER;
        const bool entered = walkers.EnterAsLogins(game, 8, [&](PerSocketContext* c, WalkClient& client) {
            return EnterPlayer(game, c, client, member++, random);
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

BENCHMARK_MAIN();
