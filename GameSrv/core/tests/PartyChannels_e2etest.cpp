// A party across two channels of one server behind one login server: A invites B on the same channel, C on the
// other channel joins, all three see the members, party talk reaches all three in its own layout, B changes channel
// and stays in the party, and A's logout hands the lead on.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "GameSrv/core/tests/PartyKit.h"
#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/PartyProtocol.h"
#include "tools/worldclient/MapChangeKit.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
constexpr std::uint32_t CHANNEL_CLOSED = 4;

class PartyChannelsRun : public WorldProgramsRun
{
protected:
    PartyChannelsRun()
    {
        mChannel = 21;
        mOtherChannels = {22};
        mAccountLevels = {{"a", 3}, {"b", 3}, {"c", 3}};
    }

    static cWorldClient& Client(InWorld& in) { return in.bot->Client(); }

    static std::optional<std::uint32_t> Code(InWorld& in, std::uint8_t protocol)
    {
        return partykit::Code(Client(in), protocol);
    }
    // The member indexes of the next party list the bot receives.
    static std::vector<std::uint32_t> Members(InWorld& in) { return partykit::Members(Client(in)); }
    static std::optional<std::uint32_t> Notice(InWorld& in, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(Client(in), NM_PARTY, protocol);
        if (!frame || frame->payload.size() < sizeof(MsgPartyMember))
            return std::nullopt;
        MsgPartyMember notice;
        std::memcpy(&notice, frame->payload.data(), sizeof(notice));
        const std::uint32_t member = notice.characterIdx;
        return member;
    }
    static void Invite(InWorld& from, InWorld& to, const std::u16string& name)
    {
        MsgPartyAddReq invite{{NM_PARTY, NM_PARTY_ADD_REQ}, ePARTY_TYPE_NORMAL, {}};
        std::memcpy(invite.name, name.data(), name.size() * sizeof(char16_t));
        ASSERT_TRUE(Client(from).Send(invite));
        EXPECT_EQ(Code(from, NM_PARTY_ADD_RESULT), PARTY_INVITE_SENT);
        ASSERT_TRUE(chat::AwaitFrame(Client(to), NM_PARTY, NM_PARTY_INVITED)) << Client(to).LastError();
        ASSERT_TRUE(Client(to).Send(MsgPartyByteReq{{NM_PARTY, NM_PARTY_REP_REQ}, PARTY_ANSWER_ACCEPT}));
    }
    // Party talk as every hearer receives it, byte by byte: the speaker's index at 2, his name at 51 and the text
    // from 85 to the frame's end, without its terminator.
    static void Talk(InWorld& speaker, const std::u16string& name, const std::u16string& text,
                     std::initializer_list<InWorld*> hearers)
    {
        const std::string request = chat::PartyTalk(text);
        ASSERT_TRUE(Client(speaker).Send(request.data(), request.size()));
        for (InWorld* hearer : hearers)
        {
            const auto frame = chat::AwaitFrame(Client(*hearer), NM_CHAT, NM_CHAT_PARTY);
            ASSERT_TRUE(frame) << Client(*hearer).LastError();
            const auto& bytes = frame->payload;
            ASSERT_EQ(bytes.size(), 85 + 2 * text.size());
            std::uint32_t sender = 0;
            std::memcpy(&sender, bytes.data() + 2, sizeof(sender));
            EXPECT_EQ(sender, static_cast<std::uint32_t>(speaker.characterIdx));
            char16_t units[CHAT_NAME_UNITS];
            std::memcpy(units, bytes.data() + 51, sizeof(units));
            EXPECT_EQ(std::u16string(units, std::find(units, units + CHAT_NAME_UNITS, u'\0')), name);
            std::u16string said(text.size(), u'\0');
            std::memcpy(said.data(), bytes.data() + 85, 2 * said.size());
            EXPECT_EQ(said, text);
            // The kit reads the same.
            const auto line = chat::Read(*frame);
            ASSERT_TRUE(line);
            EXPECT_EQ(line->name, name);
            EXPECT_EQ(line->text, text);
        }
    }

