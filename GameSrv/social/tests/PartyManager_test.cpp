// The party manager against a stand-in server: invitation refusals in their order, answers and the party's
// creation, the 15,000 ms invitation and 30,000 ms roll deadlines on an injected clock, leaving by logout, the item
// rules, and the mirroring between two channels (each a manager of its own).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GameSrv/social/tests/PartyTestHost.h"

namespace
{
// Each test drives the manager through its requests and reads the outcome from the fake host. Time
// passes when a test raises mHost.now, and deadlines take effect when Run is called with it.
class PartyManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mHost.Add(1, u"Aria");
        mHost.Add(2, u"Brin");
        mHost.Add(3, u"Cato");
        mHost.Add(4, u"Dara");
        mParties.SetHost(&mHost);
        ASSERT_TRUE(mParties.Init(0));
    }

    // A party made by invitation and the database's answer with index `partyIdx`.
    void Form(std::uint32_t leader, std::uint32_t member, const char16_t* name, std::uint32_t partyIdx = 500)
    {
        ASSERT_EQ(mParties.Invite(leader, ePARTY_TYPE_NORMAL, name), PARTY_INVITE_SENT);
        ASSERT_EQ(mParties.Answer(member, PARTY_ANSWER_ACCEPT), 0u);
        // Calling back() on an empty vector is undefined, so a missing insert must stop the helper
        // here.
        ASSERT_FALSE(mHost.inserts.empty());
        const auto [first, second] = mHost.inserts.back();
        mParties.PartyCreated(static_cast<std::int32_t>(partyIdx), ePARTY_TYPE_NORMAL, first, second);
    }
    // For a leader who already has a party. The acceptance adds the member directly, so no insert
    // has to be answered as in Form.
    void Join(std::uint32_t leader, std::uint32_t member, const char16_t* name)
    {
        ASSERT_EQ(mParties.Invite(leader, ePARTY_TYPE_NORMAL, name), PARTY_INVITE_SENT);
        ASSERT_EQ(mParties.Answer(member, PARTY_ANSWER_ACCEPT), 0u);
    }

    FakeHost mHost;
    cPartyManager mParties;
};
} // namespace

// Where two reasons apply, the earlier check decides the code. In the first case Aria is busy and
// also invites herself: the answer is 13 and not the 2 for being busy.
TEST_F(PartyManagerTest, InvitationRefusalsInTheirOrder)
{
    struct Case
    {
        const char* what;
        std::function<void(FakeHost&)> arrange;
        std::uint8_t kind;
        const char16_t* target;
        std::uint32_t code;
    };
    // Code 2 serves a busy requester and a busy target alike, and 17 covers the kind of server as
    // well as the map the target stands on.
    const Case cases[] = {
        {"self before anything", [](FakeHost& h) { h.here[1].candidate.busy = true; }, 0, u"Aria", 13},
        {"requester busy", [](FakeHost& h) { h.here[1].candidate.busy = true; }, 0, u"Brin", 2},
        {"normal kind on a PvP server", [](FakeHost& h) { h.kind = PARTY_SERVER_PVP; }, 0, u"Brin", 17},
        {"union on a theme server", [](FakeHost& h) { h.kind = PARTY_SERVER_THEME; }, 1, u"Brin", 17},
        {"target busy", [](FakeHost& h) { h.here[2].candidate.busy = true; }, 0, u"Brin", 2},
        {"target not in the world", [](FakeHost& h) { h.here[2].candidate.inWorld = false; }, 0, u"Brin", 10},
        {"target refuses invitations", [](FakeHost& h) { h.here[2].candidate.refusesInvites = true; }, 0, u"Brin",
         12},
        {"target on a PvP map", [](FakeHost& h) { h.here[2].candidate.map = 101; }, 0, u"Brin", 17},
        {"union to a room map", [](FakeHost& h) { h.here[2].candidate.map = 202; }, 1, u"Brin", 17},
    };
    for (const Case& test : cases)
    {
        FakeHost host;
        host.Add(1, u"Aria");
        host.Add(2, u"Brin");
        test.arrange(host);
        cPartyManager parties;
        parties.SetHost(&host);
        EXPECT_EQ(parties.Invite(1, test.kind, test.target), test.code) << test.what;
        // A refused invitation must leave no trace, or the requester could not invite anyone else.
        EXPECT_EQ(parties.StateOf(1), ePARTY_STATE_NONE) << test.what;
    }
}

