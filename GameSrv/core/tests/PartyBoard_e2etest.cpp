// The party board across two channels of one server behind one login server: A puts an entry on the board and
// sees it on the first page, B on the other channel lists it, is refused when he names himself, applies to A, and
// A's acceptance makes the party of the two on both channels; A then takes the entry off the board.
#include <cstring>

#include "GameSrv/core/tests/PartyKit.h"
#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/PartyProtocol.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
class PartyBoardRun : public WorldProgramsRun
{
protected:
    PartyBoardRun()
    {
        mChannel = 15;
        mOtherChannels = {16};
        mAccountLevels = {{"a", 3}, {"b", 3}};
    }

    static cWorldClient& Client(InWorld& in) { return in.bot->Client(); }
    static std::u16string Name(const char16_t (&field)[PARTY_NAME_UNITS])
    {
        return std::u16string(field, std::char_traits<char16_t>::length(field));
    }

    static std::optional<std::uint32_t> Code(InWorld& in, std::uint8_t protocol)
    {
        return partykit::Code(Client(in), protocol);
    }
    // The rows of the next board page the bot receives.
    static std::vector<PartyMatchRow> Page(InWorld& in)
    {
        std::vector<PartyMatchRow> rows;
        const auto frame = chat::AwaitFrame(Client(in), NM_PARTY, NM_PARTY_MATCH_LIST);
        if (!frame || frame->payload.size() < sizeof(MsgPartyMatchListHead))
            return rows;
        MsgPartyMatchListHead head;
        std::memcpy(&head, frame->payload.data(), sizeof(head));
        if (frame->payload.size() != sizeof(head) + head.count * sizeof(PartyMatchRow))
            return rows;
        rows.resize(head.count);
        std::memcpy(rows.data(), frame->payload.data() + sizeof(head), rows.size() * sizeof(PartyMatchRow));
        return rows;
    }
    static const PartyMatchRow* Find(const std::vector<PartyMatchRow>& rows, std::uint32_t leader)
    {
        for (const PartyMatchRow& row : rows)
            if (static_cast<std::uint32_t>(row.leaderIdx) == leader)
                return &row;
        return nullptr;
    }
    static std::vector<std::uint32_t> Members(InWorld& in) { return partykit::Members(Client(in)); }
    static MsgPartyMatchJoinReq Apply(std::uint32_t partyIdx, const std::u16string& leader)
    {
        MsgPartyMatchJoinReq join{{NM_PARTY, NM_PARTY_MATCH_JOIN_REQ}, partyIdx, {}};
        std::memcpy(join.leader, leader.data(), leader.size() * sizeof(char16_t));
        return join;
    }

    const std::u16string nameA = TaggedName(u"Ma");
    const std::u16string nameB = TaggedName(u"Mb");
    InWorld a, b;
};
} // namespace

TEST_F(PartyBoardRun, AnApplicationThroughTheBoardMakesAPartyAcrossTheChannels)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    a = EnteredWorld("a", nameA, Channel(0));
    ASSERT_TRUE(a.bot);
    b = EnteredWorld("b", nameB, Channel(1));
    ASSERT_TRUE(b.bot);
    const auto A = static_cast<std::uint32_t>(a.characterIdx);
    const auto B = static_cast<std::uint32_t>(b.characterIdx);

    // A's entry is stored, shown to him, and heads the first page that follows.
    MsgPartyMatchAddReq entry{{NM_PARTY, NM_PARTY_MATCH_ADD_REQ}, {}, {5, 60, 1, 3, 2, 0x011}};
    std::memcpy(entry.title, u"Need a friend", 26);
    ASSERT_TRUE(Client(a).Send(entry));
    EXPECT_EQ(Code(a, NM_PARTY_MATCH_ADD_RESULT), 0u) << Client(a).LastError();
    const auto shown = chat::AwaitFrame(Client(a), NM_PARTY, NM_PARTY_MATCH_ENTRY);
    ASSERT_TRUE(shown && shown->payload.size() == sizeof(MsgPartyMatchEntry)) << Client(a).LastError();
    const PartyMatchRow* own = nullptr;
    const auto first = Page(a);
    own = Find(first, A);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(std::u16string(own->title), u"Need a friend");
    EXPECT_EQ(Name(own->leaderName), nameA);
    EXPECT_EQ(own->memberCount, 1);

    // B on the other channel finds it on the board.
    ASSERT_TRUE(Client(b).Send(MsgPartyMatchListReq{{NM_PARTY, NM_PARTY_MATCH_LIST_REQ}, 1}));
    const auto listed = Page(b);
    const PartyMatchRow* row = Find(listed, A);
    ASSERT_NE(row, nullptr) << Client(b).LastError();
    EXPECT_EQ(row->partyIdx, 0);
    EXPECT_EQ(row->levelMax, 60);

    // Refusals: an entry out of range, an application to oneself.
    MsgPartyMatchAddReq wrong = entry;
    wrong.filter.flags = 0x002;
    ASSERT_TRUE(Client(b).Send(wrong));
    EXPECT_EQ(Code(b, NM_PARTY_MATCH_ADD_RESULT), PARTY_BAD_ENTRY);
    ASSERT_TRUE(Client(b).Send(Apply(0, nameB)));
    EXPECT_EQ(Code(b, NM_PARTY_MATCH_JOIN_RESULT), PARTY_WRONG_NAME);

    // B applies; A, on the other channel, is asked and accepts: both are told of the party of the two.
    ASSERT_TRUE(Client(b).Send(Apply(0, nameA)));
    EXPECT_EQ(Code(b, NM_PARTY_MATCH_JOIN_RESULT), 0u);
    const auto asked = chat::AwaitFrame(Client(a), NM_PARTY, NM_PARTY_MATCH_ASKED);
    ASSERT_TRUE(asked && asked->payload.size() == sizeof(MsgPartyMatchAsked)) << Client(a).LastError();
    MsgPartyMatchAsked notice;
    std::memcpy(&notice, asked->payload.data(), sizeof(notice));
    EXPECT_EQ(Name(notice.name), nameB);
    ASSERT_TRUE(Client(a).Send(MsgPartyByteReq{{NM_PARTY, NM_PARTY_MATCH_REP_REQ}, PARTY_ANSWER_ACCEPT}));
    for (InWorld* in : {&a, &b})
    {
        EXPECT_EQ(Code(*in, NM_PARTY_ADD_RESULT), PARTY_INVITE_CREATED) << Client(*in).LastError();
        EXPECT_EQ(Members(*in), (std::vector<std::uint32_t>{A, B}));
    }

    // A, the party's leader, takes the entry off the board.
    ASSERT_TRUE(Client(a).Send(MsgHead{NM_PARTY, NM_PARTY_MATCH_DEL_REQ}));
    EXPECT_EQ(Code(a, NM_PARTY_MATCH_DEL_RESULT), 0u) << Client(a).LastError();
}