    const std::u16string nameA = TaggedName(u"Pa");
    const std::u16string nameB = TaggedName(u"Pb");
    const std::u16string nameC = TaggedName(u"Pc");
    InWorld a, b, c;
};
} // namespace

TEST_F(PartyChannelsRun, APartyStaysOneAcrossTheChannels)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    a = EnteredWorld("a", nameA, Channel(0));
    ASSERT_TRUE(a.bot);
    b = EnteredWorld("b", nameB, Channel(0));
    ASSERT_TRUE(b.bot);
    c = EnteredWorld("c", nameC, Channel(1));
    ASSERT_TRUE(c.bot);
    const auto A = static_cast<std::uint32_t>(a.characterIdx);
    const auto B = static_cast<std::uint32_t>(b.characterIdx);
    const auto C = static_cast<std::uint32_t>(c.characterIdx);

    // A and B on the first channel make the party through the database.
    ASSERT_NO_FATAL_FAILURE(Invite(a, b, nameB));
    for (InWorld* in : {&a, &b})
    {
        EXPECT_EQ(Code(*in, NM_PARTY_ADD_RESULT), PARTY_INVITE_CREATED);
        EXPECT_EQ(Members(*in), (std::vector<std::uint32_t>{A, B}));
    }

    // C on the second channel is invited through the link and joins the party's copy there.
    ASSERT_NO_FATAL_FAILURE(Invite(a, c, nameC));
    EXPECT_EQ(Members(c), (std::vector<std::uint32_t>{A, B, C}));
    for (InWorld* in : {&a, &b})
    {
        const auto added = chat::AwaitFrame(Client(*in), NM_PARTY, NM_PARTY_USER_ADD);
        ASSERT_TRUE(added && added->payload.size() == sizeof(MsgPartyUserAdd)) << Client(*in).LastError();
        MsgPartyUserAdd notice;
        std::memcpy(&notice, added->payload.data(), sizeof(notice));
        EXPECT_EQ(notice.member.characterIdx, C);
        EXPECT_EQ(notice.member.slot, 2u);
    }

    // Party talk reaches all three, from either channel.
    ASSERT_NO_FATAL_FAILURE(Talk(a, nameA, u"from the first", {&a, &b, &c}));
    ASSERT_NO_FATAL_FAILURE(Talk(c, nameC, u"from the second", {&a, &b, &c}));

    // B changes to the second channel and is still a member there.
    std::optional<MsgServerMove> move;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!move && std::chrono::steady_clock::now() < until)
    {
        std::uint32_t refusal = 0;
        move = mapchange::ChangeChannel(*b.bot, Channel(1), &refusal);
        if (!move)
        {
            ASSERT_EQ(refusal, CHANNEL_CLOSED) << b.bot->LastError();
            // The others keep their connections while the channel is awaited, as a waiting client does.
            for (InWorld* waiting : {&a, &b, &c})
                ASSERT_TRUE(Client(*waiting).KeepAlive()) << Client(*waiting).LastError();
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    ASSERT_TRUE(move) << "the second channel was never offered";
    b.bot = std::make_unique<cPreGameBot>(mScramble, b.bot->LoginIdx(), b.bot->MemberIdx());
    const auto in = mapchange::FollowMove(*b.bot, *move);
    ASSERT_TRUE(in) << b.bot->LastError();
    EXPECT_EQ(in->channelNo, Channel(1));
    EXPECT_EQ(Members(b), (std::vector<std::uint32_t>{A, B, C}));
    ASSERT_NO_FATAL_FAILURE(Talk(a, nameA, u"still one party", {&b, &c}));

    // A logs out: the lead passes to the next member, and both see A leave.
    a.bot.reset();
    for (InWorld* member : {&b, &c})
    {
        EXPECT_EQ(Notice(*member, NM_PARTY_LEADER), B) << Client(*member).LastError();
        EXPECT_EQ(Notice(*member, NM_PARTY_USER_OUT), A) << Client(*member).LastError();
    }
}