TEST_F(PartyManagerTest, InvitationRefusalsOfPartiesAndPendingInvitations)
{
    ASSERT_EQ(mParties.Invite(1, ePARTY_TYPE_NORMAL, u"Brin"), PARTY_INVITE_SENT);
    // One invitation at a time: as long as Brin has not answered, Aria cannot invite Cato either.
    EXPECT_EQ(mParties.Invite(1, ePARTY_TYPE_NORMAL, u"Cato"), PARTY_INVITE_INVITING);
    EXPECT_EQ(mParties.Invite(2, ePARTY_TYPE_NORMAL, u"Cato"), PARTY_INVITE_BUSY); // invited and busy
    // The one who was asked counts as busy for a third player too.
    EXPECT_EQ(mParties.Invite(3, ePARTY_TYPE_NORMAL, u"Brin"), PARTY_INVITE_BUSY);
    ASSERT_EQ(mParties.Answer(2, PARTY_ANSWER_ACCEPT), 0u);
    mParties.PartyCreated(500, ePARTY_TYPE_NORMAL, mHost.inserts[0].first, mHost.inserts[0].second);
    EXPECT_EQ(mParties.Invite(2, ePARTY_TYPE_NORMAL, u"Cato"), PARTY_INVITE_NOT_LEADER);
    // Brin's membership is reported even though Cato is free and Brin is no longer busy.
    EXPECT_EQ(mParties.Invite(3, ePARTY_TYPE_NORMAL, u"Brin"), PARTY_INVITE_HAS_PARTY);
    for (std::uint32_t idx = 10; idx < 14; ++idx)
    {
        // The indices 10 to 13 give the names Mk, Ml, Mm and Mn. Four joins on top of the two
        // founders fill the party's six places.
        const std::u16string name = u"M" + std::u16string(1, char16_t(u'a' + idx));
        mHost.Add(idx, name.c_str());
        Join(1, idx, name.c_str());
    }
    EXPECT_EQ(mParties.FindParty(500)->GetCount(), 6u);
    EXPECT_EQ(mParties.Invite(1, ePARTY_TYPE_NORMAL, u"Cato"), PARTY_INVITE_FULL);
}

TEST_F(PartyManagerTest, AnAcceptedInvitationMakesThePartyWithTheDatabasesIndex)
{
    Form(1, 2, u"Brin");
    const cParty* party = mParties.FindParty(500);
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(party->GetLeader(), 1u);
    // A new party starts with item rule 1, which is why setting 1 again is refused in the item
    // rule test.
    EXPECT_EQ(party->GetItemRule(), 1u);
    for (std::uint32_t idx : {1u, 2u})
    {
        EXPECT_EQ(mHost.Results(idx, NM_PARTY_ADD_RESULT).back(), PARTY_INVITE_CREATED);
        EXPECT_TRUE(mHost.Got(idx, NM_PARTY_LIST));
        EXPECT_EQ(mParties.StateOf(idx), ePARTY_STATE_MEMBER);
    }
    // The invitation had made Brin busy; the flag must be gone once the party stands.
    EXPECT_FALSE(mHost.here[2].candidate.busy);
    // The last mirrored message announces the new party to the other channels. Its size shows that
    // the full record was sent and not just the head.
    PartySyncHead head{};
    std::memcpy(&head, mHost.mirrored.back().data(), sizeof(head));
    EXPECT_EQ(head.kind, PSP_NEW_PARTY);
    EXPECT_EQ(mHost.mirrored.back().size(), sizeof(PartySyncNewParty));
}

