// The world server's receiver on the link: server messages reach the switch only from the peer networks.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <asio.hpp>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/core/tests/WorldLinkKit.h"
#include "common/tests/WaitUntil.h"

TEST_F(WorldLink, MessagesFromOutsideThePeerNetworksNeverReachTheSwitch)
{
    auto game = StartedGame(3, CHANNEL_RUNNING_S1);
    const std::string request = cLinkPeer::Bytes(sStatusRequestMsg{SERVER_MSG_STATUS_REQUEST});
    cLinkPeer outsider;
    ASSERT_TRUE(outsider.Open());
    {
        cPeerNetworks elsewhere;
        ASSERT_TRUE(elsewhere.Parse("10.0.0.0/8"));
        cGameRecver recver(*mSender);
        recver.SetPeerNetworks(elsewhere);
        ASSERT_TRUE(recver.Initialize("127.0.0.1", 0, 1, 32'768));
        ASSERT_TRUE(outsider.Send({asio::ip::make_address_v4("127.0.0.1"), recver.GetPort()}, kTosServerMessage,
                                  request));
        EXPECT_TRUE(WaitUntil([&] { return recver.GetRefusedCount() == 1; }));
    }
    // The same request within the networks of the configured addresses is answered, and that answer is the
    // first channel status the login server receives.
    game->StartUp().mChannelStatus = CHANNEL_RUNNING_S2;
    // The receiver hands the message to the game thread's inbox: this one stands in for that thread.
    std::atomic<bool> stop{false};
    std::thread gameThread([&] {
        while (!stop)
            game->WaitForTasks(5);
    });
    struct Joined
    {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Joined()
        {
            stop = true;
            thread.join();
        }
    } joined{stop, gameThread};
    cGameRecver recver(*mSender);
    ASSERT_TRUE(recver.Initialize("127.0.0.1", 0, 1, 32'768));
    ASSERT_TRUE(outsider.Send({asio::ip::make_address_v4("127.0.0.1"), recver.GetPort()}, kTosServerMessage, request));
    const auto answer = login.ReceiveMessage(SERVER_MSG_CHANNEL_STATUS);
    ASSERT_TRUE(answer);
    const auto status = cLinkPeer::Read<sChannelStatusMsg>(*answer);
    EXPECT_EQ(status.channelId, ChannelId(1, 3));
    EXPECT_EQ(status.state, CHANNEL_RUNNING_S2);
    EXPECT_EQ(recver.GetRefusedCount(), 0u);
}
