// Memory of idle connections: 3,000 clients connect to a game process in this process and each sends one
// keep-alive, then all close. Reports the resident memory at start, with every client connected and greeted (and
// its growth per connection), and once every record is released again. Run by hand:
// build/.../gamecore_benchmarks --benchmark_filter=IdleMemory
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "common/bench/ResidentMemory.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/bench/BenchKit.h"

namespace
{
constexpr std::uint32_t CLIENTS = 3000;
constexpr auto SETTLE = std::chrono::seconds(2);

std::uint32_t Busy(cGameProcess& game)
{
    std::uint32_t busy = 0, free = 0, total = 0;
    game.GetSocketContextCount(busy, free, total);
    return busy;
}

void IdleMemory(benchmark::State& state)
{
    const cBenchContent content;
    for (auto _ : state)
    {
        cBenchGame bench(CLIENTS);
        if (!bench.StartError().empty())
        {
            state.SkipWithError(bench.StartError().c_str());
            break;
        }
        cGameProcess& game = bench.Game();
        std::this_thread::sleep_for(SETTLE);
        const double start = ResidentMb();

        asio::io_context io;
        std::vector<asio::ip::tcp::socket> clients;
        clients.reserve(CLIENTS);
        const asio::ip::tcp::endpoint server(asio::ip::make_address("127.0.0.1"), game.GetListenPort());
        char keepAlive[8];
        WritePacketHeader(keepAlive, 0, TOS_CLIENT_KEEPALIVE, 8, 1);
        char welcome[64];
        for (std::uint32_t i = 0; i < CLIENTS; ++i)
        {
            clients.emplace_back(io);
            clients.back().connect(server);
            asio::write(clients.back(), asio::buffer(keepAlive));
            clients.back().read_some(asio::buffer(welcome)); // greeted: its first flush is done
        }
        while (Busy(game) < CLIENTS)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(SETTLE); // the flushes that find nothing to send give the send blocks back
        const double connected = ResidentMb();

        for (auto& client : clients)
            client.close();
        while (Busy(game) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(SETTLE);
        const double after = ResidentMb();

        state.counters["rss_start_mb"] = start;
        state.counters["rss_connected_mb"] = connected;
        state.counters["kb_per_connection"] = (connected - start) * 1024.0 / CLIENTS;
        state.counters["rss_after_close_mb"] = after;
    }
}
BENCHMARK(IdleMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace
