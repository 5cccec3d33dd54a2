// A guild across two channels of one server: A founds it at the guild NPC, B on the same channel is invited and
// joins, B changes to the other channel; both see the member list with each other online, and guild talk crosses
// the channels both ways.
#include <chrono>
#include <thread>

#include "GameSrv/core/tests/GuildRunKit.h"
#include "tools/worldclient/MapChangeKit.h"

namespace
{
constexpr std::uint32_t CHANNEL_CLOSED = 4;

class GuildChannelsRun : public GuildRun
{
protected:
    GuildChannelsRun()
    {
        mChannel = 25;
        mOtherChannels = {26};
        mAccountLevels = {{"a", 3}, {"b", 3}};
    }

    static void Talk(InWorld& speaker, const std::u16string& text, std::initializer_list<InWorld*> hearers)
    {
        TalkHeard(speaker, chat::GuildTalk(text), NM_CHAT_GUILD, text, hearers);
    }

    const std::u16string nameA = TaggedName(u"Ga");
    const std::u16string nameB = TaggedName(u"Gb");
    InWorld a, b;
};
} // namespace

TEST_F(GuildChannelsRun, AGuildIsOneAcrossTheChannels)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    a = EnteredWorld("a", nameA, Channel(0), Founder);
    ASSERT_TRUE(a.bot);
    b = EnteredWorld("b", nameB, Channel(0));
    ASSERT_TRUE(b.bot);
    const auto A = static_cast<std::uint32_t>(a.characterIdx);
    const auto B = static_cast<std::uint32_t>(b.characterIdx);

    // A talks to the guild NPC and founds the guild (a name no earlier run took).
    const std::u16string guildName = NewGuildName(u'G');
    const auto summary = Found(a, guildName);
    ASSERT_TRUE(summary);
    EXPECT_EQ(std::u16string(summary->guild.name), guildName);
    EXPECT_EQ(summary->guild.masterIdx, A);

    // B is invited and joins.
    const auto joined = Joined(a, b, nameB);
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, summary->guild.guildIdx);
    EXPECT_EQ(Members(b), (std::map<std::uint32_t, std::uint32_t>{{A, Channel(0)}, {B, Channel(0)}}));
    const auto added = AwaitRecord<MsgGuildUserAdd>(a, NM_GUILD, NM_GUILD_USER_ADD);
    ASSERT_TRUE(added) << Client(a).LastError();
    EXPECT_EQ(added->member.characterIdx, B);

    // B changes to the second channel, whose copy learnt of the guild and of him through the link.
    std::optional<MsgServerMove> move;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!move && std::chrono::steady_clock::now() < until)
    {
        std::uint32_t refusal = 0;
        move = mapchange::ChangeChannel(*b.bot, Channel(1), &refusal);
        if (!move)
        {
            ASSERT_EQ(refusal, CHANNEL_CLOSED) << b.bot->LastError();
            for (InWorld* waiting : {&a, &b})
                ASSERT_TRUE(Client(*waiting).KeepAlive()) << Client(*waiting).LastError();
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    ASSERT_TRUE(move) << "the second channel was never offered";
    b.bot = std::make_unique<cPreGameBot>(mScramble, b.bot->LoginIdx(), b.bot->MemberIdx());
    const auto in = mapchange::FollowMove(*b.bot, *move);
    ASSERT_TRUE(in) << b.bot->LastError();
    EXPECT_EQ(in->channelNo, Channel(1));
    EXPECT_EQ(Members(b), (std::map<std::uint32_t, std::uint32_t>{{A, Channel(0)}, {B, Channel(1)}}));
    // A sees B come in on the second channel.
    for (;;)
    {
        const auto connect = AwaitRecord<MsgGuildUserConnect>(a, NM_GUILD, NM_GUILD_USER_CONNECT);
        ASSERT_TRUE(connect) << Client(a).LastError();
        if (connect->login == 1)
        {
            EXPECT_EQ(connect->characterIdx, B);
            EXPECT_EQ(connect->channelNo, Channel(1));
            break;
        }
    }

    // Guild talk crosses the channels both ways.
    ASSERT_NO_FATAL_FAILURE(Talk(a, u"from the first", {&a, &b}));
    ASSERT_NO_FATAL_FAILURE(Talk(b, u"from the second", {&a, &b}));
}
