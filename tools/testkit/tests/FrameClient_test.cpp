/*
 * Checks that WaitAvailable gives 0 on timeout or a lost connection and otherwise counts the
 * unread bytes, header included, without consuming them. The fixture connects the client to a peer
 * socket over real loopback TCP, and each test drives that peer. PeerSends numbers its frames from
 * 1, because ReadFrame refuses a wrong SEQ.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <asio.hpp>

#include "common/net/PacketHeader.h"
#include "tools/testkit/FrameClient.h"

namespace
{
// A peer on loopback that the client connects to, driven step by step from the test.
class FrameClientWait : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Accept and Connect both block, so one needs its own thread; the join makes mPeer ready
        // before the test body.
        std::thread accept([this] { mAcceptor.accept(mPeer); });
        ASSERT_TRUE(mClient.Connect("127.0.0.1", mAcceptor.local_endpoint().port())) << mClient.LastError();
        accept.join();
    }
    void PeerSends(const std::string& payload)
    {
        // The stated length counts the header too: "abc" gives 8 + 3 = 11.
        const auto frame = cFrameClient::BuildFrame(kFrameHlen, kTosKeepAlive,
                                                    std::uint16_t(sizeof(PacketHeader) + payload.size()), ++mPeerSeq,
                                                    payload);
        asio::write(mPeer, asio::buffer(frame));
    }

    asio::io_context mIo;
    asio::ip::tcp::acceptor mAcceptor{mIo, {asio::ip::address_v4::loopback(), 0}};
    asio::ip::tcp::socket mPeer{mIo};
    cFrameClient mClient{10'000};
    std::uint32_t mPeerSeq = 0;
};
} // namespace

TEST_F(FrameClientWait, NothingComesWithinTheWait)
{
    EXPECT_EQ(mClient.WaitAvailable(20), 0u);
}

TEST_F(FrameClientWait, TellsTheBytesThatAreWaiting)
{
    PeerSends("abc");
    // The 10 s is a ceiling: the wait ends once bytes are there.
    EXPECT_EQ(mClient.WaitAvailable(10'000), sizeof(PacketHeader) + 3);
    const auto frame = mClient.ReadFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(std::string(frame->payload.begin(), frame->payload.end()), "abc");
}

// The peer answers only once the client has asked, so the answer comes while the client waits.
TEST_F(FrameClientWait, WakesWhenAnAnswerArrivesDuringTheWait)
{
    std::thread answer([this] {
        // A keep-alive has no payload, so one header is the whole request.
        char request[sizeof(PacketHeader)];
        asio::read(mPeer, asio::buffer(request));
        PeerSends("reply");
    });
    ASSERT_TRUE(mClient.SendKeepAlive());
    EXPECT_EQ(mClient.WaitAvailable(10'000), sizeof(PacketHeader) + 5);
    answer.join();
}

TEST_F(FrameClientWait, ZeroOnceThePeerClosedAndWithoutAConnection)
{
    mPeer.close();
    EXPECT_EQ(mClient.WaitAvailable(10'000), 0u);
    mClient.Disconnect();
    EXPECT_EQ(mClient.WaitAvailable(10'000), 0u);
}
