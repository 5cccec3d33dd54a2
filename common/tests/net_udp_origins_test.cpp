#include <gtest/gtest.h>

#include <algorithm>

#include "common/net/PacketPool.h"
#include "common/tests/WaitUntil.h"
#include "common/tests/net_udp_peer.h"
#include "tools/testkit/DatagramPeer.h"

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
    constexpr std::uint32_t kOrigins = 17; // 4,318 datagrams ahead of their gaps
    cReceivingProgram program;
    ASSERT_TRUE(program.ok);
    const auto to = Loopback(program.recver.GetPort());
    const auto busy = [&program] {
        std::uint32_t count = 0, free = 0, total = 0;
        program.recver.IoContextPool().GetIoContextCount(count, free, total);
        return count;
    };
    std::vector<std::unique_ptr<cDatagramPeer>> origins;
    for (std::uint32_t i = 0; i < kOrigins; ++i)
    {
        origins.push_back(std::make_unique<cDatagramPeer>());
        ASSERT_TRUE(origins.back()->Open());
        ASSERT_TRUE(origins.back()->SendRaw(cDatagramPeer::Build(kTosMessage, 1, "first"), to));
    }
    ASSERT_TRUE(program.recver.WaitDelivered(kOrigins));
    // In rounds the receiver's socket can hold, each ended by a datagram of an origin without gaps, which is
    // delivered once the receiver has taken the round.
    cDatagramPeer pacer;
    ASSERT_TRUE(pacer.Open());
    constexpr std::uint32_t kRound = 3;
    std::uint32_t rounds = 0;
    for (std::uint32_t seq = 3; seq < 2 + kUdpRingSlots; seq += kRound)
    {
        for (std::uint32_t n = seq; n < std::min(seq + kRound, 2 + kUdpRingSlots); ++n)
            for (auto& origin : origins)
                ASSERT_TRUE(origin->SendRaw(cDatagramPeer::Build(kTosMessage, n, "ahead"), to));
        ASSERT_TRUE(pacer.SendRaw(cDatagramPeer::Build(kTosMessage, ++rounds, "round"), to));
        ASSERT_TRUE(program.recver.WaitDelivered(kOrigins + rounds)) << rounds;
    }
    EXPECT_LE(busy(), kMaxHeldDatagrams + 1);
    EXPECT_EQ(program.recver.DeliveredCount(), kOrigins + rounds) << "nothing behind a gap is delivered";
}