TEST_F(PartyManagerTest, RefusingAndFailedCreation)
{
    ASSERT_EQ(mParties.Invite(1, ePARTY_TYPE_NORMAL, u"Brin"), PARTY_INVITE_SENT);
    EXPECT_EQ(mParties.Answer(2, PARTY_ANSWER_REFUSE), PARTY_ANSWERED_REFUSE);
    EXPECT_EQ(mHost.Results(1, NM_PARTY_ADD_RESULT), (std::vector<std::uint32_t>{PARTY_INVITE_REFUSED}));
    EXPECT_EQ(mParties.StateOf(1), ePARTY_STATE_NONE);
    // The refusal used the invitation up, so a late acceptance finds nothing to accept.
    EXPECT_EQ(mParties.Answer(2, PARTY_ANSWER_ACCEPT), PARTY_NOT_FOUND);
    ASSERT_EQ(mParties.Invite(1, ePARTY_TYPE_NORMAL, u"Brin"), PARTY_INVITE_SENT);
    ASSERT_EQ(mParties.Answer(2, PARTY_ANSWER_ACCEPT), 0u);
    // Index 0 is the database's failure. The insert at position 0 is the one of the second
    // invitation, because the refused one never reached the database.
    mParties.PartyCreated(0, ePARTY_TYPE_NORMAL, mHost.inserts[0].first, mHost.inserts[0].second);
    EXPECT_EQ(mHost.Results(1, NM_PARTY_ADD_RESULT).back(), PARTY_INVITE_NO_PARTY);
    // The two sides learn of the failure by different messages: the inviter by the result of his
    // invitation, the invited one by the result of his answer.
    EXPECT_EQ(mHost.Results(2, NM_PARTY_REP_RESULT).back(), PARTY_NOT_FOUND);
    EXPECT_EQ(mParties.PartyCount(), 0u);
}

TEST_F(PartyManagerTest, AnInvitationNobodyAnswersEndsAfter15000Ms)
{
    ASSERT_EQ(mParties.Invite(1, ePARTY_TYPE_NORMAL, u"Brin"), PARTY_INVITE_SENT);
    // At exactly 15,000 ms the invitation still stands; it ends at 15,001. The roll differs and
    // ends at exactly 30,000.
    mHost.now += PARTY_INVITE_MS;
    mParties.Run(mHost.now);
    EXPECT_TRUE(mHost.Results(1, NM_PARTY_ADD_RESULT).empty());
    mHost.now += 1;
    mParties.Run(mHost.now);
    EXPECT_EQ(mHost.Results(1, NM_PARTY_ADD_RESULT), (std::vector<std::uint32_t>{PARTY_INVITE_EXPIRED}));
    EXPECT_EQ(mParties.StateOf(1), ePARTY_STATE_NONE);
    // An answer after the deadline is treated as if there had been no invitation.
    EXPECT_EQ(mParties.Answer(2, PARTY_ANSWER_ACCEPT), PARTY_NOT_FOUND);
}

TEST_F(PartyManagerTest, ALeadersLogoutHandsTheLeadOnAndAMembersDissolvesAPartyOfTwo)
{
    Form(1, 2, u"Brin");
    Join(1, 3, u"Cato");
    mParties.Logout(1);
    // This pointer is good until the next logout, which dissolves the party. After that the test
    // asks FindParty again and no longer uses it.
    cParty* party = mParties.FindParty(500);
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(party->GetLeader(), 2u);
    EXPECT_EQ(party->GetCount(), 2u);
    EXPECT_TRUE(mHost.Got(3, NM_PARTY_LEADER));
    // Cato is a plain member, but a party of two cannot lose anyone and go on, so Brin is told of
    // its end and has no party any more.
    mParties.Logout(3);
    EXPECT_EQ(mParties.FindParty(500), nullptr);
    EXPECT_TRUE(mHost.Got(2, NM_PARTY_DISSOLVED));
    EXPECT_EQ(mParties.PartyOf(2), 0u);
}

TEST_F(PartyManagerTest, LeavingExpellingAndTheLeader)
{
    Form(1, 2, u"Brin");
    Join(1, 3, u"Cato");
    Join(1, 4, u"Dara");
    EXPECT_EQ(mParties.Throw(2, 3), PARTY_NOT_LEADER);
    // An index outside the party is refused with another code than a request from someone who does
    // not lead.
    EXPECT_EQ(mParties.Throw(1, 99), PARTY_REFUSED);
    EXPECT_EQ(mParties.Throw(1, 4), PARTY_DONE);
    EXPECT_TRUE(mHost.Got(4, NM_PARTY_REMOVED));
    EXPECT_EQ(mParties.ChangeLeader(2, 3), PARTY_NOT_LEADER);
    // Dara was expelled just above, so the lead cannot go to him.
    EXPECT_EQ(mParties.ChangeLeader(1, 4), PARTY_REFUSED);
    EXPECT_EQ(mParties.ChangeLeader(1, 3), PARTY_DONE);
    // Aria is a plain member by now. Three members become two, Brin and Cato, and the party stays.
    EXPECT_EQ(mParties.Leave(1), PARTY_DONE);
    EXPECT_EQ(mParties.FindParty(500)->GetCount(), 2u);
    EXPECT_EQ(mParties.Leave(2), PARTY_DONE); // two left: dissolved
    EXPECT_EQ(mParties.PartyCount(), 0u);
    // Someone without a party gets the code for not being the leader.
    EXPECT_EQ(mParties.Leave(2), PARTY_NOT_LEADER);
}

