// Frames per second through one framed echo server with 1, 100 and 1,000 loopback clients sending 64-byte
// frames, and the round-trip time of each frame (median and 99th percentile). The server answers through its
// send queue, which the backend pass flushes every 10 ms, as the programs' servers do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "common/bench/ResidentMemory.h"
#include "common/net/IocpServer.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr std::uint8_t kTosData = 10;
constexpr std::size_t kFrameSize = 64;

class cEchoFrameServer : public cIocpServer
{
public:
    // Stops the server while the RecvComplete override still exists; once the base destructor
    // runs, a virtual call would no longer reach it.
    ~cEchoFrameServer() override { Shutdown(~0u); }
    bool RecvComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes) override
    {
        return RecvFrames(connection, context, bytes, [this](PerSocketContext* c, char* frame, const PacketHeader& h) {
            // The payload goes back at its own length, the frame's total length less the header,
            // because the client reads replies of exactly kFrameSize bytes.
            return h.tos == kTosData && SendFrame(c, 6, frame + sizeof(PacketHeader),
                                                  static_cast<std::uint16_t>(h.tlen - sizeof(PacketHeader)));
        });
    }
};

// One loopback client keeping `window` frames in flight and timing each round trip.
class cLoadClient
{
public:
    cLoadClient(asio::io_context& io, std::uint32_t window) : mSocket(io), mWindow(window) {}

    // Connects and sends the first mWindow frames from the calling thread, before the io threads
    // exist. From then on the chain of Read handlers keeps the window full by sending one frame
    // for each reply: with a window of 16, sixteen frames go out here and each timed reply
    // releases one more.
    void Start(const asio::ip::tcp::endpoint& server, std::atomic<bool>& stop)
    {
        mStop = &stop;
        mSocket.connect(server);
        mSocket.set_option(asio::ip::tcp::no_delay(true));
        for (std::uint32_t i = 0; i < mWindow; ++i)
            SendOne();
        Read();
    }
    std::vector<double>& Samples() { return mSamples; }
    void Close()
    {
        asio::error_code ignored;
        mSocket.close(ignored);
    }

private:
    void SendOne()
    {
        auto frame = std::make_shared<std::vector<char>>(kFrameSize);
        WritePacketHeader(frame->data(), 1, kTosData, kFrameSize, ++mSendSeq);
        mSent.push_back(Clock::now());
        // async_write does not copy the bytes, so the handler holds the shared pointer to keep the
        // frame alive until the write has finished.
        asio::async_write(mSocket, asio::buffer(*frame), [frame](const asio::error_code&, std::size_t) {});
    }
    // One read is outstanding at a time, and its handler starts the next. The handlers of one
    // client therefore follow one another even though four threads run the io_context, and mSent
    // and mSamples need no lock.
    void Read()
    {
        asio::async_read(mSocket, asio::buffer(mReply), [this](const asio::error_code& error, std::size_t) {
            if (error)
                return;
            // TCP keeps the order and the server echoes in turn, so the oldest send time belongs
            // to the reply just read.
            const Clock::time_point sent = mSent.front();
            mSent.pop_front();
            // A reply that arrives after the stop is neither counted nor answered with a new
            // frame, which ends this client's chain.
            if (*mStop)
                return;
            mSamples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            SendOne();
            Read();
        });
    }

    asio::ip::tcp::socket mSocket;
    std::uint32_t mWindow;
    std::uint32_t mSendSeq = 0;
    std::deque<Clock::time_point> mSent;
    std::vector<double> mSamples;
    char mReply[kFrameSize];
    std::atomic<bool>* mStop = nullptr;
};

