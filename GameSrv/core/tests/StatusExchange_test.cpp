// The status exchange with the login server seen from a world server, and the channel tables it keeps.
#include <gtest/gtest.h>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/core/tests/WorldLinkKit.h"
#include "common/tests/WaitUntil.h"

namespace
{
constexpr std::uint32_t kServer = 1;
constexpr std::uint32_t kChannel = 3;

class StatusExchange : public WorldLink
{
protected:
    void SetUp() override
    {
        WorldLink::SetUp();
        game = StartedGame(kChannel);
    }
    const ChannelTableEntry& Entry(std::uint32_t channel) { return game->Link().GetChannelTable()[channel - 1]; }
    static std::string Status(std::uint32_t channel, std::uint8_t status)
    {
        return cLinkPeer::Bytes(sChannelStatusMsg{SERVER_MSG_CHANNEL_STATUS, ChannelId(kServer, channel), status});
    }
    // The next channel status the login server receives.
    sChannelStatusMsg NextStatus()
    {
        const auto payload = login.ReceiveMessage(SERVER_MSG_CHANNEL_STATUS);
        EXPECT_TRUE(payload);
        return payload ? cLinkPeer::Read<sChannelStatusMsg>(*payload) : sChannelStatusMsg{};
    }

    std::unique_ptr<cGameProcess> game;
};
} // namespace

TEST_F(StatusExchange, TheLoginServersListAnswersTheAnnouncementOnce)
{
    const std::string list =
        cLinkPeer::StatusList({{ChannelId(kServer, kChannel), CHANNEL_RUNABLE}, {ChannelId(kServer, 1), 4}});
    ASSERT_TRUE(Switch(list));
    EXPECT_TRUE(game->StartUp().mRunStage & RUN_ECHO);
    EXPECT_EQ(game->StartUp().GetChannelStatus(), CHANNEL_RUNNING_S1);
    const sChannelStatusMsg answer = NextStatus();
    EXPECT_EQ(answer.channelId, ChannelId(kServer, kChannel));
    EXPECT_EQ(answer.state, CHANNEL_RUNNING_S1);
    // The own entry shows what the list said until a relay updates it.
    EXPECT_EQ(Entry(kChannel).open, 1);
    EXPECT_EQ(Entry(kChannel).status, CHANNEL_RUNABLE);
    EXPECT_EQ(Entry(1).status, 4);

    // The same list again: no second answer. The next status out is the answer to a status request.
    game->StartUp().mChannelStatus = 4;
    ASSERT_TRUE(Switch(list));
    ASSERT_TRUE(Switch(cLinkPeer::Bytes(sStatusRequestMsg{SERVER_MSG_STATUS_REQUEST})));
    EXPECT_EQ(NextStatus().state, 4);
}

TEST_F(StatusExchange, RetiringStatusesOfTheOwnChannelAreAnsweredWithTheCurrentLevel)
{
    game->StartUp().mChannelStatus = 3;
    for (const std::uint8_t retiring : {CHANNEL_FIN_WAIT1, CHANNEL_FIN_WAIT2, CHANNEL_LAST_ACK})
    {
        ASSERT_TRUE(Switch(Status(kChannel, retiring)));
        const sChannelStatusMsg answer = NextStatus();
        EXPECT_EQ(answer.channelId, ChannelId(kServer, kChannel));
        EXPECT_EQ(answer.state, 3) << int(retiring);
        EXPECT_EQ(Entry(kChannel).open, 0);
        EXPECT_EQ(Entry(kChannel).status, retiring);
    }
    // Status 1 once the level is past 1 changes nothing of our own.
    ASSERT_TRUE(Switch(Status(kChannel, CHANNEL_RUNABLE)));
    EXPECT_FALSE(game->StartUp().mRunStage & RUN_ECHO);
    EXPECT_EQ(game->StartUp().GetChannelStatus(), 3);
}

TEST_F(StatusExchange, TheChannelTableHoldsChannelsOneToFortyTwoAndStatusesUpToEleven)
{
    ASSERT_TRUE(Switch(cLinkPeer::StatusList({{ChannelId(kServer, 42), 5}, {ChannelId(kServer, 43), 5},
                                              {ChannelId(kServer, 0), 5}, {ChannelId(kServer, 7), 12}})));
    EXPECT_EQ(Entry(42).open, 1);
    EXPECT_EQ(Entry(42).status, 5);
    for (std::uint32_t channel = 1; channel < 42; ++channel)
        EXPECT_EQ(Entry(channel).status, 0) << channel;

    // Relayed statuses: 1 to 5 open the entry, 0 and 6 to 11 close it.
    for (const std::uint8_t status : {1, 2, 5, 6, 10, 11, 0})
    {
        ASSERT_TRUE(Switch(Status(8, status)));
        EXPECT_EQ(Entry(8).open, status >= 1 && status <= 5 ? 1 : 0) << int(status);
        EXPECT_EQ(Entry(8).status, status);
    }
}

TEST_F(StatusExchange, ThemeStatusIsStoredByTheBodysChannel)
{
    sThemeStatusMsg message{{SERVER_MSG_THEME_STATUS, ChannelId(kServer, 200)}, 2, 202};
    ASSERT_TRUE(Switch(cLinkPeer::Bytes(message)));
    const ThemeChannelSlot* slot = game->Link().GetThemeChannelSlot(202);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->originId, ChannelId(kServer, 200));
    EXPECT_EQ(slot->status, 2u);
    EXPECT_EQ(game->Link().GetThemeChannelSlot(200)->status, 0u);

    message.themeChannel = 300;
    message.status = 1;
    ASSERT_TRUE(Switch(cLinkPeer::Bytes(message)));
    for (const std::uint32_t channel : {200, 201, 203, 501, 701})
        EXPECT_EQ(game->Link().GetThemeChannelSlot(channel)->status, 0u) << channel;
    EXPECT_EQ(game->Link().GetThemeChannelSlot(202)->status, 2u);
}

TEST_F(StatusExchange, FrameLoopFailureNamesThePoolsOfThePartsThatExist)
{
    // The sender's I/O threads move its pool while its links come up: the line is checked against counts that
    // stayed the same across the logging.
    std::string expected;
    std::vector<std::string> caught;
    ASSERT_TRUE(WaitUntil([&] {
        std::uint32_t busy = 0, free = 0, total = 0, busyAfter = 0, freeAfter = 0, totalAfter = 0;
        mSender->GetIoContextCount(busy, free, total);
        const std::size_t from = log.size();
        game->LogPartPools();
        mSender->GetIoContextCount(busyAfter, freeAfter, totalAfter);
        expected = "Caught 'BackendThreadProc'. Reference 'cGameProcess::BackendThreadProc' - cSender - "
                   "I/O Context PagedPool(=" + std::to_string(busy) + ") NonePagedPool(=" + std::to_string(free) +
                   ") WorkingSetSize(=" + std::to_string(total) + ")";
        // No game database pool and no receiver here: only the sender's line.
        caught.clear();
        for (std::size_t i = from; i < log.size(); ++i)
            if (log[i].rfind("Caught", 0) == 0)
                caught.push_back(log[i]);
        return total > 0 && busy == busyAfter && free == freeAfter && total == totalAfter;
    }));
    EXPECT_EQ(caught, std::vector<std::string>{expected});
}
