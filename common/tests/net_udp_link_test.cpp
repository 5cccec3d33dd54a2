#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <asio.hpp>

#include "common/Clock.h"
#include "common/net/NetAddress.h"
#include "common/tests/net_udp_peer.h"
#include "tools/testkit/DatagramPeer.h"

namespace
{

std::vector<std::string> Texts(std::initializer_list<const char*> texts)
{
    return {texts.begin(), texts.end()};
}

// A hand-made origin talking to one receiving program.
class UdpReceiverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mProgram.ok);
        ASSERT_TRUE(mOrigin.Open());
    }
    void Send(std::uint32_t seq, const std::string& payload, std::uint8_t tos = kTosMessage)
    {
        ASSERT_TRUE(mOrigin.SendRaw(cDatagramPeer::Build(tos, seq, payload), To()));
    }
    asio::ip::udp::endpoint To() { return Loopback(mProgram.recver.GetPort()); }
    // Resend requests that reached the origin within a short bound.
    std::vector<std::uint32_t> RequestsSeen(std::uint32_t waitMs = 200)
    {
        std::vector<std::uint32_t> seqs;
        while (const auto datagram = mOrigin.Receive(waitMs))
        {
            EXPECT_EQ(datagram->Header().tos, kTosResend);
            EXPECT_EQ(datagram->source, Loopback(ntohs(mProgram.sender.GetSourceAddress().sin_port)))
                << "requests come from the receiving program's own sender endpoint";
            seqs.push_back(datagram->Header().seq);
        }
        return seqs;
    }

    cReceivingProgram mProgram;
    cDatagramPeer mOrigin;
};

TEST_F(UdpReceiverTest, OutOfOrderDatagramsAreDeliveredInOrderWithOneResendRequest)
{
    cManualClock clock(TickMs()); // still: the request is not repeated
    Send(1, "one");
    Send(3, "three");
    const auto request = mOrigin.Receive();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Header().tos, kTosResend);
    EXPECT_EQ(request->Header().seq, 2u);
    EXPECT_EQ(request->bytes.size(), kUdpHlen);
    Send(2, "two");
    ASSERT_TRUE(mProgram.recver.WaitDelivered(3));
    EXPECT_EQ(mProgram.recver.Delivered(), Texts({"one", "two", "three"}));
    EXPECT_TRUE(RequestsSeen().empty());
}

// A lost request or answer is asked for again while the gap stays open, and a gap that delivery reaches is asked
// for at once, without waiting for a newer datagram.
TEST_F(UdpReceiverTest, OpenGapsAreAskedForAgainAtABoundedRate)
{
    cManualClock clock(TickMs());
    Send(1, "one");
    Send(3, "three");
    Send(5, "five"); // the same gap within the retry time: no second request
    auto request = mOrigin.Receive();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Header().seq, 2u);

    clock.Advance(kResendRetryMs);
    request = mOrigin.Receive();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Header().seq, 2u);

    Send(2, "two");
    ASSERT_TRUE(mProgram.recver.WaitDelivered(3));
    request = mOrigin.Receive();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Header().seq, 4u);

    Send(4, "four");
    ASSERT_TRUE(mProgram.recver.WaitDelivered(5));
    EXPECT_EQ(mProgram.recver.Delivered(), Texts({"one", "two", "three", "four", "five"}));
    clock.Advance(kResendRetryMs);
    EXPECT_TRUE(RequestsSeen().empty());
}

TEST_F(UdpReceiverTest, DuplicatesAndHeartbeats)
{
    Send(1, "one");
    Send(2, "", kTosHeartbeat);
    Send(3, "three");
    Send(3, "three again"); // duplicate of a delivered one: dropped
    Send(5, "five");
    Send(5, "five replaced"); // duplicate of a held one: replaces it
    Send(4, "", kTosHeartbeat);
    ASSERT_TRUE(mProgram.recver.WaitDelivered(3));
    Send(6, "six");
    ASSERT_TRUE(mProgram.recver.WaitDelivered(4));
    EXPECT_EQ(mProgram.recver.Delivered(), Texts({"one", "three", "five replaced", "six"}));
}

