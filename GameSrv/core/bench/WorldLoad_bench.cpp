// The game thread under client load: 1,000 connected members, each sending a keep-alive and one channel-list
// request a second (answered half a second later), against a game process running in this process on the sample
// content. Reports the frame's work time (median and 99th percentile over the frame loop) and the server's CPU
// (the process's CPU less the load driver's thread). Run by hand: build/.../gamecore_WorldLoad_bench
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "GameSrv/core/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/bench/InstantStart.h"
#include "common/Clock.h"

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

double Percentile(std::vector<std::uint32_t> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

double CpuSeconds(clockid_t clock)
{
    timespec spec{};
    clock_gettime(clock, &spec);
    return spec.tv_sec + spec.tv_nsec / 1e9;
}

void WorldLoad(benchmark::State& state)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(NYRA_SOURCE_DIR) / "data");
    LogSink quiet = SetLogSink([](std::string_view) { return true; });
    std::string error;
    const ScrambleTable table = *LoadScrambleTable(SCRAMBLE_FILE, error);

    for (auto _ : state)
    {
        std::mutex sampleLock;
        std::vector<std::uint32_t> frames;
        std::atomic<bool> measuring{false};
        auto game = std::make_unique<cGameProcess>(1, 1, "127.0.0.1");
        cGameProcess* running = game.get();
        game->SetStartRequests(std::make_unique<cInstantStart>(*game));
        game->SetMaxConnections(CLIENTS + 16);
        GameClock clock = SystemGameClock();
        clock.sleep = [&, realSleep = clock.sleep](std::uint32_t ms) {
            if (measuring)
            {
                std::lock_guard lock(sampleLock);
                frames.push_back(running->mLastElapsed);
            }
            realSleep(ms);
        };
        game->SetGameClock(clock);
        if (!game->Initialize("127.0.0.1", 0, 2, 16384))
        {
            state.SkipWithError("the game process did not start");
            break;
        }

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

        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const double driverBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        measuring = true;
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
        measuring = false;
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const double driver = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - driverBefore;
        const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        const double process = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
                               seconds(before.ru_stime);
        const double wall = std::chrono::duration<double>(RUN_TIME).count();

        std::uint32_t connected = 0, free = 0, total = 0;
        game->GetSocketContextCount(connected, free, total);
        for (auto& client : clients)
            client->socket.close();
        game.reset();

        std::lock_guard lock(sampleLock);
        state.counters["frames"] = static_cast<double>(frames.size());
        state.counters["frame_work_median_ms"] = Percentile(frames, 0.5);
        state.counters["frame_work_p99_ms"] = Percentile(frames, 0.99);
        state.counters["frame_work_max_ms"] = Percentile(frames, 1.0);
        state.counters["server_cpu_percent"] = 100.0 * (process - driver) / wall;
        state.counters["connected_at_end"] = connected;
        double load[3] = {};
        getloadavg(load, 3);
        state.counters["load_avg_1min"] = load[0];
    }
    SetLogSink(std::move(quiet));
    std::filesystem::current_path(previous);
}
BENCHMARK(WorldLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
