// The game thread under walking players: N characters in the world on map 1 of one channel (1,000 and 3,000), each
// a real client connection that walks at random as the game client does (a move request every one to three
// seconds from the position it believes it has, toward a point up to 1,500 units away), against a game process
// running in this process on the sample content. The characters are placed in the world by the driver (no
// database: they vanish with the process). Reports the frame's work time (median and 99th percentile over the
// frame loop), the server's CPU (the process's CPU less the driver's thread) and the move refusals the clients
// received. Run by hand: build/.../gamecore_WorldWalk_bench
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <numeric>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GameSrv/core/GameLog.h"
#include "GameSrv/core/bench/BenchKit.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerMoveWire.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "tools/worldclient/WalkKit.h"

namespace
{
constexpr auto RUN_TIME = std::chrono::seconds(20);
constexpr std::uint32_t FIRST_MEMBER = 0x70000000;
// The open ground of map 1, away from its walls.
constexpr float AREA_LOW = 3000.0f;
constexpr float AREA_HIGH = 25000.0f;
constexpr float STEP = 1500.0f;

// One walking client: numbered frames, its walk as it believes it, replies scanned for refusals.
struct WalkClient
{
    explicit WalkClient(asio::io_context& io) : socket(io) {}
    asio::ip::tcp::socket socket;
    std::uint32_t seq = 0;
    WalkLeg leg;
    std::chrono::steady_clock::time_point nextMove;
    std::vector<char> in = std::vector<char>(65536);
    std::size_t held = 0;
    std::vector<char> out;
};

std::atomic<std::uint64_t> gRefusals{0};

// Frames are read whole from the stream; a move refusal (NM_PLAYER 11) is counted.
void ReadForever(WalkClient& client, const ScrambleTable& table)
{
    client.socket.async_read_some(
        asio::buffer(client.in.data() + client.held, client.in.size() - client.held),
        [&client, &table](const asio::error_code& error, std::size_t bytes) {
            if (error)
                return;
            client.held += bytes;
            std::size_t at = 0;
            while (client.held - at >= sizeof(PacketHeader))
            {
                PacketHeader header;
                std::memcpy(&header, client.in.data() + at, sizeof(header));
                if (header.tlen < sizeof(PacketHeader) || client.held - at < header.tlen)
                    break;
                if (header.tos == TOS_SERVER_MESSAGE && header.tlen >= sizeof(PacketHeader) + 2)
                {
                    std::string whole(client.in.data() + at, header.tlen);
                    ScramblePayload(table, header.Ver(), header.tlen, whole.data());
                    if (static_cast<std::uint8_t>(whole[8]) == NM_PLAYER &&
                        static_cast<std::uint8_t>(whole[9]) == NM_PLAYER_MOVE_REFUSED)
                        ++gRefusals;
                }
                at += header.tlen;
            }
            std::memmove(client.in.data(), client.in.data() + at, client.held - at);
            client.held -= at;
            ReadForever(client, table);
        });
}

void SendMove(WalkClient& client, const ScrambleTable& table, std::minstd_rand& random)
{
    const auto now = std::chrono::steady_clock::now();
    const Vector2D here = client.leg.At(now);
    std::uniform_real_distribution<float> offset(-STEP, STEP);
    const Vector2D target{std::clamp(here.x + offset(random), AREA_LOW, AREA_HIGH),
                          std::clamp(here.y + offset(random), AREA_LOW, AREA_HIGH)};
    const std::uint32_t walked = client.leg.Start(target, now);
    const MsgPlayerMoveReq move{{NM_PLAYER, NM_PLAYER_MOVE_REQ}, here.x, here.y, target.x, target.y, walked};
    const std::uint16_t length = sizeof(PacketHeader) + sizeof(move);
    client.out.assign(length, 0);
    WritePacketHeader(client.out.data(), 0, TOS_CLIENT_SCRAMBLED, length, ++client.seq);
    std::memcpy(client.out.data() + sizeof(PacketHeader), &move, sizeof(move));
    ScramblePayload(table, 0, length, client.out.data());
    asio::async_write(client.socket, asio::buffer(client.out), [](const asio::error_code&, std::size_t) {});
    client.nextMove = now + std::chrono::milliseconds(1000 + random() % 2000);
}

void WorldWalk(benchmark::State& state)
{
    const auto bots = static_cast<std::uint32_t>(state.range(0));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(NYRA_SOURCE_DIR) / "data");
    LogSink quiet = SetLogSink([](std::string_view) { return true; });
    std::string error;
    const ScrambleTable table = *LoadScrambleTable(SCRAMBLE_FILE, error);
    std::minstd_rand random(7);

