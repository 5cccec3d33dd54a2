#include <gtest/gtest.h>

#include <cstring>

#include <asio.hpp>

#include "common/Clock.h"
#include "common/net/NetAddress.h"
#include "common/tests/net_udp_peer.h"
#include "tools/testkit/DatagramPeer.h"

namespace
{
constexpr std::uint32_t kMessages = 10'000;
constexpr std::uint32_t kWindow = 128; // messages in flight; well inside the 256-slot rings

class UdpLossTest : public ::testing::TestWithParam<double>
{
};

// Sender -> lossy relay -> receiver; resend requests and answers cross the relay too and are lost as often.
TEST_P(UdpLossTest, TenThousandMessagesArriveCompleteAndInOrder)
{
    cManualClock clock(TickMs());
    cDatagramPeer relay;
    ASSERT_TRUE(relay.Open());
    relay.SetFaults({GetParam(), 0, 0, 20240601});
    const std::uint16_t relayPort = relay.LocalEndpoint().port();

    // Short passes keep the test quick; the link's behaviour does not depend on them.
    cReceivingProgram program(0, nullptr, relayPort);
    ASSERT_TRUE(program.ok);
    program.recver.SetPassPeriod(1);
    program.sender.SetPassPeriod(1);
    cSender sender({relayPort}, 15004);
    sender.SetPacing(0);
    sender.SetPassPeriod(1);
    ASSERT_TRUE(sender.Initialize("127.0.0.1", "127.0.0.1", 1, 0x8000));
    relay.StartRelay(Loopback(ntohs(sender.GetSourceAddress().sin_port)), Loopback(program.recver.GetPort()));

    // When nothing moves, the injected clock advances by one resend retry time, so an open gap is asked for again;
    // every 25th such step makes an idle sender's heartbeat due, which shows a loss at the end of the run. Faster
    // heartbeats would fill the sender's 256-number ring while a loaded machine is slow to answer, and the gap's
    // datagram would be overwritten before it is asked for. The link is stuck only when many steps in a row
    // delivered nothing: a loaded machine just takes longer.
    std::uint32_t idleAdvances = 0;
    std::size_t seen = 0;
    auto awaitDelivered = [&](std::size_t wanted) {
        if (program.recver.WaitDelivered(wanted, std::chrono::milliseconds(10)))
            return true;
        const std::size_t delivered = program.recver.DeliveredCount();
        idleAdvances = delivered > seen ? 0 : idleAdvances + 1;
        seen = delivered;
        clock.Advance(kResendRetryMs + 1);
        return idleAdvances < 3'000;
    };
    // The receiver starts an origin at the first datagram it sees, so let it see one before any message.
    ASSERT_TRUE(WaitUntil([&] {
        if (program.recver.GetOriginCount() == 0)
            clock.Advance(kHeartbeatMs + 1);
        return program.recver.GetOriginCount() == 1;
    }));

    for (std::uint32_t i = 0; i < kMessages; ++i)
    {
        while (i >= program.recver.DeliveredCount() + kWindow)
            ASSERT_TRUE(awaitDelivered(i + 1 - kWindow)) << "stuck at " << program.recver.DeliveredCount();
        ASSERT_TRUE(sender.SendPacket(relayPort, kTosMessage, &i, sizeof(i)));
    }
    while (program.recver.DeliveredCount() < kMessages)
        ASSERT_TRUE(awaitDelivered(kMessages)) << "stuck at " << program.recver.DeliveredCount();
    relay.StopRelay();

    const auto delivered = program.recver.Delivered();
    ASSERT_EQ(delivered.size(), kMessages);
    for (std::uint32_t i = 0; i < kMessages; ++i)
    {
        std::uint32_t value = 0;
        ASSERT_EQ(delivered[i].size(), sizeof(value));
        std::memcpy(&value, delivered[i].data(), sizeof(value));
        ASSERT_EQ(value, i);
    }
    EXPECT_GT(relay.Dropped(), 0u);
    EXPECT_TRUE(program.Log().empty()) << "no gap was skipped: " << program.Log().front();
    sender.Shutdown(~0u);
}

INSTANTIATE_TEST_SUITE_P(Loss, UdpLossTest, ::testing::Values(0.05, 0.20));
} // namespace
