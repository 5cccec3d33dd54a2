// A guild across two channels of one server: A founds it at the guild NPC, B on the same channel is invited and
// joins, B changes to the other channel; both see the member list with each other online, and guild talk crosses
// the channels both ways.
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "tools/worldclient/MapChangeKit.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
constexpr std::uint32_t CHANNEL_CLOSED = 4;
// The guild master NPC of the sample map and where it stands.
constexpr std::uint32_t GUILD_NPC = 1004;
constexpr float NPC_X = 6400.0f;
constexpr float NPC_Y = 5700.0f;

class GuildChannelsRun : public WorldProgramsRun
{
protected:
    GuildChannelsRun()
    {
        mChannel = 25;
        mOtherChannels = {26};
        mAccountLevels = {{"a", 3}, {"b", 3}};
    }

    static cWorldClient& Client(InWorld& in) { return in.bot->Client(); }

    // The members of the next guild information, by character index, with their channels.
    static std::map<std::uint32_t, std::uint32_t> Members(InWorld& in)
    {
        std::map<std::uint32_t, std::uint32_t> members;
        const auto frame = chat::AwaitFrame(Client(in), NM_GUILD, NM_GUILD_INFO);
        if (!frame || frame->payload.size() < sizeof(MsgGuildInfo))
            return members;
        for (std::size_t at = sizeof(MsgGuildInfo); at + sizeof(GuildMemberEntry) <= frame->payload.size();
             at += sizeof(GuildMemberEntry))
        {
            GuildMemberEntry entry;
            std::memcpy(&entry, frame->payload.data() + at, sizeof(entry));
            members[entry.characterIdx] = entry.channelNo;
        }
        return members;
    }
    // The founder stands by the guild NPC with the level and money a guild costs.
    static void Founder(std::int32_t character)
    {
        PlaceCharacter(character, 1, NPC_X - 100.0f, NPC_Y);
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        const std::string update = "UPDATE TB_CHARACTER SET level = 20, money = 50000 WHERE character_idx = " +
                                   std::to_string(character);
        cSQLStatement& s = gameDb.Statement();
        s.Reset();
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)update.c_str(), SQL_NTS)));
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
    ASSERT_TRUE(Client(a).Send(MsgNpcTalkReq{{NM_NPC, NM_NPC_TALK_REQ}, GUILD_NPC}));
    const auto talk = AwaitRecord<MsgNpcTalkResult>(a, NM_NPC, NM_NPC_TALK_RESULT);
    ASSERT_TRUE(talk) << Client(a).LastError();
    ASSERT_EQ(talk->result, NPCTALK_OK);
    const std::string tag = std::to_string(std::time(nullptr) % 10'000'000);
    const std::u16string guildName = u"G" + std::u16string(tag.begin(), tag.end());
    MsgGuildCreateReq create{{NM_NPC, NM_NPC_GUILD_CREATE_REQ}, GUILD_NPC, {}};
    std::memcpy(create.name, guildName.data(), guildName.size() * sizeof(char16_t));
    ASSERT_TRUE(Client(a).Send(create));
    const auto created = AwaitRecord<MsgResult>(a, NM_NPC, NM_NPC_GUILD_CREATE_RESULT);
    ASSERT_TRUE(created) << Client(a).LastError();
    ASSERT_EQ(created->result, GUILD_CREATE_DONE);
    const auto summary = AwaitRecord<MsgGuildSummary>(a, NM_GUILD, NM_GUILD_SUMMARY);
    ASSERT_TRUE(summary) << Client(a).LastError();
    EXPECT_EQ(std::u16string(summary->guild.name), guildName);
    EXPECT_EQ(summary->guild.masterIdx, A);

    // B is invited and joins.
    MsgGuildInviteReq invite{{NM_GUILD, NM_GUILD_INVITE_REQ}, {}};
    std::memcpy(invite.name, nameB.data(), nameB.size() * sizeof(char16_t));
    ASSERT_TRUE(Client(a).Send(invite));
    const auto sent = AwaitRecord<MsgResult>(a, NM_GUILD, NM_GUILD_INVITE_RESULT);
    ASSERT_TRUE(sent) << Client(a).LastError();
    ASSERT_EQ(sent->result, GUILD_INVITE_SENT);
    ASSERT_TRUE(AwaitRecord<MsgGuildInvited>(b, NM_GUILD, NM_GUILD_INVITED)) << Client(b).LastError();
    ASSERT_TRUE(Client(b).Send(MsgGuildByteReq{{NM_GUILD, NM_GUILD_ANSWER_REQ}, GUILD_ANSWER_ACCEPT}));
    const auto joined = AwaitRecord<MsgGuildJoined>(b, NM_GUILD, NM_GUILD_ANSWER_RESULT);
    ASSERT_TRUE(joined) << Client(b).LastError();
    EXPECT_EQ(joined->guildIdx, summary->guild.guildIdx);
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
