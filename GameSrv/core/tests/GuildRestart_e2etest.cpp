// A guild outlives its world servers: A founds it at the guild NPC and B joins; both channels of the server stop
// and start again. A comes back on the first channel and B on the second: each is given the guild, loaded from the
// database at the start, with both members; A sees B come online on the other channel, and guild talk crosses.
#include <cstring>

#include "GameSrv/core/tests/GuildRunKit.h"

namespace
{
class GuildRestartRun : public GuildRun
{
protected:
    GuildRestartRun()
    {
        mChannel = 39;
        mOtherChannels = {40};
        mAccountLevels = {{"a", 3}, {"b", 3}};
    }
};
} // namespace

TEST_F(GuildRestartRun, AGuildWithMembersOnTwoChannelsSurvivesARestartOfBothWorldServers)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    const std::u16string nameB = TaggedName(u"Rb");
    InWorld a = EnteredWorld("a", TaggedName(u"Ra"), Channel(0), Founder);
    ASSERT_TRUE(a.bot);
    InWorld b = EnteredWorld("b", nameB, Channel(0));
    ASSERT_TRUE(b.bot);
    const auto A = static_cast<std::uint32_t>(a.characterIdx);
    const auto B = static_cast<std::uint32_t>(b.characterIdx);
    const std::u16string guildName = NewGuildName(u'R');
    const auto summary = Found(a, guildName);
    ASSERT_TRUE(summary);
    const auto guildIdx = Joined(a, b, nameB);
    ASSERT_TRUE(guildIdx);
    ASSERT_EQ(*guildIdx, summary->guild.guildIdx);

    // Both leave and both world servers stop (saving their guilds), then start again.
    a.bot.reset();
    b.bot.reset();
    for (std::size_t i = 0; i < WorldCount(); ++i)
        ASSERT_EQ(World(i).Interrupt(), 0) << World(i).Console();
    ASSERT_NO_FATAL_FAILURE(StartWorlds());

    // A, back on the first channel, is given the guild with B offline.
    InWorld aBack = ReEntered("a", a.characterIdx, Channel(0));
    ASSERT_TRUE(aBack.bot);
    const auto shownA = Shown(aBack);
    ASSERT_TRUE(shownA) << Client(aBack).LastError();
    // The packed record's fields are copied out before they are compared.
    const std::uint32_t guildOfA = shownA->info.guild.guildIdx;
    const std::uint32_t masterOfA = shownA->info.guild.masterIdx;
    EXPECT_EQ(guildOfA, *guildIdx);
    EXPECT_EQ(masterOfA, A);
    char16_t name[sizeof(GuildShownInfo::name) / sizeof(char16_t) + 1] = {};
    std::memcpy(name, &shownA->info.guild.name, sizeof(GuildShownInfo::name));
    EXPECT_EQ(std::u16string(name), guildName);
    EXPECT_EQ(shownA->members, (std::map<std::uint32_t, std::uint32_t>{{A, Channel(0)}, {B, 0}}));

    // B, back on the second channel, is given the same guild there.
    InWorld bBack = ReEntered("b", b.characterIdx, Channel(1));
    ASSERT_TRUE(bBack.bot);
    const auto shownB = Shown(bBack);
    ASSERT_TRUE(shownB) << Client(bBack).LastError();
    const std::uint32_t guildOfB = shownB->info.guild.guildIdx;
    const std::uint32_t masterOfB = shownB->info.guild.masterIdx;
    EXPECT_EQ(guildOfB, *guildIdx);
    EXPECT_EQ(masterOfB, A);
    ASSERT_EQ(shownB->members.size(), 2u);
    EXPECT_TRUE(shownB->members.contains(A));
    EXPECT_EQ(shownB->members.at(B), Channel(1));

    // A hears B come in on the second channel, and guild talk crosses both ways.
    for (;;)
    {
        const auto connect = AwaitRecord<MsgGuildUserConnect>(aBack, NM_GUILD, NM_GUILD_USER_CONNECT);
        ASSERT_TRUE(connect) << Client(aBack).LastError();
        const std::uint32_t who = connect->characterIdx;
        if (who == B && connect->login == 1)
        {
            const std::uint32_t channel = connect->channelNo;
            EXPECT_EQ(channel, Channel(1));
            break;
        }
    }
    for (auto [speaker, text] : {std::pair{&aBack, u"from the first"}, std::pair{&bBack, u"from the second"}})
        ASSERT_NO_FATAL_FAILURE(
            TalkHeard(*speaker, chat::GuildTalk(text), NM_CHAT_GUILD, text, {&aBack, &bBack}));
}
