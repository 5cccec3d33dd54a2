// The collector's side of the reliable link, end to end into the database.
#include <arpa/inet.h>

#include <asio.hpp>

#include "LogDemon/tests/LogDemonTestKit.h"
#include "common/tests/WaitProgress.h"
#include "tools/logwriter/LogRecordSender.h"
#include "tools/logwriter/LogRecordWriter.h"
#include "tools/testkit/DatagramPeer.h"

using namespace logtest;

namespace
{
class LogLinkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Connected()) << "the private database instance must run (scripts/db start)";
        collector = std::make_unique<cCollector>();
        ASSERT_TRUE(collector->ok);
    }
    void TearDown() override { collector.reset(); }
    // This test's records only: tests running side by side never see each other's rows.
    std::uint32_t Seed() const { return mBase; }
    std::string Where() const { return " WHERE host_name = '" + cLogRecordWriter::SampleHostName(Seed()) + "'"; }
    long Rows() { return db.Count("TB_SERVER_EVENT" + Where()); }
    std::string Record(int n) { return cLogRecordWriter::Sample(0, Seed(), std::string("r") + std::to_string(n)); }

    cLogDb db;
    std::unique_ptr<cCollector> collector;
    const std::uint32_t mBase = UniqueSeedBase();
};

TEST_F(LogLinkTest, OutOfOrderRecordsAreStoredInOrderWithOneResendRequest)
{
    cDatagramPeer peer(5'000);
    ASSERT_TRUE(peer.Open("127.0.0.1"));
    peer.SendRaw(cDatagramPeer::Build(9, 1, Record(1)), collector->Endpoint());
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1; }));

    peer.SendRaw(cDatagramPeer::Build(9, 3, Record(3)), collector->Endpoint());
    const auto request = peer.Receive();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Header().tos, kTosResend);
    EXPECT_EQ(request->Header().seq, 2u);
    EXPECT_EQ(ntohs(request->Header().originPort), collector->logPort);
    // 3 waits for 2: nothing more was stored.
    EXPECT_EQ(Rows(), 1);

    peer.SendRaw(cDatagramPeer::Build(9, 2, Record(2)), collector->Endpoint());
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 3; }));
    EXPECT_EQ(db.Query("SELECT message FROM TB_SERVER_EVENT" + Where() + " ORDER BY message"),
              (std::vector<std::vector<std::string>>{{"r1"}, {"r2"}, {"r3"}}));
    // Nothing else is asked for: at most the link's retry of the same request while 2 was on its way (the
    // collector's heartbeats may reach this port too: they are no request).
    while (const auto more = peer.Receive(300))
    {
        if (more->Header().tos == kTosResend)
        {
            EXPECT_EQ(more->Header().seq, 2u);
        }
    }
}

// Records lost in a gap the sender's ring cannot cover leave a line in the warning log, tracing or not.
TEST_F(LogLinkTest, GapBeyondTheRingIsAWarning)
{
    cDatagramPeer peer(5'000);
    ASSERT_TRUE(peer.Open("127.0.0.1"));
    peer.SendRaw(cDatagramPeer::Build(9, 1, Record(1)), collector->Endpoint());
    peer.SendRaw(cDatagramPeer::Build(9, 300, Record(300)), collector->Endpoint());
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 2; }));
    EXPECT_NE(collector->WarningLog().find(" : Packets: Loss = 00000002 - 0000012b\n"), std::string::npos)
        << collector->WarningLog();
}

TEST_F(LogLinkTest, OriginsAreTheFullAddressAndPort)
{
    // Two servers whose addresses end in the same two bytes, on the same port: two origins, two sequences.
    cDatagramPeer first(5'000), second(5'000);
    ASSERT_TRUE(first.Open("127.0.0.1"));
    ASSERT_TRUE(second.Open("127.1.0.1", first.LocalEndpoint().port()));
    first.SendRaw(cDatagramPeer::Build(9, 1, Record(1)), collector->Endpoint());
    second.SendRaw(cDatagramPeer::Build(9, 1, Record(2)), collector->Endpoint());
    first.SendRaw(cDatagramPeer::Build(9, 2, Record(3)), collector->Endpoint());
    second.SendRaw(cDatagramPeer::Build(9, 2, Record(4)), collector->Endpoint());
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 4; }));
    EXPECT_EQ(db.Query("SELECT message FROM TB_SERVER_EVENT" + Where() + " ORDER BY message"),
              (std::vector<std::vector<std::string>>{{"r1"}, {"r2"}, {"r3"}, {"r4"}}));
}

TEST_F(LogLinkTest, DatagramsFromOutsideThePeerNetworksAreRefused)
{
    cCollector guarded("PEER_NETWORKS: 127.0.0.2/32\n");
    ASSERT_TRUE(guarded.ok);
    cDatagramPeer outsider(5'000), peer(5'000);
    ASSERT_TRUE(outsider.Open("127.0.0.1"));
    ASSERT_TRUE(peer.Open("127.0.0.2"));
    outsider.SendRaw(cDatagramPeer::Build(9, 1, Record(1)), guarded.Endpoint());
    peer.SendRaw(cDatagramPeer::Build(9, 1, Record(2)), guarded.Endpoint());
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return guarded.Recver().GetRefusedCount() == 1; }));
    EXPECT_EQ(db.Query("SELECT message FROM TB_SERVER_EVENT" + Where()), (std::vector<std::vector<std::string>>{{"r2"}}));
}

TEST_F(LogLinkTest, AllRecordsArriveOnceThroughALossyLink)
{
    constexpr int kRecords = 10'000;
    // The writer sends to a relay on the collector's port at another loopback address; the relay drops 5 % of
    // the datagrams both ways, resend requests and answers included.
    cLogRecordSender writer(collector->logPort);
    ASSERT_TRUE(writer.Open("127.0.0.2", "127.0.0.1", 0));
    cDatagramPeer relay(5'000);
    ASSERT_TRUE(relay.Open("127.0.0.2", collector->logPort, true));
    relay.SetFaults({0.05, 0, 0, 7});
    const sockaddr_in source = writer.Sender().GetSourceAddress();
    relay.StartRelay({asio::ip::address_v4(ntohl(source.sin_addr.s_addr)), ntohs(source.sin_port)},
                     collector->Endpoint());

    // The writer keeps at most a window of records unconfirmed, well inside the 256 datagrams a sender keeps
    // for resending, so every loss can be repaired.
    constexpr std::uint64_t kWindow = 128;
    // Bounded by progress, not by time: a loaded machine repairs and stores more slowly, a stuck link not at all.
    const auto delivered = [&] { return collector->Recver().GetDeliveredCount(); };
    for (int i = 0; i < kRecords; ++i)
    {
        ASSERT_TRUE(WaitWhileProgressing([&] { return i < static_cast<int>(delivered() + kWindow); }, delivered))
            << "stuck at " << delivered();
        ASSERT_TRUE(writer.Send(Record(i)));
    }
    EXPECT_TRUE(WaitWhileProgressing([&] { return Rows() >= kRecords; }, [&] { return Rows(); })) << Rows();
    relay.StopRelay();
    EXPECT_GT(relay.Dropped(), 0u);
    EXPECT_EQ(Rows(), kRecords);
    EXPECT_EQ(db.Count("(SELECT DISTINCT message FROM TB_SERVER_EVENT" + Where() + ") AS d"), kRecords);
    EXPECT_EQ(collector->Pool().GetDroppedCount(), 0u);
}
} // namespace
