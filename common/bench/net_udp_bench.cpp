// Messages per second that the reliable link delivers in order from one sender to one receiver, at 0 % and 5 %
// loss (a relay drops datagrams both ways, resend traffic included). The sender paces its flush 5 ms apart as the
// link does, or not at all; at most 128 messages are in flight so that no gap outgrows the 256-slot rings.
#include <benchmark/benchmark.h>

#include <chrono>

#include <asio.hpp>

#include "common/net/NetAddress.h"
#include "common/tests/net_udp_peer.h"
#include "tools/testkit/DatagramPeer.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kWindow = 128;

void BM_UdpLink(benchmark::State& state)
{
    const double loss = static_cast<double>(state.range(0)) / 100.0;
    const auto pacing = static_cast<std::uint32_t>(state.range(1));
    const auto messages = static_cast<std::uint32_t>(state.range(2));

    cDatagramPeer relay;
    relay.Open();
    relay.SetFaults({loss, 0, 0, 7});
    cReceivingProgram program(0, nullptr, relay.LocalEndpoint().port());
    const std::uint16_t destination = loss > 0 ? relay.LocalEndpoint().port() : program.recver.GetPort();
    cSender sender({destination}, 15004);
    sender.SetPacing(pacing);
    if (!program.ok || !sender.Initialize("127.0.0.1", "127.0.0.1", 1, 0x8000))
    {
        state.SkipWithError("link did not start");
        return;
    }
    if (loss > 0)
        relay.StartRelay(Loopback(ntohs(sender.GetSourceAddress().sin_port)), Loopback(program.recver.GetPort()));
    // The receiver starts an origin at its first datagram: the first heartbeat.
    WaitUntil([&] { return program.recver.GetOriginCount() == 1; });

    double seconds = 0;
    for (auto _ : state)
    {
        const auto started = Clock::now();
        for (std::uint32_t i = 0; i < messages; ++i)
        {
            while (i >= program.recver.DeliveredCount() + kWindow)
                program.recver.WaitDelivered(i + 1 - kWindow, std::chrono::milliseconds(5));
            sender.SendPacket(destination, kTosMessage, &i, sizeof(i));
        }
        program.recver.WaitDelivered(messages, std::chrono::seconds(120));
        seconds = std::chrono::duration<double>(Clock::now() - started).count();
    }
    relay.StopRelay();
    state.counters["delivered"] = static_cast<double>(program.recver.DeliveredCount());
    state.counters["messages_per_s"] = static_cast<double>(program.recver.DeliveredCount()) / seconds;
    sender.Shutdown(~0u);
}
} // namespace

// {loss %, pacing ms, messages}
BENCHMARK(BM_UdpLink)
    ->Args({0, 5, 500})
    ->Args({5, 5, 500})
    ->Args({0, 0, 20'000})
    ->Args({5, 0, 20'000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