TEST_F(PartyManagerTest, ItemRulesZeroAndSevenAreRefusedAndAnyOtherIsStored)
{
    Form(1, 2, u"Brin");
    struct Case
    {
        std::uint32_t who;
        std::int32_t rule;
        std::uint32_t code;
    };
    // The cases run on the same party and build on each other. Rule 1 gives code 1 because it is
    // already in force, the same code Brin gets as a plain member; 6, 8 and -1 are then stored in
    // turn.
    for (const Case& test : {Case{1, 0, 2}, Case{1, 7, 2}, Case{2, 3, 1}, Case{1, 1, 1}, Case{1, 6, 0},
                             Case{1, 8, 0}, Case{1, -1, 0}})
        EXPECT_EQ(mParties.SetItemRule(test.who, test.rule), test.code) << test.rule;
    // The rule is kept in eight bits, so the -1 stored last reads back as 255.
    EXPECT_EQ(mParties.FindParty(500)->GetItemRule(), 255u);
}

TEST_F(PartyManagerTest, ARollEndsAt30000MsOrWhenEveryMemberAnswered)
{
    Form(1, 2, u"Brin");
    EXPECT_EQ(mParties.StartRoll(2), PARTY_REFUSED);
    ASSERT_EQ(mParties.StartRoll(1), PARTY_DONE);
    // While a roll is running the leader himself gets the code for not being the leader.
    EXPECT_EQ(mParties.StartRoll(1), PARTY_NOT_LEADER);
    EXPECT_EQ(mParties.SetRoll(1, 42), PARTY_DONE);
    // At 29,999 ms the roll is still open because Brin has not answered. One millisecond later it
    // ends without his number.
    mHost.now += PARTY_ROLL_MS - 1;
    mParties.Run(mHost.now);
    EXPECT_FALSE(mHost.Got(1, NM_PARTY_ROLL_RESULT));
    mHost.now += 1;
    mParties.Run(mHost.now);
    EXPECT_TRUE(mHost.Got(1, NM_PARTY_ROLL_RESULT));
    EXPECT_FALSE(mParties.FindParty(500)->IsRolling());

    // Removes the first roll's result, so the check below can only be met by the second roll.
    mHost.sent.clear();
    ASSERT_EQ(mParties.StartRoll(1), PARTY_DONE);
    EXPECT_EQ(mParties.SetRoll(1, 42), PARTY_DONE);
    EXPECT_EQ(mParties.SetRoll(2, 7), PARTY_DONE);
    // The clock has not moved since the roll began: both answers are in, and the next Run closes
    // it at once.
    mParties.Run(mHost.now);
    ASSERT_TRUE(mHost.Got(2, NM_PARTY_ROLL_RESULT));
    // The result lists one entry for each of the two members behind its head.
    EXPECT_EQ(mHost.sent[2].back().size(), sizeof(MsgPartyRollResultHead) + 2 * sizeof(PartyRollEntry));
}