TEST_F(UdpReceiverTest, GapOfARingOrMoreIsSkippedAndLoggedAsOneLine)
{
    Send(1, "one");
    Send(300, "three hundred");
    ASSERT_TRUE(mProgram.recver.WaitDelivered(2));
    EXPECT_EQ(mProgram.recver.Delivered(), Texts({"one", "three hundred"}));
    EXPECT_EQ(mProgram.Log(), Texts({"Packets: Loss = 00000002 - 0000012b"}));
    EXPECT_TRUE(RequestsSeen().empty());
}

// A number far ahead (a faulty or hostile peer) costs one line per gap, and no held datagram is skipped.
TEST_F(UdpReceiverTest, HugeJumpIsOneLinePerGap)
{
    Send(1, "one");
    Send(3, "three");
    Send(0x20000, "far ahead");
    ASSERT_TRUE(mProgram.recver.WaitDelivered(3));
    EXPECT_EQ(mProgram.recver.Delivered(), Texts({"one", "three", "far ahead"}));
    EXPECT_EQ(mProgram.Log(), Texts({"Packets: Loss = 00000002", "Packets: Loss = 00000004 - 0001ffff"}));
}

// A peer that makes gaps at will gets a few lines in each period; the rest is counted, datagrams included.
TEST_F(UdpReceiverTest, LossLinesAreBoundedAndTheRestCounted)
{
    cManualClock clock(TickMs());
    const std::uint32_t gaps = kLossLinesPerPeriod + 2;
    for (std::uint32_t k = 0; k <= gaps; ++k)
        Send(1 + 300 * k, std::to_string(k));
    ASSERT_TRUE(mProgram.recver.WaitDelivered(gaps + 1));
    ASSERT_TRUE(WaitUntil([&] { return mProgram.Log().size() == kLossLinesPerPeriod; }));
    clock.Advance(kLossLinePeriodMs);
    ASSERT_TRUE(WaitUntil([&] { return mProgram.Log().size() == kLossLinesPerPeriod + 1; }));
    const auto log = mProgram.Log();
    EXPECT_EQ(log.front(), "Packets: Loss = 00000002 - 0000012c");
    EXPECT_EQ(log.back(), "Packets: Loss - 2 more gaps, 598 datagrams in all, not written one by one");
}

// After 0xFFFFFFFF the numbers go on at 1: gaps across the wrap are asked for and filled like any other.
TEST_F(UdpReceiverTest, NumbersGoOnPastTheTopOfTheirRange)
{
    cManualClock clock(TickMs()); // still: each gap is asked for once
    Send(0xFFFFFFFEu, "a");
    Send(1, "c");
    EXPECT_EQ(RequestsSeen(), std::vector<std::uint32_t>{0xFFFFFFFFu});
    Send(0xFFFFFFFFu, "b");
    Send(3, "e");
    EXPECT_EQ(RequestsSeen(), std::vector<std::uint32_t>{2u});
    Send(2, "d");
    ASSERT_TRUE(mProgram.recver.WaitDelivered(5));
    EXPECT_EQ(mProgram.recver.Delivered(), Texts({"a", "b", "c", "d", "e"}));
    EXPECT_TRUE(mProgram.Log().empty());
}

// One datagram with a forged number from an origin's endpoint costs at most a skipped gap: the origin's own
// numbers are taken again right after it.
TEST_F(UdpReceiverTest, OneForgedNumberCannotJamAnOrigin)
{
    for (const std::uint32_t forged : {0xFFFFFFFFu, 0x80000004u, 0x40000000u})
    {
        cReceivingProgram program;
        ASSERT_TRUE(program.ok);
        cDatagramPeer origin;
        ASSERT_TRUE(origin.Open());
        const auto to = Loopback(program.recver.GetPort());
        for (std::uint32_t seq = 1; seq <= 3; ++seq)
            ASSERT_TRUE(origin.SendRaw(cDatagramPeer::Build(kTosMessage, seq, std::to_string(seq)), to));
        ASSERT_TRUE(origin.SendRaw(cDatagramPeer::Build(kTosMessage, forged, "forged"), to));
        for (std::uint32_t seq = 4; seq <= 6; ++seq)
            ASSERT_TRUE(origin.SendRaw(cDatagramPeer::Build(kTosMessage, seq, std::to_string(seq)), to));
        EXPECT_TRUE(WaitUntil([&] {
            const auto delivered = program.recver.Delivered();
            return !delivered.empty() && delivered.back() == "6";
        })) << std::hex << forged;
    }
}
TEST_F(UdpReceiverTest, MalformedDatagramsAreDropped)
{
    struct Case
    {
        const char* name;
        std::vector<char> bytes;
    };
    const std::vector<Case> cases = {
        {"TLEN above the bytes received", cDatagramPeer::Build(kTosMessage, 2, "bad", 20)},
        {"TLEN below the bytes received", cDatagramPeer::Build(kTosMessage, 2, "bad", 15)},
        {"TLEN under 14", cDatagramPeer::Build(kTosMessage, 2, "", 10)},
        {"shorter than a header", std::vector<char>(10, 0)},
        {"empty datagram", {}},
        {"wrong VER", cDatagramPeer::Build(kTosMessage, 2, "bad", 0, 0xE3)},
        {"wrong HLEN", cDatagramPeer::Build(kTosMessage, 2, "bad", 0, 0xD2)},
    };
    Send(1, "one");
    for (const Case& c : cases)
        ASSERT_TRUE(mOrigin.SendRaw(c.bytes, To())) << c.name;
    Send(2, "two");
    ASSERT_TRUE(mProgram.recver.WaitDelivered(2));
    EXPECT_EQ(mProgram.recver.Delivered(), Texts({"one", "two"}));
}

TEST_F(UdpReceiverTest, SilentOriginIsForgotten)
{
    cManualClock clock(TickMs());
    Send(1, "one");
    Send(2, "two");
    ASSERT_TRUE(mProgram.recver.WaitDelivered(2));
    // The count is taken at the end of the backend's pass, which may still be running after the delivery.
    ASSERT_TRUE(WaitUntil([&] { return mProgram.recver.GetOriginCount() == 1; }));
    clock.Advance(kOriginExpireMs + 100);
    EXPECT_TRUE(WaitUntil([&] { return mProgram.recver.GetOriginCount() == 0; }));
    // Its next datagram is taken as its first: no gap, no request.
    Send(7, "seven");
    ASSERT_TRUE(mProgram.recver.WaitDelivered(3));
    EXPECT_EQ(mProgram.recver.Delivered().back(), "seven");
    EXPECT_TRUE(RequestsSeen().empty());
}

TEST_F(UdpReceiverTest, RestartedOriginIsRecognised)
{
    for (std::uint32_t seq = 1; seq <= 5; ++seq)
        Send(seq, "old " + std::to_string(seq));
    ASSERT_TRUE(mProgram.recver.WaitDelivered(5));
    Send(1, "new 1");
    Send(2, "new 2");
    ASSERT_TRUE(mProgram.recver.WaitDelivered(7));
    const auto delivered = mProgram.recver.Delivered();
    EXPECT_EQ(delivered[5], "new 1");
    EXPECT_EQ(delivered[6], "new 2");
}

TEST_F(UdpReceiverTest, StrayCopyOfTheFirstDatagramIsNotARestart)
{
    for (std::uint32_t seq = 1; seq <= 3; ++seq)
        Send(seq, std::to_string(seq));
    Send(1, "1");
    Send(4, "4");
    ASSERT_TRUE(mProgram.recver.WaitDelivered(4));
    EXPECT_EQ(mProgram.recver.Delivered(), Texts({"1", "2", "3", "4"}));
    EXPECT_TRUE(RequestsSeen().empty());
}

// "-UDPFROM", "-UDPPACKET" and "-UDP": each datagram's source and header, then what the link does with it.
TEST(UdpTrace, SourcesHeadersGapsLossesAndResendsAreTraced)
{
    cManualClock clock(TickMs()); // still: each gap is asked for once
    cLinkTrace trace;
    trace.udp = trace.udpPacket = trace.udpFrom = true;
    cReceivingProgram program(0, nullptr, 0, trace);
    ASSERT_TRUE(program.ok);
    cDatagramPeer origin;
    ASSERT_TRUE(origin.Open());
    const auto to = Loopback(program.recver.GetPort());
    const std::string from = "#Packets: Addr(127.0.0.1):Port(" + std::to_string(origin.LocalEndpoint().port()) + ")\n";
    for (const std::uint32_t seq : {1u, 3u, 2u, 263u})
        ASSERT_TRUE(origin.SendRaw(cDatagramPeer::Build(kTosMessage, seq, "x"), to));
    ASSERT_TRUE(program.recver.WaitDelivered(4));
    ASSERT_TRUE(origin.SendRaw(cDatagramPeer::Build(kTosResend, 9), to));
    const auto header = [](std::uint32_t seq, std::uint8_t tos, std::uint16_t tlen) {
        char line[80];
        std::snprintf(line, sizeof(line), "#Packets: VER:02/HLEN:0e/TOS:%02x/TLEN:%04x/SEQ:%08x\n", tos, tlen, seq);
        return std::string(line);
    };
    std::vector<std::string> expected = {
        from, header(1, 6, 15), "PacketBuffer->Seq(00000000) < Packet->Seq(00000001)\n",
        from, header(3, 6, 15), "PacketBuffer->Seq(00000001) < Packet->Seq(00000003)\n", "\tPackets: Lost = 00000002\n",
        from, header(2, 6, 15), "\tPackets: Recovery = 00000002\n",
        from, header(263, 6, 15), "PacketBuffer->Seq(00000003) < Packet->Seq(00000107)\n"};
    for (std::uint32_t lost = 4; lost < 263; ++lost) // the gap, number by number
    {
        char line[48];
        std::snprintf(line, sizeof(line), "\tPackets: Loss = %08x\n", lost);
        expected.push_back(line);
    }
    expected.insert(expected.end(), {from, header(9, kTosResend, 14), "#Packets: ReSendPost->Seq(00000009) = 0\n"});
    ASSERT_TRUE(WaitUntil([&] { return program.Traced().size() >= expected.size(); })) << program.Traced().size();
    EXPECT_EQ(program.Traced(), expected);
}

TEST(UdpOrigins, SendersDifferingOnlyInTheirFirstAddressBytesAreTwoOrigins)
{
    cReceivingProgram program;
    ASSERT_TRUE(program.ok);
    cDatagramPeer first;
    ASSERT_TRUE(first.Open("127.0.0.1"));
    cDatagramPeer second;
    ASSERT_TRUE(second.Open("127.1.0.1", first.LocalEndpoint().port()));
    const auto to = Loopback(program.recver.GetPort());
    ASSERT_TRUE(first.SendRaw(cDatagramPeer::Build(kTosMessage, 1, "from the first"), to));
    ASSERT_TRUE(program.recver.WaitDelivered(1));
    ASSERT_TRUE(second.SendRaw(cDatagramPeer::Build(kTosMessage, 1, "from the second"), to));
    ASSERT_TRUE(program.recver.WaitDelivered(2));
    EXPECT_EQ(program.recver.Delivered(), Texts({"from the first", "from the second"}));
    EXPECT_TRUE(WaitUntil([&] { return program.recver.GetOriginCount() == 2; }));
}

TEST(UdpPeerNetworks, DatagramsFromOtherNetworksAreRefused)
{
    cPeerNetworks elsewhere;
    ASSERT_TRUE(elsewhere.Parse("10.0.0.0/8, 192.168.0.0/16"));
    cReceivingProgram program(0, &elsewhere);
    ASSERT_TRUE(program.ok);
    cDatagramPeer origin;
    ASSERT_TRUE(origin.Open());
    ASSERT_TRUE(origin.SendRaw(cDatagramPeer::Build(kTosMessage, 1, "refused"), Loopback(program.recver.GetPort())));
    EXPECT_TRUE(WaitUntil([&] { return program.recver.GetRefusedCount() > 0; }));
    EXPECT_EQ(program.recver.GetRefusedCount(), 1u);
    EXPECT_EQ(program.recver.DeliveredCount(), 0u);
}

TEST(UdpPeerNetworks, ParseAndDefaults)
{
    cPeerNetworks networks;
    EXPECT_FALSE(networks.Parse("10.0.0.0/33"));
    EXPECT_FALSE(networks.Parse("10.0.0/8"));
    EXPECT_TRUE(networks.Empty());
    ASSERT_TRUE(networks.Parse("10.1.2.3/16 172.16.5.5"));
    EXPECT_EQ(networks.ToString(), "10.1.0.0/16 172.16.5.5/32");

    sockaddr_in inside{}, outside{}, loopback{};
    ASSERT_TRUE(ParseIpv4("10.1.200.7", inside));
    ASSERT_TRUE(ParseIpv4("10.2.0.1", outside));
    EXPECT_TRUE(networks.Allows(inside));
    EXPECT_FALSE(networks.Allows(outside));

    cPeerNetworks defaults;
    ASSERT_TRUE(ParseIpv4("127.0.0.1", loopback));
    defaults.AddNetworksOf(loopback);
    sockaddr_in otherLoopback{};
    ASSERT_TRUE(ParseIpv4("127.0.0.2", otherLoopback));
    EXPECT_TRUE(defaults.Allows(otherLoopback));
    EXPECT_FALSE(defaults.Allows(inside));
}

// A real sender talking to a test peer at its destination port.
class UdpSenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mPeer.Open());
        mSender = std::make_unique<cSender>(std::vector<std::uint16_t>{Port()}, 15004);
        mSender->SetPacing(0);
        ASSERT_TRUE(mSender->Initialize("127.0.0.1", "127.0.0.1", 1, 0x8000));
    }
    void TearDown() override { mSender->Shutdown(~0u); }
    std::uint16_t Port() { return mPeer.LocalEndpoint().port(); }
    asio::ip::udp::endpoint SenderEndpoint() { return Loopback(ntohs(mSender->GetSourceAddress().sin_port)); }
    PeerDatagram Next()
    {
        auto datagram = mPeer.Receive();
        EXPECT_TRUE(datagram);
        return datagram ? *datagram : PeerDatagram{};
    }

    cDatagramPeer mPeer;
    std::unique_ptr<cSender> mSender;
};

TEST_F(UdpSenderTest, HeartbeatsGoToIdleDestinationsAndConsumeNumbers)
{
    cManualClock clock(TickMs());
    const PeerDatagram first = Next();
    EXPECT_EQ(first.Header().tos, kTosHeartbeat);
    EXPECT_EQ(first.Header().seq, 1u);
    EXPECT_EQ(first.bytes.size(), kUdpHlen);
    EXPECT_EQ(first.Header().originPort, htons(15004));

    clock.Advance(kHeartbeatMs + 1);
    const PeerDatagram second = Next();
    EXPECT_EQ(second.Header().tos, kTosHeartbeat);
    EXPECT_EQ(second.Header().seq, 2u);

    ASSERT_TRUE(mSender->SendPacket(Port(), kTosMessage, "data", 4));
    const PeerDatagram data = Next();
    EXPECT_EQ(data.Header().tos, kTosMessage);
    EXPECT_EQ(data.Header().seq, 3u);
    EXPECT_EQ(data.Payload(), "data");
}

