// The game thread under client load: 1,000 connected members, each sending a keep-alive and one channel-list
// request a second (answered half a second later), against a game process running in this process on the sample
// content. Reports the frame's work time (median and 99th percentile over the frame loop) and the server's CPU
// (the process's CPU less the load driver's thread).
// Run by hand: build/.../gamecore_benchmarks --benchmark_filter=WorldLoad
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/bench/BenchKit.h"

namespace
{
constexpr int CLIENTS = 1000;
constexpr auto RUN_TIME = std::chrono::seconds(20);

// One client of the driver: numbered frames, a scrambled request, replies read and dropped.
struct LoadClient
{
    explicit LoadClient(asio::io_context& io) : socket(io) {}
    asio::ip::tcp::socket socket;
    std::uint32_t seq = 0;
    char sink[4096];
    std::vector<char> out;
};

void ReadForever(LoadClient& client)
{
    client.socket.async_read_some(asio::buffer(client.sink), [&client](const asio::error_code& error, std::size_t) {
        if (!error)
            ReadForever(client);
    });
}

// A keep-alive and the channel-list request, the request scrambled with key row 0.
void SendRound(LoadClient& client, const ScrambleTable& table)
{
    client.out.assign(18, 0);
    WritePacketHeader(client.out.data(), 0, TOS_CLIENT_KEEPALIVE, 8, ++client.seq);
    WritePacketHeader(client.out.data() + 8, 0, TOS_CLIENT_SCRAMBLED, 10, ++client.seq);
    client.out[16] = static_cast<char>(NM_USER);
    client.out[17] = static_cast<char>(NM_USER_CHANNEL_LIST_REQ);
    ScramblePayload(table, 0, 10, client.out.data() + 8);
    asio::async_write(client.socket, asio::buffer(client.out), [](const asio::error_code&, std::size_t) {});
}

void WorldLoad(benchmark::State& state)
{
    const cBenchContent content;
    const ScrambleTable& table = content.Table();

    for (auto _ : state)
    {
        cBenchGame bench(CLIENTS);
        if (!bench.StartError().empty())
        {
            state.SkipWithError(bench.StartError().c_str());
            break;
        }
        cGameProcess* game = &bench.Game();

        asio::io_context io;
        std::vector<std::unique_ptr<LoadClient>> clients;
        const asio::ip::tcp::endpoint server(asio::ip::make_address("127.0.0.1"), game->GetListenPort());
        for (int i = 0; i < CLIENTS; ++i)
        {
            clients.push_back(std::make_unique<LoadClient>(io));
            clients.back()->socket.connect(server);
            ReadForever(*clients.back());
        }
        // Every connection is a member: its requests go through the whole dispatch.
        while (true)
        {
            io.poll();
            cCSLock lock(game->Lock());
            std::uint32_t busy = 0, free = 0, total = 0;
            game->GetSocketContextCount(busy, free, total);
            if (busy < CLIENTS)
                continue;
            for (PerSocketContext* c = game->SocketContextPool().GetBusyHead(); c; c = c->next)
                GetClientInfo(c).complete.member = 1;
            break;
        }

        bench.Measure();
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + RUN_TIME;
        // Each client sends once a second, the clients spread evenly over the second.
        std::size_t next = 0;
        auto due = start;
        const auto spacing = std::chrono::microseconds(1'000'000 / CLIENTS);
        while (std::chrono::steady_clock::now() < end)
        {
            while (due <= std::chrono::steady_clock::now())
            {
                SendRound(*clients[next], table);
                next = (next + 1) % clients.size();
                due += spacing;
            }
            io.run_for(std::chrono::milliseconds(1));
        }
        bench.Report(state, std::chrono::duration<double>(RUN_TIME).count());
        for (auto& client : clients)
            client->socket.close();
    }
}
BENCHMARK(WorldLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace
