// The game thread with 5,000 monsters on one channel and 100 players among them: a game process runs in this process
// on the sample content, 100 client connections are players in the world at random points of map 1 (their clients
// read and drop what they are sent: sight lists, monster walks and chases), and 5,000 monsters stand at random
// walkable points of the same map, one in five aggressive. The players stand where they entered. Reports the game
// thread's frame work time (median and 99th percentile, from the end of one frame's sleep to the start of the next)
// and the machine's load. Run by hand: build/.../gamecore_MonsterBots_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "GameSrv/core/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/bench/BenchKit.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/monster/Monster.h"
#include "common/Clock.h"

namespace
{
constexpr int PLAYERS = 100;
constexpr std::uint32_t MONSTERS = 5000;
constexpr std::uint16_t MAP = 1;
// Ids above the AI manager's own, so its spawning never meets them.
constexpr std::uint32_t FIRST_MONSTER_ID = 0x00100000;
constexpr std::uint32_t WANDERER = 1001;  // the meadow rabbit
constexpr std::uint32_t AGGRESSIVE = 1005; // the goblin scout
constexpr std::uint32_t FIRST_MEMBER = 0x6A000000;
constexpr auto RUN_TIME = std::chrono::seconds(20);

// A client that reads and drops everything.
struct BotClient
{
    explicit BotClient(asio::io_context& io) : socket(io) {}
    asio::ip::tcp::socket socket;
    char sink[16384];
};

void ReadForever(BotClient& client)
{
    client.socket.async_read_some(asio::buffer(client.sink), [&client](const asio::error_code& error, std::size_t) {
        if (!error)
            ReadForever(client);
    });
}

// A random walkable point of the map's content quarter.
template <class Random>
bool WalkablePoint(Random& random, ObjectKey key, float& x, float& y)
{
    std::uniform_real_distribution<float> where(1000.0f, 25000.0f);
    for (int tries = 0; tries < 1000; ++tries)
    {
        x = where(random);
        y = where(random);
        if (AIMANAGER->IsPossible(MAP, x, y, key))
            return true;
    }
    return false;
}

// Every connection becomes a member whose character stands in the world on map 1. Under the game lock.
bool EnterPlayers(cGameProcess& game, std::mt19937& random)
{
    std::uint32_t member = FIRST_MEMBER;
    for (PerSocketContext* c = game.SocketContextPool().GetBusyHead(); c; c = c->next, ++member)
    {
        if (!game.SocketContextPool().RegisterKey(c, member))
            return false;
        clientInfo& client = GetClientInfo(c);
        client.complete.member = client.complete.character = client.complete.gameIn = 1;
        client.memberIdx = member;
        client.characterIdx = member;
        const std::string digits = std::to_string(member - FIRST_MEMBER);
        const std::u16string name = u"Bot" + std::u16string(digits.begin(), digits.end());
        cPlayer* player = OBJECTMANAGER->AddPlayer(member, member, name.c_str(), 0, 0, "127.0.0.1");
        float x = 0.0f, y = 0.0f;
        if (player == nullptr || !WalkablePoint(random, player->GetObjectKey(), x, y))
            return false;
        player->SetLoginPosition(MAP, x, y);
        player->InitGameIn();
        if (!GRIDMANAGER->AddPlayer(player))
            return false;
    }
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
        float x = 0.0f, y = 0.0f;
        if (monster == nullptr || !WalkablePoint(random, monster->GetObjectKey(), x, y) ||
            !AIMANAGER->SetPathFinder(monster, MAP, 0))
            continue;
        monster->InitSummoned(nullptr, MAP, x, y, 0, 0, 0, 0, 0);
        spawned += OBJECTMANAGER->GetMonster(FIRST_MONSTER_ID + i) != nullptr ? 1 : 0;
    }
    return spawned;
}

void MonsterBots(benchmark::State& state)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(NYRA_SOURCE_DIR) / "data");
    LogSink quiet = SetLogSink([](std::string_view) { return true; });

    for (auto _ : state)
    {
        std::mutex sampleLock;
        std::vector<double> frames;
        std::atomic<bool> measuring{false};
        auto game = std::make_unique<cGameProcess>(1, 1, "127.0.0.1");
        game->SetStartRequests(std::make_unique<cInstantStart>(*game));
        game->SetMaxConnections(PLAYERS + 16);
        GameClock clock = SystemGameClock();
        // The frame's work is the time from waking up to the next sleep, both on the game thread.
        auto woke = std::chrono::steady_clock::now();
        clock.sleep = [&, realSleep = clock.sleep](std::uint32_t ms) {
            if (measuring)
            {
                const double work =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - woke).count();
                std::lock_guard lock(sampleLock);
                frames.push_back(work);
            }
            realSleep(ms);
            woke = std::chrono::steady_clock::now();
        };
        game->SetGameClock(clock);
        if (!game->Initialize("127.0.0.1", 0, 2, 16384))
        {
            state.SkipWithError("the game process did not start");
            break;
        }

        asio::io_context io;
        std::vector<std::unique_ptr<BotClient>> clients;
        const asio::ip::tcp::endpoint server(asio::ip::make_address("127.0.0.1"), game->GetListenPort());
        for (int i = 0; i < PLAYERS; ++i)
        {
            clients.push_back(std::make_unique<BotClient>(io));
            clients.back()->socket.connect(server);
            ReadForever(*clients.back());
        }
        std::mt19937 random(7);
        std::uint32_t monsters = 0;
        bool entered = false;
        while (true)
        {
            io.poll();
            cCSLock lock(game->Lock());
            std::uint32_t busy = 0, free = 0, total = 0;
            game->GetSocketContextCount(busy, free, total);
            if (busy < PLAYERS)
                continue;
            monsters = SpawnMonsters(random);
            entered = EnterPlayers(*game, random);
            break;
        }
        if (!entered)
        {
            state.SkipWithError("the players did not enter the world");
            break;
        }

        measuring = true;
        const auto end = std::chrono::steady_clock::now() + RUN_TIME;
        while (std::chrono::steady_clock::now() < end)
            io.run_for(std::chrono::milliseconds(10));
        measuring = false;

        std::uint32_t connected = 0, free = 0, total = 0;
        game->GetSocketContextCount(connected, free, total);
        for (auto& client : clients)
            client->socket.close();
        game.reset();

        std::lock_guard lock(sampleLock);
        state.counters["monsters"] = monsters;
        state.counters["players"] = PLAYERS;
        state.counters["frames"] = static_cast<double>(frames.size());
        state.counters["frame_work_median_ms"] = Percentile(frames, 0.5);
        state.counters["frame_work_p99_ms"] = Percentile(frames, 0.99);
        state.counters["frame_work_max_ms"] = Percentile(frames, 1.0);
        state.counters["connected_at_end"] = connected;
        double load[3] = {};
        getloadavg(load, 3);
        state.counters["load_avg_1min"] = load[0];
    }
    SetLogSink(std::move(quiet));
    std::filesystem::current_path(previous);
}
BENCHMARK(MonsterBots)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