// A stop ends the sender whatever its queue holds: what it has no time left to send is dropped and counted (a
// flood's resend requests once kept a stopping login server sending for minutes).
TEST_F(UdpSenderTest, AStopDropsWhatItHasNoTimeToSendAndCountsIt)
{
    constexpr std::uint32_t kQueued = 2'000; // ten seconds at the pacing
    std::vector<std::string> lines;
    mSender->SetLog([&lines](const std::string& line) { lines.push_back(line); });
    mSender->SetPacing(kSendPacingMs);
    for (std::uint32_t i = 0; i < kQueued; ++i)
        ASSERT_TRUE(mSender->SendPacket(Port(), kTosMessage, "x", 1));
    ASSERT_TRUE(mPeer.Receive()); // the flush has begun
    mSender->Shutdown(0);
    const std::uint64_t dropped = mSender->GetDroppedAtStop();
    EXPECT_GT(dropped, 0u);
    std::uint64_t received = 0;
    while (const auto datagram = mPeer.Receive(200))
        received += datagram->Header().tos == kTosMessage;
    EXPECT_LE(received + dropped, kQueued);
    EXPECT_EQ(lines, std::vector<std::string>{"Link: the stop dropped " + std::to_string(dropped) +
                                              " datagrams still queued"});
}

// Resend answers are given within a budget of their own, whoever asks and however often.
TEST_F(UdpSenderTest, ResendAnswersKeepToTheirBudget)
{
    cManualClock clock(TickMs()); // one second of the budget throughout
    ASSERT_TRUE(mSender->SendPacket(Port(), kTosMessage, "kept", 4));
    PeerDatagram kept;
    while ((kept = Next()).Header().tos != kTosMessage)
        ASSERT_FALSE(kept.bytes.empty());
    std::vector<char> request = cDatagramPeer::Build(kTosResend, kept.Header().seq);
    UdpPacketHeader header = ReadUdpPacketHeader(request.data());
    header.originPort = htons(Port());
    WriteUdpPacketHeader(request.data(), header);
    std::uint32_t answers = 0;
    for (std::uint32_t i = 0; i < 3 * kAskedPerSecond; ++i)
    {
        ASSERT_TRUE(mPeer.SendRaw(request, SenderEndpoint()));
        // A few at a time, so that the peer's socket holds every answer.
        if (i % 32 == 31)
            while (const auto answer = mPeer.Receive(50))
                answers += answer->bytes == kept.bytes;
    }
    while (const auto answer = mPeer.Receive(200))
        answers += answer->bytes == kept.bytes;
    EXPECT_EQ(answers, kAskedPerSecond);
}

