/*
 * Runs the UDP link with a shared key over loopback, from the raw datagram up to whole programs.
 * Hand-signed and forged datagrams go to a receiving program, a real sender's datagrams are read
 * back byte by byte, and a lossy relay joins two keyed ends. The last test loads key files from a
 * temporary folder. Sender and receiver must hold the same key, and the code covers exactly the
 * bytes that TLEN counts, header included.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/net/LinkKey.h"
#include "common/tests/TempFolder.h"
#include "common/tests/WaitUntil.h"
#include "common/tests/net_udp_peer.h"
#include "tools/testkit/DatagramPeer.h"

namespace
{
const std::string kHex = "00112233445566778899aabbccddeeff0123456789abcdef";

// The error text is discarded here; the key file test is the one that looks at reasons.
std::shared_ptr<const cLinkKey> Key(const std::string& hex = kHex)
{
    std::string error;
    return cLinkKey::FromHex(hex, error);
}

// The code is computed before it is appended, so it covers the header and payload only, and TLEN
// in the header stays as built.
std::vector<char> Signed(std::vector<char> datagram, const cLinkKey& key)
{
    const cLinkKey::Mac mac = key.Sign(datagram.data(), datagram.size());
    datagram.insert(datagram.end(), mac.begin(), mac.end());
    return datagram;
}

std::size_t CountLines(const std::vector<std::string>& lines, const std::string& part)
{
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
}
} // namespace

// With a key, a datagram acts only with the right code after its bytes: missing, wrong or for other bytes, it is
// dropped before the link sees it, counted and logged.
TEST(UdpLinkKey, DatagramsWithoutTheRightCodeAreDroppedAndTheSignedOneActs)
{
    const auto key = Key();
    cReceivingProgram program(0, nullptr, 0, {}, key);
    ASSERT_TRUE(program.ok);
    cDatagramPeer origin;
    ASSERT_TRUE(origin.Open());
    const auto to = Loopback(program.recver.GetPort());

    // The flipped bit is in the first payload byte, turning "kick" into "jick". Header and length
    // stay correct, so only the code can give the change away.
    std::vector<char> tampered = Signed(cDatagramPeer::Build(kTosMessage, 1, "kick"), *key);
    tampered[kUdpHlen] ^= 1;
    std::vector<char> truncatedCode = Signed(cDatagramPeer::Build(kTosMessage, 1, "kick"), *key);
    truncatedCode.pop_back();
    // The forged datagrams with a header use number 1, like the signed one sent after them. Had
    // one been accepted, its text would show up in the delivered list. The other key is 20 valid
    // bytes, so it differs in value and not in form.
    const std::vector<std::vector<char>> forged = {
        cDatagramPeer::Build(kTosMessage, 1, "no code"),
        Signed(cDatagramPeer::Build(kTosMessage, 1, "other key"), *Key(std::string(40, '7'))),
        tampered,
        truncatedCode,
        {'x'},
    };
    for (const auto& datagram : forged)
        ASSERT_TRUE(origin.SendRaw(datagram, to));
    ASSERT_TRUE(origin.SendRaw(Signed(cDatagramPeer::Build(kTosMessage, 1, "signed"), *key), to));

    ASSERT_TRUE(program.recver.WaitDelivered(1));
    // Polled, because the delivery alone does not promise that the count can already be read.
    EXPECT_TRUE(WaitUntil([&] { return program.recver.GetForgedCount() == forged.size(); }));
    EXPECT_EQ(program.recver.Delivered(), std::vector<std::string>{"signed"});
    EXPECT_EQ(CountLines(program.Log(), "without a valid link code"), forged.size());
    EXPECT_EQ(CountLines(program.Log(), "127.0.0.1:" + std::to_string(origin.LocalEndpoint().port())), forged.size());
}

// A keyed sender puts the code after the bytes TLEN counts; without a key the datagram is those bytes alone.
TEST(UdpLinkKey, SenderAppendsTheCodeOnlyWithAKey)
{
    for (const auto& key : {Key(), std::shared_ptr<const cLinkKey>()})
    {
        cDatagramPeer peer;
        ASSERT_TRUE(peer.Open());
        const std::uint16_t port = peer.LocalEndpoint().port();
        // The test reads whichever datagram arrives first, so no heartbeat may come before
        // "hello".
        cSender sender({port}, 15004, false);
        sender.SetLinkKey(key, {});
        sender.SetPacing(0);
        ASSERT_TRUE(sender.Initialize("127.0.0.1", "127.0.0.1", 1, 0x8000));
        ASSERT_TRUE(sender.SendPacket(port, kTosMessage, "hello", 5));
        const auto datagram = peer.Receive();
        ASSERT_TRUE(datagram);
        const std::size_t tlen = datagram->Header().tlen;
        // 14 header bytes plus 5 of payload give 19 with or without a key: TLEN never includes the
        // code.
        ASSERT_EQ(tlen, kUdpHlen + 5u);
        if (!key)
        {
            EXPECT_EQ(datagram->bytes.size(), tlen);
            continue;
        }
        ASSERT_EQ(datagram->bytes.size(), tlen + kLinkMacBytes);
        cLinkKey::Mac mac{};
        std::copy_n(datagram->bytes.begin() + tlen, mac.size(), mac.begin());
        EXPECT_TRUE(key->Verify(datagram->bytes.data(), tlen, mac));
    }
}

// Two keyed programs keep the whole link working, the largest datagram and the resend of a lost one included.
TEST(UdpLinkKey, KeyedProgramsDeliverInOrderWithResends)
{
    const auto key = Key();
    cDatagramPeer relay;
    ASSERT_TRUE(relay.Open());
    const std::uint16_t relayPort = relay.LocalEndpoint().port();
    cReceivingProgram program(0, nullptr, relayPort, {}, key);
    ASSERT_TRUE(program.ok);
    // Heartbeats matter here: they take numbers too, so one sent after the last message reveals
    // its loss, which no later message would.
    cSender sender({relayPort}, 15004);
    sender.SetLinkKey(key, {});
    sender.SetPacing(0);
    ASSERT_TRUE(sender.Initialize("127.0.0.1", "127.0.0.1", 1, 0x8000));
    // The sender's source port is read after Initialize, and the relay needs both ends.
    relay.StartRelay(Loopback(ntohs(sender.GetSourceAddress().sin_port)), Loopback(program.recver.GetPort()));
    PeerFaults faults;
    // At this chance per datagram, all 20 messages get through about once in 1,200 runs (0.7^20),
    // so the check that something was dropped is practically certain to hold.
    faults.drop = 0.3;
    relay.SetFaults(faults);

    // 32,754 bytes of payload fill the 0x8000 limit given to Initialize once the header is added.
    // The code then comes on top of that limit, so both ends need room for it.
    const std::string largest(0x8000 - kUdpHlen, 'L');
    std::vector<std::string> sent;
    for (int i = 0; i < 20; ++i)
        sent.push_back(i == 7 ? largest : "m" + std::to_string(i));
    for (const std::string& text : sent)
        ASSERT_TRUE(sender.SendPacket(relayPort, kTosMessage, text.data(),
                                      static_cast<std::uint16_t>(text.size())));
    ASSERT_TRUE(program.recver.WaitDelivered(sent.size()));
    EXPECT_EQ(program.recver.Delivered(), sent);
    // Resent datagrams must carry a valid code as well, or they would be counted here.
    EXPECT_EQ(program.recver.GetForgedCount(), 0u);
    EXPECT_GT(relay.Dropped(), 0u);
    relay.StopRelay();
    sender.Shutdown(~0u);
}

// The key file: owner-only, one LINK_KEY line of hex text of at least 16 bytes; the reasons never show the key.
TEST(UdpLinkKey, KeyFileIsOwnerOnlyHexOfSixteenBytesOrMore)
{
    cTempFolder folder("linkkey");
    struct Case
    {
        const char* text;
        mode_t mode;
        bool loads;
    };
    const Case cases[] = {
        {"LINK_KEY: 00112233445566778899aabbccddeeff\n", 0600, true},
        {"# installed\nLINK_KEY: 00112233445566778899AABBCCDDEEFF00\n", 0600, true},
        {"LINK_KEY: 00112233445566778899aabbccddeeff\n", 0640, false},
        {"LINK_KEY: 00112233445566778899aabbccddee\n", 0600, false},  // 15 bytes
        {"LINK_KEY: 00112233445566778899aabbccddeefg\n", 0600, false}, // not hex
        {"LINK_KEY: 00112233445566778899aabbccddeeff0\n", 0600, false}, // half a byte
        {"OTHER: 00112233445566778899aabbccddeeff\n", 0600, false},
    };
    for (const Case& c : cases)
    {
        const std::string path = (folder.Path() / "link.key").string();
        std::filesystem::remove(path);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Load reads it. The mode is set afterwards because the one given at creation depends on
        // the umask.
        std::ofstream(path) << c.text;
        ::chmod(path.c_str(), c.mode);
        std::string error;
        const auto key = cLinkKey::Load(path, error);
        EXPECT_EQ(key != nullptr, c.loads) << c.text;
        // Each case's key text starts with 0011, so finding it in the reason would mean that the
        // key leaked.
        EXPECT_EQ(error.find("0011"), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(cLinkKey::Load((folder.Path() / "absent").string(), error));
}
