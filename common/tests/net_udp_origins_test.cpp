#include <gtest/gtest.h>

#include <algorithm>

#include "common/net/PacketPool.h"
#include "common/tests/WaitUntil.h"
#include "common/tests/net_udp_peer.h"
#include "tools/testkit/DatagramPeer.h"

namespace
{
constexpr std::uint8_t kTosMessage = 6;

asio::ip::udp::endpoint Loopback(std::uint16_t port)
{
    return {asio::ip::make_address_v4("127.0.0.1"), port};
}
} // namespace

// A flood of new sources cannot grow the table past its bound, and the origins heard from once give way first:
// an origin in mid-run keeps its place (its gap is still asked for), one line per origin given back.
TEST(UdpOrigins, NewSourcesBeyondTheBoundReplaceTheIdleOnesHeardFromOnce)
{
    constexpr std::uint32_t kMax = 4, kNew = 7;
    cReceivingProgram program;
    ASSERT_TRUE(program.ok);
    program.recver.SetMaxOrigins(kMax);
    const auto to = Loopback(program.recver.GetPort());
    cDatagramPeer running;
    ASSERT_TRUE(running.Open());
    for (std::uint32_t seq : {1u, 2u})
        ASSERT_TRUE(running.SendRaw(cDatagramPeer::Build(kTosMessage, seq, "run"), to));
    ASSERT_TRUE(program.recver.WaitDelivered(2));

    std::vector<std::unique_ptr<cDatagramPeer>> flood;
    for (std::uint32_t i = 0; i < kNew; ++i)
    {
        flood.push_back(std::make_unique<cDatagramPeer>());
        ASSERT_TRUE(flood.back()->Open());
        ASSERT_TRUE(flood.back()->SendRaw(cDatagramPeer::Build(kTosMessage, 1000 + i, "once"), to));
    }
    ASSERT_TRUE(program.recver.WaitDelivered(2 + kNew));
    EXPECT_TRUE(WaitUntil([&] { return program.recver.GetOriginCount() == kMax; }));

    ASSERT_TRUE(running.SendRaw(cDatagramPeer::Build(kTosMessage, 4, "after a gap"), to));
    const auto request = running.Receive();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Header().tos, kTosResend);
    EXPECT_EQ(request->Header().seq, 3u);
    EXPECT_EQ(program.recver.DeliveredCount(), 2 + kNew);

    const auto log = program.Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("origins known, the most: forgot") != l.npos; }),
              kNew - (kMax - 1));
}

// Records of forgotten origins beyond a small reserve go back to the system.
TEST(UdpOrigins, ForgottenRecordsBeyondTheReserveAreFreed)
{
    PacketPool pool;
    std::vector<PacketBuffer*> records;
    for (std::uint64_t key = 1; key <= 3 * kPacketReserve; ++key)
        records.push_back(pool.AllocPacket(key));
    for (PacketBuffer* record : records)
        pool.ReleasePacket(record);
    std::uint32_t active = 0, free = 0, total = 0;
    pool.GetPacketCount(active, free, total);
    EXPECT_EQ(active, 0u);
    EXPECT_EQ(free, kPacketReserve);
    EXPECT_EQ(total, kPacketReserve);
}

// Made-up origins that each open a gap and send the 255 numbers behind it cannot make the receiver hold 255
// datagrams each: beyond kMaxHeldDatagrams in all, what arrives ahead of a gap is dropped (and asked for again).
TEST(UdpOrigins, DatagramsHeldAheadOfGapsAreBoundedInAll)
{
    constexpr std::uint32_t kOrigins = 20; // 5,100 datagrams ahead of their gaps
    cReceivingProgram program;
    ASSERT_TRUE(program.ok);
    const auto to = Loopback(program.recver.GetPort());
    std::vector<std::unique_ptr<cDatagramPeer>> origins;
    for (std::uint32_t i = 0; i < kOrigins; ++i)
    {
        origins.push_back(std::make_unique<cDatagramPeer>());
        ASSERT_TRUE(origins.back()->Open());
        ASSERT_TRUE(origins.back()->SendRaw(cDatagramPeer::Build(kTosMessage, 1, "first"), to));
    }
    ASSERT_TRUE(program.recver.WaitDelivered(kOrigins));
    std::uint32_t busy = 0, free = 0, total = 0;
    for (std::uint32_t seq = 3; seq < 2 + kUdpRingSlots; ++seq)
        for (auto& origin : origins)
            ASSERT_TRUE(origin->SendRaw(cDatagramPeer::Build(kTosMessage, seq, "ahead"), to));
    // Until the receiver has taken the last one, count what it holds.
    const auto last = cDatagramPeer::Build(kTosMessage, 2 + kUdpRingSlots, "last");
    cDatagramPeer marker;
    ASSERT_TRUE(marker.Open());
    ASSERT_TRUE(marker.SendRaw(last, to));
    ASSERT_TRUE(program.recver.WaitDelivered(kOrigins + 1));
    program.recver.IoContextPool().GetIoContextCount(busy, free, total);
    EXPECT_LE(busy, kMaxHeldDatagrams + 1);
    EXPECT_EQ(program.recver.DeliveredCount(), kOrigins + 1) << "nothing behind a gap is delivered";
}