TEST_F(UdpSenderTest, RingKeepsTheLast256AndResendsThemUnchangedToTheRequester)
{
    EXPECT_EQ(Next().Header().tos, kTosHeartbeat);
    cManualClock clock(TickMs()); // still: no heartbeat comes between the datagrams read below
    // In batches the peer's socket can hold, so that none is lost before the test reads it.
    std::map<std::uint32_t, std::vector<char>> sent; // data datagrams by number
    for (std::uint32_t i = 0; i < 257; ++i)
    {
        ASSERT_TRUE(mSender->SendPacket(Port(), kTosMessage, &i, sizeof(i)));
        if (i % 32 != 31 && i != 256)
            continue;
        while (sent.size() < i + 1)
        {
            const PeerDatagram datagram = Next();
            ASSERT_FALSE(datagram.bytes.empty());
            ASSERT_EQ(datagram.Header().tos, kTosMessage);
            sent[datagram.Header().seq] = datagram.bytes;
        }
    }
    const std::uint32_t first = sent.begin()->first;
    const std::uint32_t last = sent.rbegin()->first;
    ASSERT_EQ(last, first + 256);
    // Wait until the ring has taken the last send, then ask over the wire. The header names a third party: the
    // answer must still come only to the request's source.
    const sockaddr_in me = FromUdpEndpoint(mPeer.LocalEndpoint());
    ASSERT_TRUE(WaitUntil([&] { return mSender->ReSendPost(me, Port(), last); }));
    EXPECT_EQ(Next().bytes, sent[last]);

    for (std::uint32_t wanted : {first, first + 1, first + 2})
    {
        std::vector<char> request = cDatagramPeer::Build(kTosResend, wanted);
        UdpPacketHeader header = ReadUdpPacketHeader(request.data());
        header.originAddr = htonl(0x7F000002);
        header.originPort = htons(Port());
        WriteUdpPacketHeader(request.data(), header);
        ASSERT_TRUE(mPeer.SendRaw(request, SenderEndpoint()));
    }
    // The first was evicted by the 257th; the next two come back byte for byte, in order.
    const PeerDatagram second = Next();
    EXPECT_EQ(second.bytes, sent[first + 1]);
    EXPECT_EQ(second.source, SenderEndpoint());
    EXPECT_EQ(Next().bytes, sent[first + 2]);
    EXPECT_FALSE(mPeer.Receive(200));
}

// A link carries on past 0xFFFFFFFF: the sender never gives 0 and the receiver takes 1 as the next number.
TEST(UdpLink, NumbersWrapWithoutZeroAndDeliveryGoesOn)
{
    cReceivingProgram program;
    ASSERT_TRUE(program.ok);
    cSender sender({program.recver.GetPort()}, 15004, false);
    sender.SetPacing(0);
    ASSERT_TRUE(sender.Initialize("127.0.0.1", "127.0.0.1", 1, 0x8000));
    ASSERT_TRUE(sender.SetLastSeq(program.recver.GetPort(), 0xFFFFFFFDu));
    for (const char* text : {"fe", "ff", "1", "2"})
        ASSERT_TRUE(sender.SendPacket(program.recver.GetPort(), kTosMessage, text,
                                      static_cast<std::uint16_t>(std::strlen(text))));
    ASSERT_TRUE(program.recver.WaitDelivered(4));
    EXPECT_EQ(program.recver.Delivered(), Texts({"fe", "ff", "1", "2"}));
    EXPECT_TRUE(program.Log().empty());
    sender.Shutdown(~0u);
}

TEST_F(UdpSenderTest, NumbersAfterTheTopStartAgainAtOne)
{
    EXPECT_EQ(Next().Header().tos, kTosHeartbeat);
    cManualClock clock(TickMs()); // still: no heartbeat between the datagrams
    ASSERT_TRUE(mSender->SetLastSeq(Port(), 0xFFFFFFFEu));
    for (const std::uint32_t expected : {0xFFFFFFFFu, 1u, 2u})
    {
        ASSERT_TRUE(mSender->SendPacket(Port(), kTosMessage, "x", 1));
        EXPECT_EQ(Next().Header().seq, expected);
    }
    EXPECT_FALSE(mSender->SetLastSeq(1, 5)) << "no destination at port 1";
}