TEST_F(PartyManagerTest, AMirroredPartyOfThreeIsBuiltWithTheMessagesLeader)
{
    Form(1, 2, u"Brin");
    Join(1, 3, u"Cato");
    // The lead goes to the member who joined last, so a copy that simply took the first member as
    // leader would be noticed.
    ASSERT_EQ(mParties.ChangeLeader(1, 3), PARTY_DONE);
    // Leaves exactly the two messages that MoveServer sends, which the count further down relies
    // on.
    mHost.mirrored.clear();
    mParties.MoveServer(2, CHANNEL_2); // the whole party, then the move

    FakeHost other;
    other.id = CHANNEL_2;
    cPartyManager mirror;
    mirror.SetHost(&other);
    ASSERT_EQ(mHost.mirrored.size(), 2u);
    // An echo of one's own message and a message of another server change nothing.
    mirror.ApplySync(CHANNEL_2, CHANNEL_2, mHost.mirrored[0].data(), mHost.mirrored[0].size());
    // The sender is compared with the receiver by server as well as by channel number. Without
    // that check this message would already have built the party.
    mirror.ApplySync(ChannelId(2, 1), CHANNEL_2, mHost.mirrored[0].data(), mHost.mirrored[0].size());
    EXPECT_EQ(mirror.PartyCount(), 0u);
    for (const auto& body : mHost.mirrored)
        mirror.ApplySync(CHANNEL_1, CHANNEL_2, body.data(), static_cast<std::uint32_t>(body.size()));
    const cParty* copy = mirror.FindParty(500);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCount(), 3u);
    // The leader comes from the message and not from the order of the members.
    EXPECT_EQ(copy->GetLeader(), 3u);
    EXPECT_EQ(copy->GetRecord(1).level, 10);

    // The moving member arrives there and is a member again.
    other.Add(2, u"Brin");
    // The copy of the party and the move were applied before. The arrival joins the two, so Brin
    // belongs to party 500 on this channel.
    mirror.Arrive(2);
    EXPECT_EQ(mirror.PartyOf(2), 500u);

    // A move addressed to another channel is not kept.
    PartySyncMember move{{PSP_MOVE_SERVER, ChannelId(1, 3)}, 500, 3};
    other.Add(3, u"Cato");
    mirror.ApplySync(CHANNEL_1, CHANNEL_2, reinterpret_cast<const char*>(&move), sizeof(move));
    // Cato is in the copied party, but his move named channel 3. Arriving here therefore does not
    // make him a member on this channel.
    mirror.Arrive(3);
    EXPECT_EQ(mirror.PartyOf(3), 0u);
}

TEST_F(PartyManagerTest, ChangesOfAnotherChannelReachTheCopy)
{
    Form(1, 2, u"Brin");
    Join(1, 3, u"Cato");
    FakeHost other;
    other.id = CHANNEL_2;
    cPartyManager mirror;
    mirror.SetHost(&other);
    // Delivers one message as sent by the first channel and received by the second.
    const auto apply = [&](const std::vector<char>& body) {
        mirror.ApplySync(CHANNEL_1, CHANNEL_2, body.data(), static_cast<std::uint32_t>(body.size()));
    };
    mHost.mirrored.clear();
    mParties.MoveServer(3, CHANNEL_2);
    for (const auto& body : mHost.mirrored)
        apply(body);
    other.Add(3, u"Cato");
    mirror.Arrive(3);
    // The copy exists on the other channel now. What is queued from here on are the changes alone,
    // so the checks show that they suffice without sending the whole party again.
    mHost.mirrored.clear();
    ASSERT_EQ(mParties.SetItemRule(1, 4), PARTY_DONE);
    // The lead passes to Brin before Aria logs out, and the messages are applied in that same
    // order.
    ASSERT_EQ(mParties.ChangeLeader(1, 2), PARTY_DONE);
    mParties.Logout(1);
    for (const auto& body : mHost.mirrored)
        apply(body);
    const cParty* copy = mirror.FindParty(500);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetItemRule(), 4u);
    EXPECT_EQ(copy->GetLeader(), 2u);
    EXPECT_EQ(copy->GetCount(), 2u);
    // Cato, who is connected on the other channel, learns of the rule and of the leave through the
    // manager there.
    EXPECT_TRUE(other.Got(3, NM_PARTY_ITEMRULE));
    EXPECT_TRUE(other.Got(3, NM_PARTY_USER_OUT));
    // A leave of someone who already left changes nothing.
    apply(mHost.mirrored.back());
    // The last message, Aria's leave, was applied a second time; the count must not drop to 1.
    EXPECT_EQ(copy->GetCount(), 2u);
}

TEST_F(PartyManagerTest, AJobChangeIsToldToTheOtherMembersConnectedHere)
{
    Form(1, 2, u"Brin");
    Join(1, 3, u"Cato");
    // The host no longer knows Cato, while the party still lists him. This separates being a
    // member from being reachable here.
    mHost.here.erase(3); // on another channel now
    mHost.sent.clear();

    mParties.SendJobChange(1, 7);
    ASSERT_EQ(mHost.About(2, NM_PARTY_JOB), std::vector<std::uint32_t>{1});
    MsgPartyJob notice{};
    // The size is asserted before copying, because memcpy would otherwise read past a shorter
    // message.
    ASSERT_EQ(mHost.sent[2].back().size(), sizeof(notice));
    std::memcpy(&notice, mHost.sent[2].back().data(), sizeof(notice));
    EXPECT_EQ(notice.job, 7);
    EXPECT_FALSE(mHost.Got(1, NM_PARTY_JOB)) << "not to the one who changed";
    EXPECT_FALSE(mHost.Got(3, NM_PARTY_JOB));

    // Without a party nobody is told; nor on a PvP server, whose parties are its match's teams.
    mHost.sent.clear();
    mParties.SendJobChange(4, 7);
    EXPECT_TRUE(mHost.sent.empty());
    ASSERT_TRUE(mParties.Init(PARTY_SERVER_PVP));
    mParties.SendJobChange(1, 7);
    EXPECT_TRUE(mHost.sent.empty());
}