    for (auto _ : state)
    {
        cBenchGame bench(bots);
        if (!bench.Started())
        {
            state.SkipWithError("the game process did not start");
            break;
        }
        cGameProcess* game = &bench.Game();
        gRefusals = 0;

        asio::io_context io;
        std::vector<std::unique_ptr<WalkClient>> clients;
        std::map<std::uint16_t, WalkClient*> byPort;
        const asio::ip::tcp::endpoint server(asio::ip::make_address("127.0.0.1"), game->GetListenPort());
        std::uniform_real_distribution<float> spot(AREA_LOW, AREA_HIGH);
        for (std::uint32_t i = 0; i < bots; ++i)
        {
            clients.push_back(std::make_unique<WalkClient>(io));
            WalkClient& client = *clients.back();
            client.socket.connect(server);
            client.leg.Place({spot(random), spot(random)});
            byPort[client.socket.local_endpoint().port()] = &client;
            ReadForever(client, table);
        }
        // Every connection is a character in the world where its client believes it stands.
        for (bool placed = false; !placed;)
        {
            io.poll();
            cCSLock lock(game->Lock());
            std::uint32_t busy = 0, free = 0, total = 0;
            game->GetSocketContextCount(busy, free, total);
            if (busy < bots || OBJECTMANAGER == nullptr || GRIDMANAGER == nullptr)
                continue;
            // Members log in in no particular order of their indexes.
            std::vector<std::uint32_t> members(bots);
            std::iota(members.begin(), members.end(), FIRST_MEMBER);
            std::shuffle(members.begin(), members.end(), random);
            std::uint32_t index = 0;
            for (PerSocketContext* c = game->SocketContextPool().GetBusyHead(); c && index < bots; c = c->next)
            {
                const auto found = byPort.find(ntohs(c->addr.sin_port));
                if (found == byPort.end())
                    continue;
                const std::uint32_t member = members[index++];
                game->SocketContextPool().RegisterKey(c, member);
                clientInfo& info = GetClientInfo(c);
                info.complete.member = info.complete.character = info.complete.gameIn = 1;
                info.memberIdx = member;
                info.characterIdx = member;
                const std::string digits = std::to_string(member);
                const std::u16string name = u"W" + std::u16string(digits.begin(), digits.end());
                cPlayer* player = OBJECTMANAGER->AddPlayer(member, member, name.c_str(), 0, 0, "127.0.0.1");
                const Vector2D at = found->second->leg.from;
                player->SetLoginPosition(1, at.x, at.y);
                GRIDMANAGER->AddPlayer(player);
            }
            placed = true;
        }
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < clients.size(); ++i)
            clients[i]->nextMove = start + std::chrono::milliseconds(i * 2000 / clients.size());

        bench.Measure();
        const auto end = start + RUN_TIME;
        while (std::chrono::steady_clock::now() < end)
        {
            const auto now = std::chrono::steady_clock::now();
            for (auto& client : clients)
                if (client->nextMove <= now)
                    SendMove(*client, table, random);
            io.run_for(std::chrono::milliseconds(2));
        }
        bench.Report(state, std::chrono::duration<double>(RUN_TIME).count());
        for (auto& client : clients)
            client->socket.close();
        state.counters["bots"] = bots;
        state.counters["move_refusals"] = static_cast<double>(gRefusals.load());
    }
    SetLogSink(std::move(quiet));
    std::filesystem::current_path(previous);
}
BENCHMARK(WorldWalk)->Arg(1000)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