// What went only to the destinations is never resent to another host of the peer networks.
TEST(UdpResend, OnlyHostsTheRingsDatagramsReachGetThemAgain)
{
    struct Case
    {
        const char* sendAddress;
        const char* requester;
        bool answered;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", true},        // the one destination host
        {"127.0.0.1", "127.0.0.2", false},       // another host of the peer networks
        {"127.255.255.255", "127.0.0.2", true}, // a host of the broadcast's network
    };
    cDatagramPeer destinationPort; // holds the destination port, so that no other test's program gets these
    ASSERT_TRUE(destinationPort.Open());
    const std::uint16_t port = destinationPort.LocalEndpoint().port();
    for (const Case& c : cases)
    {
        cSender sender({port}, 15'002, false);
        sender.SetPacing(0);
        ASSERT_TRUE(sender.Initialize(c.sendAddress, "127.0.0.1", 1, 0x8000));
        ASSERT_TRUE(sender.SendPacket(port, kTosMessage, "member login", 12));
        sockaddr_in destination{}, requester{};
        ASSERT_TRUE(ParseIpv4("127.0.0.1", destination));
        ASSERT_TRUE(ParseIpv4(c.requester, requester));
        ASSERT_TRUE(WaitUntil([&] { return sender.ReSendPost(destination, port, 1); })) << c.sendAddress;
        EXPECT_EQ(sender.ReSendPost(requester, port, 1), c.answered) << c.sendAddress << " " << c.requester;
        sender.Shutdown(~0u);
    }
}

TEST_F(UdpSenderTest, RequestForAnUnknownRingIsIgnored)
{
    EXPECT_FALSE(mSender->ReSendPost(FromUdpEndpoint(mPeer.LocalEndpoint()), 1, 1));
}

// Several receivers of one port on one host: broadcasts reach each, and each one's resend requests reach the one
// sender they concern.
TEST(UdpBroadcast, SeveralReceiversPerHostGetEveryDatagramAndTheirOwnResends)
{
    cManualClock clock(TickMs()); // still: each receiver asks once
    cReceivingProgram first;
    ASSERT_TRUE(first.ok);
    cReceivingProgram second(first.recver.GetPort());
    ASSERT_TRUE(second.ok);
    const asio::ip::udp::endpoint broadcast(asio::ip::make_address_v4("127.255.255.255"), first.recver.GetPort());

    cDatagramPeer origin;
    ASSERT_TRUE(origin.Open());
    ASSERT_TRUE(origin.SendRaw(cDatagramPeer::Build(kTosMessage, 1, "one"), broadcast));
    ASSERT_TRUE(origin.SendRaw(cDatagramPeer::Build(kTosMessage, 3, "three"), broadcast));
    std::vector<asio::ip::udp::endpoint> requesters;
    for (int i = 0; i < 2; ++i)
    {
        const auto request = origin.Receive();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->Header().tos, kTosResend);
        EXPECT_EQ(request->Header().seq, 2u);
        requesters.push_back(request->source);
    }
    EXPECT_NE(requesters[0], requesters[1]);
    for (const auto& requester : requesters)
        ASSERT_TRUE(origin.SendRaw(cDatagramPeer::Build(kTosMessage, 2, "two"), requester));
    for (cReceivingProgram* program : {&first, &second})
    {
        ASSERT_TRUE(program->recver.WaitDelivered(3));
        EXPECT_EQ(program->recver.Delivered(), Texts({"one", "two", "three"}));
    }
}

TEST(UdpBroadcast, SenderBroadcastsMessagesToEveryReceiver)
{
    cReceivingProgram first;
    ASSERT_TRUE(first.ok);
    cReceivingProgram second(first.recver.GetPort());
    ASSERT_TRUE(second.ok);
    cSender sender({first.recver.GetPort()}, 15004);
    sender.SetPacing(0);
    ASSERT_TRUE(sender.Initialize("127.255.255.255", "127.0.0.1", 1, 0x8000));
    for (const char* text : {"a", "b", "c"})
        ASSERT_TRUE(sender.SendPacket(first.recver.GetPort(), kTosMessage, text, 1));
    for (cReceivingProgram* program : {&first, &second})
    {
        ASSERT_TRUE(program->recver.WaitDelivered(3));
        EXPECT_EQ(program->recver.Delivered(), Texts({"a", "b", "c"}));
    }
    sender.Shutdown(~0u);
}
} // namespace