void BM_TcpFrames(benchmark::State& state)
{
    const auto clients = static_cast<std::uint32_t>(state.range(0));
    const auto window = static_cast<std::uint32_t>(state.range(1));
    cEchoFrameServer server;
    server.SetMaxConnections(clients + 16);
    if (!server.Initialize("127.0.0.1", 0, 2, 16384))
    {
        state.SkipWithError("server did not start");
        return;
    }
    // Listening on port 0 lets the system choose a free port, so the clients have to ask the
    // server which one it got.
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), server.GetListenPort());

    std::vector<double> samples;
    double seconds = 0;
    for (auto _ : state)
    {
        asio::io_context io;
        std::atomic<bool> stop{false};
        // Declared after io so that the sockets are destroyed before the io_context they belong
        // to.
        std::vector<std::unique_ptr<cLoadClient>> load;
        for (std::uint32_t i = 0; i < clients; ++i)
            load.push_back(std::make_unique<cLoadClient>(io, window));
        for (auto& client : load)
            client->Start(endpoint, stop);
        std::vector<std::thread> threads;
        const auto started = Clock::now();
        // The threads run for 3 s while the measurement stops at 2.5 s. The remaining half second
        // lets handlers see the stop flag, and run_for returns at its limit even when reads are
        // still pending.
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&io] { io.run_for(std::chrono::seconds(3)); });
        std::this_thread::sleep_for(std::chrono::milliseconds(2'500));
        stop = true;
        seconds += std::chrono::duration<double>(Clock::now() - started).count();
        for (auto& thread : threads)
            thread.join();
        // The samples are collected after the join, when no handler can still be appending to
        // them.
        for (auto& client : load)
        {
            client->Close();
            samples.insert(samples.end(), client->Samples().begin(), client->Samples().end());
        }
    }
    std::sort(samples.begin(), samples.end());
    state.counters["frames_per_s"] = static_cast<double>(samples.size()) / seconds;
    state.counters["rtt_p50_us"] = samples.empty() ? 0 : samples[samples.size() / 2];
    // The index rounds down and stays below the size: 200 sorted samples give index 198 here and
    // index 100 for the median.
    state.counters["rtt_p99_us"] = samples.empty() ? 0 : samples[samples.size() * 99 / 100];
}

// Resident memory of idle connections at the TCP server's default block sizes (the login server's, which writes
// its per-connection record of under a page at the start of the receive block at accept): 3,000 clients connect
// and send one keep-alive, then all close.
class cRecordServer : public cIocpServer
{
public:
    ~cRecordServer() override { Shutdown(~0u); }
    bool RecvComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes) override
    {
        return RecvFrames(connection, context, bytes, [this](PerSocketContext* c, char*, const PacketHeader& h) {
            return h.tos == kTosKeepAlive && KeepAlive(c, h);
        });
    }
    bool AcceptComplete(PerSocketContext* connection) override
    {
        // Writing the bytes makes their memory resident; memory that is merely allocated need not
        // count in the resident size. The receive offset then starts behind the record, at 2048.
        std::memset(connection->recvBlock, 0x5A, kRecordBytes);
        connection->recvOffset = kRecordBytes;
        return true;
    }
    static constexpr std::uint32_t kRecordBytes = 2048;
};

void BM_TcpIdleMemory(benchmark::State& state)
{
    constexpr std::uint32_t kClients = 3000;
    cRecordServer server;
    if (!server.Initialize("127.0.0.1", 0, 1, 65536))
    {
        state.SkipWithError("server did not start");
        return;
    }
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), server.GetListenPort());
    // The server's count of contexts in use shows when its side has caught up: a client's connect
    // or close can return before the server has handled it.
    const auto busy = [&] {
        std::uint32_t count = 0, free = 0, total = 0;
        server.GetSocketContextCount(count, free, total);
        return count;
    };
    for (auto _ : state)
    {
        const double start = ResidentMb();
        asio::io_context io;
        std::vector<asio::ip::tcp::socket> clients;
        clients.reserve(kClients);
        char keepAlive[8];
        // Each connection is new, so the same header with sequence number 1 can serve as the first
        // frame of every client.
        WritePacketHeader(keepAlive, 0, kTosKeepAlive, 8, 1);
        for (std::uint32_t i = 0; i < kClients; ++i)
        {
            clients.emplace_back(io);
            clients.back().connect(endpoint);
            asio::write(clients.back(), asio::buffer(keepAlive));
        }
        while (busy() < kClients)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::seconds(1)); // every keep-alive read
        const double connected = ResidentMb();
        for (auto& client : clients)
            client.close();
        while (busy() != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const double after = ResidentMb();
        state.counters["rss_start_mb"] = start;
        state.counters["rss_connected_mb"] = connected;
        // Megabytes to kilobytes per client: a growth of 30 MB over 3,000 connections gives 10.24.
        // Both ends live in this process, so the clients' socket objects are part of the figure.
        state.counters["kb_per_connection"] = (connected - start) * 1024.0 / kClients;
        state.counters["rss_after_close_mb"] = after;
    }
}
BENCHMARK(BM_TcpIdleMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace

// {clients, frames in flight per client}
BENCHMARK(BM_TcpFrames)
    ->Args({1, 1})
    ->Args({1, 64})
    ->Args({100, 1})
    ->Args({100, 16})
    ->Args({1000, 1})
    ->Args({1000, 4})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
