/*
 * Checks the tap's counting with hand-built datagrams, then its sharing of a port over real
 * sockets. Datagram builds what the link would carry and From makes up an origin, so the first two
 * tests call Take directly and choose each sequence number, order and sender exactly. The last
 * test opens two sockets on one port and lets TapOne feed a separate tap from each.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/net/UdpPacketHeader.h"
#include "common/tests/FreePorts.h"
#include "tools/logtap/LogTap.h"

namespace
{
constexpr std::uint8_t RECORD = 9, LOGIN_RECORD = 5, MESSAGE = 6;

sockaddr_in From(std::uint16_t port)
{
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    source.sin_port = htons(port);
    return source;
}

// A datagram of the link: the header, then (for a record) the kind byte and a little of its fields.
std::string Datagram(std::uint8_t tos, std::uint32_t seq, std::uint8_t kind = 0)
{
    std::string datagram(kUdpHlen, '\0');
    // A heartbeat is the bare header; the other types get three bytes more, the kind first.
    if (tos != kTosHeartbeat)
        datagram += std::string{char(kind), 'x', 'y'};
    // The header is written last because its length field must cover the body already appended.
    WriteUdpPacketHeader(datagram.data(), {kUdpVerHlen, tos, std::uint16_t(datagram.size()), seq, 0, 0});
    return datagram;
}

struct sSent
{
    std::uint16_t from;
    std::string datagram;
};
} // namespace

TEST(LogTap, CountsRecordsByKindAndTheNumbersItNeverSaw)
{
    struct sCase
    {
        const char* what;
        std::vector<sSent> sent;
        std::uint64_t kind3, kind16, missed, malformed;
    };
    // The header still claims three bytes of body but only the kind byte is left, so the length
    // check alone must reject it.
    const std::string shortOne = Datagram(RECORD, 2, 3).substr(0, kUdpHlen + 1);
    // In the gap case, 4 after 1 leaves 2 and 3 missed, and the late 2 brings the count down to 1.
    // In the wrap case, 0 is never a valid number, so 1 directly follows 0xFFFFFFFF without a
    // miss, and 3 then leaves only 2 missed.
    const sCase cases[] = {
        {"records of both tos by kind; heartbeats and messages take numbers only",
         {{1, Datagram(RECORD, 7, 3)}, {1, Datagram(kTosHeartbeat, 8)}, {1, Datagram(LOGIN_RECORD, 9, 3)},
          {1, Datagram(MESSAGE, 10, 3)}, {1, Datagram(RECORD, 11, 16)}},
         2, 1, 0, 0},
        {"a gap is missed until its datagram comes late",
         {{1, Datagram(RECORD, 1, 3)}, {1, Datagram(RECORD, 4, 3)}, {1, Datagram(RECORD, 2, 3)}}, 3, 0, 1, 0},
        {"each origin has its own numbers",
         {{1, Datagram(RECORD, 5, 3)}, {2, Datagram(RECORD, 100, 3)}, {1, Datagram(RECORD, 6, 3)}}, 3, 0, 0, 0},
        {"the numbers go on across their wrap",
         {{1, Datagram(RECORD, 0xFFFF'FFFFu, 3)}, {1, Datagram(RECORD, 1, 3)}, {1, Datagram(RECORD, 3, 3)}}, 3, 0, 1,
         0},
        {"a length that is not the datagram's, or number 0, counts nothing",
         {{1, shortOne}, {1, Datagram(RECORD, 0, 3)}}, 0, 0, 0, 2},
    };
    for (const sCase& c : cases)
    {
        // A fresh tap for each case, as the expected positions and counts would otherwise carry
        // over.
        cLogTap tap;
        for (const sSent& sent : c.sent)
            tap.Take(From(sent.from), sent.datagram.data(), std::uint32_t(sent.datagram.size()));
        EXPECT_EQ(tap.Records(3), c.kind3) << c.what;
        EXPECT_EQ(tap.Records(16), c.kind16) << c.what;
        // The sum over all kinds shows that nothing was counted under a kind the case does not
        // name.
        EXPECT_EQ(tap.Records(0, 255), c.kind3 + c.kind16) << c.what;
        EXPECT_EQ(tap.Missed(), c.missed) << c.what;
        EXPECT_EQ(tap.Malformed(), c.malformed) << c.what;
    }
}

// The programs sign every datagram when the installation has a link key: the tap counts only those it can check.
TEST(LogTap, WithTheLinkKeyCountsOnlyDatagramsWithTheirValidCode)
{
    std::string error;
    const auto key = cLinkKey::FromHex(std::string(64, 'a'), error);
    const auto other = cLinkKey::FromHex(std::string(64, 'b'), error);
    ASSERT_TRUE(key && other) << error;
    // The code is appended after the header was written, so TLEN still gives the unsigned length.
    const auto signedBy = [](const cLinkKey& by, std::string datagram) {
        const cLinkKey::Mac mac = by.Sign(datagram.data(), datagram.size());
        return datagram.append(reinterpret_cast<const char*>(mac.data()), mac.size());
    };
    cLogTap keyed(key);
    cLogTap plain;
    // Only the first has this key's code; the last is one byte too short to hold even a code.
    for (const std::string& datagram : {signedBy(*key, Datagram(RECORD, 1, 3)), signedBy(*other, Datagram(RECORD, 2, 3)),
                                        Datagram(RECORD, 3, 3), std::string(kLinkMacBytes - 1, 'x')})
    {
        keyed.Take(From(1), datagram.data(), std::uint32_t(datagram.size()));
        plain.Take(From(1), datagram.data(), std::uint32_t(datagram.size()));
    }
    EXPECT_EQ(keyed.Records(3), 1u);
    EXPECT_EQ(keyed.Malformed(), 3u);
    // Without the key a signed datagram is longer than its TLEN says: only the unsigned one counts.
    EXPECT_EQ(plain.Records(3), 1u);
    EXPECT_EQ(plain.Malformed(), 3u);
}

// The collector's receiver and the tap both bind the port with SO_REUSEADDR: a broadcast reaches each of them.
TEST(LogTap, SharesTheBroadcastsOfThePortWithTheCollector)
{
    const std::uint16_t port = FreeUdpPorts<1>()[0];
    std::string error;
    // Both sockets must be bound before the first send, since UDP keeps nothing for a socket
    // opened later.
    const int collector = OpenTapSocket(port, error);
    const int tapSocket = OpenTapSocket(port, error);
    ASSERT_GE(collector, 0) << error;
    ASSERT_GE(tapSocket, 0) << error;

    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    // Without this option the system refuses a send to a broadcast address.
    ASSERT_EQ(::setsockopt(sender, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)), 0);
    sockaddr_in broadcast = From(port);
    // The broadcast address of the loopback network, so the datagrams stay on this host.
    broadcast.sin_addr.s_addr = inet_addr("127.255.255.255");
    for (std::uint32_t seq = 1; seq <= 3; ++seq)
    {
        const std::string datagram = Datagram(RECORD, seq, 3);
        ASSERT_EQ(::sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&broadcast),
                           sizeof(broadcast)),
                  ssize_t(datagram.size()));
    }
    cLogTap atCollector, atTap;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(TapOne(collector, atCollector, 10'000));
        ASSERT_TRUE(TapOne(tapSocket, atTap, 10'000));
    }
    EXPECT_EQ(atCollector.Records(3), 3u);
    EXPECT_EQ(atTap.Records(3), 3u);
    EXPECT_EQ(atTap.Missed(), 0u);
    // The unbound sender gets its port at the first send and keeps it, hence one origin.
    EXPECT_EQ(atTap.Origins(), 1u);
    for (const int fd : {collector, tapSocket, sender})
        ::close(fd);
}
