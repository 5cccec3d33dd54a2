// Two channels of one server behind one login server: a bot in the world on the first asks for the second channel,
// confirms, is saved and moved, and enters the world on the second channel's world server with the same character.
#include <chrono>
#include <thread>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "tools/worldclient/MapChangeKit.h"

namespace
{
constexpr std::uint32_t FAR_PORTAL = 100101; // on map 1, far from the new characters' square
constexpr std::uint32_t CHANNEL_CLOSED = 4;

class ChannelChangeRun : public WorldProgramsRun
{
protected:
    ChannelChangeRun()
    {
        mChannel = 17;
        mOtherChannels = {18};
    }
};
} // namespace

TEST_F(ChannelChangeRun, BotMovesToTheOtherChannelsWorldServer)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    InWorld a = EnteredWorld("a", TaggedName(u"Cc"), Channel(0));
    ASSERT_TRUE(a.bot);

    // A portal out of the character's reach is refused, and the character stays in the world.
    EXPECT_FALSE(mapchange::TakePortal(*a.bot, FAR_PORTAL));

    // The first channel learns of the second from the login server's status list; until then it answers "closed".
    std::optional<MsgServerMove> move;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!move && std::chrono::steady_clock::now() < until)
    {
        std::uint32_t refusal = 0;
        move = mapchange::ChangeChannel(*a.bot, Channel(1), &refusal);
        if (!move)
        {
            ASSERT_EQ(refusal, CHANNEL_CLOSED) << a.bot->LastError();
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    ASSERT_TRUE(move) << "the second channel was never offered";
    EXPECT_EQ(mapchange::MoveAddress(*move), WorldAddress(1));

    cPreGameBot next(mScramble, a.bot->LoginIdx(), a.bot->MemberIdx());
    const auto in = mapchange::FollowMove(next, *move);
    ASSERT_TRUE(in) << next.LastError();
    EXPECT_EQ(in->result, 0u);
    EXPECT_EQ(in->channelNo, Channel(1));
}