// What is sent depends on map, sight and kind of party. A member on another map gets the level in
// an ordinary party and the vitals in a match's team, and those in sight of one another get
// nothing.
TEST_F(PartyManagerTest, TheRefreshTellsEachMemberHereOfTheOthersOnAnotherMapOrOutOfSight)
{
    struct Case
    {
        const char* what;
        std::uint16_t brinMap;
        bool inSight;
        bool pvp;
        std::uint8_t expected; // the protocol each of the two gets about the other, 0 for none
    };
    const Case cases[] = {
        {"another map: the level", 2, false, false, NM_PARTY_FAR},
        {"same map out of sight: the vitals", 1, false, false, NM_PARTY_VITALS},
        {"same map in sight: nothing", 1, true, false, 0},
        {"a match's team on another map: the vitals", 2, false, true, NM_PARTY_VITALS},
        {"a match's team in sight: nothing", 2, true, true, 0},
    };
    for (const Case& test : cases)
    {
        FakeHost host;
        host.Add(1, u"Aria");
        host.Add(2, u"Brin");
        host.Add(3, u"Cato");
        cPartyManager parties;
        parties.SetHost(&host);
        ASSERT_TRUE(parties.Init(0));
        if (test.pvp)
        {
            // A match's team needs neither an invitation nor the database: it is created empty and
            // its users are added by index.
            const cParty* team = parties.CreatePvpParty();
            ASSERT_NE(team, nullptr);
            ASSERT_TRUE(parties.AddUser(team->GetIndex(), 1) && parties.AddUser(team->GetIndex(), 2));
        }
        else
        {
            ASSERT_EQ(parties.Invite(1, ePARTY_TYPE_NORMAL, u"Brin"), PARTY_INVITE_SENT);
            ASSERT_EQ(parties.Answer(2, PARTY_ANSWER_ACCEPT), 0u);
            const auto [first, second] = host.inserts.back();
            parties.PartyCreated(500, ePARTY_TYPE_NORMAL, first, second);
            ASSERT_EQ(parties.Invite(1, ePARTY_TYPE_NORMAL, u"Cato"), PARTY_INVITE_SENT);
            ASSERT_EQ(parties.Answer(3, PARTY_ANSWER_ACCEPT), 0u);
            host.here.erase(3); // a member elsewhere is neither told nor told about
        }
        // Map 1 keeps Brin on Aria's map, and 2 puts him on another one.
        host.here[2].candidate.map = test.brinMap;
        if (test.inSight)
            host.inSight.insert({1, 2});
        // Forming the party sent messages of its own, which would spoil the check for silence
        // before the refresh.
        host.sent.clear();

        // Nothing before the refresh is due.
        parties.Run(host.now + 1);
        EXPECT_TRUE(host.sent.empty()) << test.what;
        // Two periods and a millisecond, so the refresh is certainly due at this Run.
        host.now += 2 * PARTY_REFRESH_MS + 1;
        parties.Run(host.now);
        const std::vector<std::uint32_t> none;
        for (const std::uint8_t protocol : {NM_PARTY_FAR, NM_PARTY_VITALS})
        {
            // Both protocols are checked in every case, so a member who got the wrong message, or
            // both, fails as well as one who got none.
            const bool told = protocol == test.expected;
            EXPECT_EQ(host.About(1, protocol), told ? std::vector<std::uint32_t>{2} : none) << test.what;
            EXPECT_EQ(host.About(2, protocol), told ? std::vector<std::uint32_t>{1} : none) << test.what;
        }
        EXPECT_FALSE(host.sent.contains(3)) << test.what;

        // Once per refresh period.
        host.sent.clear();
        // One millisecond after a refresh the next one is not due, so calling Run often does not
        // repeat the messages.
        parties.Run(host.now + 1);
        EXPECT_TRUE(host.sent.empty()) << test.what;
    }
}
