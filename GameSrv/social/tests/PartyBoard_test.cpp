// The party board against a stand-in server: the refusals of each board request in their order, the database's
// answers spread over the leader's party and mirrored, the removal at logout, the pages with the members of a
// party held here, and applications to a leader on the same channel and on another one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GameSrv/social/tests/PartyTestHost.h"

namespace
{
// A filter inside all limits, with levels 10 to 20 and flags 0x011. The refusal cases change one
// field of a copy, so the code they get is due to that field.
constexpr PartyMatchFilter GOOD{10, 20, 1, 3, 2, 0x011};

// The manager talks to a fake host that records what would go to clients, to the database and to
// other channels. Nothing answers by itself: a test plays the database by calling PartyCreated,
// MatchAdded or MatchDeleted, and the other channel by passing mirrored messages to ApplySync.
class PartyBoardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto [idx, name] : {std::pair{1u, u"Aria"}, {2u, u"Brin"}, {3u, u"Cato"}, {4u, u"Dara"}})
            mHost.Add(idx, name);
        mParties.SetHost(&mHost);
        ASSERT_TRUE(mParties.Init(0));
    }

    // Invitation and acceptance leave a pending insert at the host; the party exists once
    // PartyCreated brings its index, here 500. A failed ASSERT ends this helper but not the test
    // that called it.
    void Form(std::uint32_t leader, std::uint32_t member, const char16_t* name)
    {
        ASSERT_EQ(mParties.Invite(leader, ePARTY_TYPE_NORMAL, name), PARTY_INVITE_SENT);
        ASSERT_EQ(mParties.Answer(member, PARTY_ANSWER_ACCEPT), 0u);
        // The newest insert holds the two founders in the form PartyCreated expects, so they are
        // handed back unchanged.
        const auto [first, second] = mHost.inserts.back();
        mParties.PartyCreated(500, ePARTY_TYPE_NORMAL, first, second);
    }
    // An entry of `idx` as the database stores it (index 70 + idx).
    void Enter(std::uint32_t idx)
    {
        // MatchAdd merely posts the request. The entry appears on the board when MatchAdded brings
        // the database's answer below.
        ASSERT_EQ(mParties.MatchAdd(idx, u"Hunting", GOOD), PARTY_DONE);
        auto stored = mHost.LastPost<sPartyMatchInsertRecord>();
        ASSERT_TRUE(stored);
        // Character 1 gets entry 71, character 3 gets 73. The result field stays as posted, which
        // MatchAdded takes as success.
        stored->matchIdx = static_cast<std::int32_t>(70 + idx);
        mParties.MatchAdded(*stored);
    }
    // Counts messages and not receivers: a change mirrored once for a party of two gives 1.
    std::uint32_t MirroredOfKind(std::uint32_t kind) const
    {
        std::uint32_t n = 0;
        // The size is tested first, so body[0] is not read from an empty message. The comparison
        // adds 0 or 1, and the cast keeps kinds above 127 from turning negative where char is
        // signed.
        for (const auto& body : mHost.mirrored)
            n += body.size() >= 4 && std::uint8_t(body[0]) == kind;
        return n;
    }

    // Declared before the manager and therefore destroyed after it, so the pointer given to
    // SetHost stays valid for the manager's whole life.
    FakeHost mHost;
    cPartyManager mParties;
};
} // namespace

// A request that succeeds posts one record to the database and a refused one posts none. The codes
// belong to the request: a PvP server gives 2 for the list but 4 for an entry, and a filter out of
// range gives 4 for the search but 7 for an entry.
TEST_F(PartyBoardTest, BoardRequestsRefuseInTheirOrder)
{
    struct Case
    {
        const char* what;
        // Changes the host after character 1 was added and before the manager sees it.
        std::function<void(FakeHost&)> arrange;
        std::function<std::uint32_t(cPartyManager&)> request;
        std::uint32_t code;
    };
    PartyMatchFilter wrongMask = GOOD, highLevel = GOOD, lowAboveHigh = GOOD, wrongMap = GOOD, cond1 = GOOD,
                     cond2 = GOOD;
    // The levels show both limits: a highest level of 101 is over 100, and a lowest level of 21 is
    // over GOOD's highest of 20.
    wrongMask.flags = 0x002;
    highLevel.levelMax = 101;
    lowAboveHigh.levelMin = 21;
    wrongMap.map = 23;
    cond1.cond1 = 8;
    cond2.cond2 = 9;
    const auto search = [](PartyMatchFilter filter) {
        // The filter is captured by value, since the returned function runs long after the
        // parameter of the outer one is gone.
        return [filter](cPartyManager& p) { return p.MatchSearch(1, 1, filter, 0); };
    };
    const auto list = [](cPartyManager& p) { return p.MatchList(1, 0); };
    const auto add = [](PartyMatchFilter filter) {
        return [filter](cPartyManager& p) { return p.MatchAdd(1, u"Title", filter); };
    };
    const auto none = [](FakeHost&) {};
    const Case cases[] = {
        {"list on a PvP server", [](FakeHost& h) { h.kind = PARTY_SERVER_PVP; }, list, 2},
        {"list on the tutorial", [](FakeHost& h) { h.kind = PARTY_SERVER_TUTORIAL; }, list, 2},
        {"list before the world", [](FakeHost& h) { h.here[1].candidate.inWorld = false; }, list, 3},
        {"list", none, list, 0},
        {"search with a mask of 0x002", none, search(wrongMask), 4},
        {"search above level 100", none, search(highLevel), 4},
        {"search lowest above highest", none, search(lowAboveHigh), 4},
        {"search map 23", none, search(wrongMap), 4},
        {"search first condition 8", none, search(cond1), 4},
        {"search second condition 9", none, search(cond2), 4},
        {"search", none, search(GOOD), 0},
        {"entry on a PvP server", [](FakeHost& h) { h.kind = PARTY_SERVER_PVP; }, add(GOOD), 4},
        {"entry while busy", [](FakeHost& h) { h.here[1].candidate.busy = true; }, add(GOOD), 5},
        {"entry out of range", none, add(wrongMask), 7},
        {"entry", none, add(GOOD), 0},
        {"removal without an entry", none, [](cPartyManager& p) { return p.MatchDelete(1); }, 4},
    };
    for (const Case& test : cases)
    {
        // A host and a manager of their own for each case, so no pending request or recorded post
        // of an earlier case can change the code or the count.
        FakeHost host;
        host.Add(1, u"Aria");
        test.arrange(host);
        cPartyManager parties;
        parties.SetHost(&host);
        EXPECT_EQ(test.request(parties), test.code) << test.what;
        EXPECT_EQ(host.posts.size(), test.code == 0 ? 1u : 0u) << test.what;
    }
}

TEST_F(PartyBoardTest, AnEntryIsPostedWithTheLeaderAndPageZeroReadsAsOne)
{
    ASSERT_EQ(mParties.MatchList(1, 0), PARTY_DONE);
    // The client asked for page 0, and the record sent to the database carries position 1.
    EXPECT_EQ(mHost.LastPost<sPartyMatchSelectRecord>()->position, 1);
    ASSERT_EQ(mParties.MatchAdd(1, u"Hunting", GOOD), PARTY_DONE);
    // The record carries the leader's index and name along with the filter and title, although the
    // request passed no name.
    const auto entry = mHost.LastPost<sPartyMatchInsertRecord>();
    EXPECT_EQ(entry->characterIdx, 1);
    EXPECT_EQ(entry->entry.levelMax, 20);
    EXPECT_EQ(entry->entry.flags, 0x011);
    EXPECT_EQ(PartyName(entry->name), u"Aria");
    EXPECT_EQ(std::u16string(entry->entry.title), u"Hunting");
}

TEST_F(PartyBoardTest, AStoredEntryReachesEveryMemberAndItsRemovalClearsThem)
{
    Form(1, 2, u"Brin");
    EXPECT_EQ(mParties.MatchAdd(2, u"x", GOOD), PARTY_REFUSED); // a member, not the leader
    // Drops what forming the party mirrored, so the counts below cover the entry and its removal.
    mHost.mirrored.clear();
    Enter(1);
    EXPECT_EQ(mHost.Results(1, NM_PARTY_MATCH_ADD_RESULT), std::vector<std::uint32_t>{0});
    ASSERT_NE(mParties.FindMatch(2), nullptr);
    // Member 2 finds the leader's entry, 70 + 1, under his own index.
    EXPECT_EQ(mParties.FindMatch(2)->matchIdx, 71u);
    EXPECT_TRUE(mHost.Got(1, NM_PARTY_MATCH_ENTRY));
    EXPECT_TRUE(mHost.Got(2, NM_PARTY_MATCH_ENTRY));
    // The entry crosses to the other channels in one message, however many members the party has.
    EXPECT_EQ(MirroredOfKind(PSP_MATCH_ENTRY), 1u);
    EXPECT_EQ(mHost.LastPost<sPartyMatchSelectRecord>()->position, 1); // the first page follows
    EXPECT_EQ(mParties.MatchDelete(2), PARTY_MATCH_NOT_LEADER);
    // The type cannot change while the party has an entry on the board.
    EXPECT_EQ(mParties.ChangePartyType(1, ePARTY_TYPE_UNION), PARTY_HAS_ENTRY);

    // Code 7 (not exactly one entry) removes all the same; only the other members are told.
    mParties.MatchDeleted(1, PARTY_MATCH_NOT_ONE, false);
    EXPECT_EQ(mHost.Results(1, NM_PARTY_MATCH_DEL_RESULT), std::vector<std::uint32_t>{7});
    EXPECT_EQ(mParties.FindMatch(1), nullptr);
    EXPECT_EQ(mParties.FindMatch(2), nullptr);
    EXPECT_FALSE(mHost.Got(1, NM_PARTY_MATCH_CLEARED));
    EXPECT_EQ(mHost.Results(2, NM_PARTY_MATCH_CLEARED), std::vector<std::uint32_t>{0});
    EXPECT_EQ(MirroredOfKind(PSP_MATCH_DELETE), 1u);
}

TEST_F(PartyBoardTest, AFailedEntryOrRemovalKeepsTheBoardAsItWas)
{
    ASSERT_EQ(mParties.MatchAdd(1, u"Hunting", GOOD), PARTY_DONE);
    // A copy of the posted record, turned into the database's refusal by a result other than 0.
    // The client gets that result, and no entry is kept.
    auto refused = *mHost.LastPost<sPartyMatchInsertRecord>();
    refused.result = 1;
    mParties.MatchAdded(refused);
    EXPECT_EQ(mHost.Results(1, NM_PARTY_MATCH_ADD_RESULT), std::vector<std::uint32_t>{1});
    EXPECT_EQ(mParties.FindMatch(1), nullptr);
    Enter(1);
    // Code 3 on a removal the player asked for leaves the entry in place, unlike code 7 in the
    // test before.
    mParties.MatchDeleted(1, 3, false);
    EXPECT_NE(mParties.FindMatch(1), nullptr);
    mParties.MatchDeleted(1, 3, true); // the server's own removal forgets it and tells the client
    EXPECT_EQ(mHost.Results(1, NM_PARTY_MATCH_AUTO_DEL_RESULT), std::vector<std::uint32_t>{3});
    // Here the owner himself gets the cleared notice. After a removal he asked for, the leader got
    // the result alone.
    EXPECT_EQ(mHost.Results(1, NM_PARTY_MATCH_CLEARED), std::vector<std::uint32_t>{0});
}

TEST_F(PartyBoardTest, LogoutRemovesASoloEntryAMoveKeepsItAndALeaderPassesHisOn)
{
    Enter(3);
    mParties.Logout(3);
    // The logout asks the database to delete the entry of character 3, with the flag set to true.
    EXPECT_EQ(mHost.deletes, (std::vector<std::pair<std::uint32_t, bool>>{{3, true}}));
    EXPECT_FALSE(mParties.IsEngaged(3));
    Enter(4);
    mParties.MoveServer(4, CHANNEL_2); // kept in the database for the destination to ask for
    // Still the one deletion of character 3: moving to another channel asks for none, though
    // character 4 is forgotten here as well.
    EXPECT_EQ(mHost.deletes.size(), 1u);
    EXPECT_FALSE(mParties.IsEngaged(4));

    Form(1, 2, u"Brin");
    ASSERT_EQ(mParties.Invite(1, ePARTY_TYPE_NORMAL, u"Dara"), PARTY_INVITE_SENT);
    ASSERT_EQ(mParties.Answer(4, PARTY_ANSWER_ACCEPT), 0u);
    // The entry now belongs to a party of three, so when the leader leaves there are two members
    // left to keep it alive.
    Enter(1);
    mParties.Logout(1);
    // The record names the old owner, 1, and the new leader, 2, with his name. Dissolving is 0
    // because Brin and Dara remain.
    const auto passed = mHost.LastPost<sPartyMatchLeaderRecord>();
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed->characterIdx, 1);
    EXPECT_EQ(passed->leader, 2);
    EXPECT_EQ(PartyName(passed->name), u"Brin");
    EXPECT_EQ(passed->dissolving, 0);
    EXPECT_FALSE(mParties.IsEngaged(1));

    // The last two: the leaving member's entry goes with the party.
    mParties.Logout(4);
    // Brin is left alone and the party ends. The record posted for character 2 carries party index
    // 0, for no party.
    const auto party = mHost.LastPost<sPartyMatchPartyRecord>();
    ASSERT_TRUE(party);
    EXPECT_EQ(party->characterIdx, 2);
    EXPECT_EQ(party->partyIdx, 0);
}

TEST_F(PartyBoardTest, WorldEntryAsksForTheLeadersEntryAndRestoresIt)
{
    Form(1, 2, u"Brin");
    // A member's request is turned into one for the leader: 2 enters the world, and the entry of 1
    // is asked for. Character 3 has no party and is asked for under his own index.
    mParties.RestoreMatch(2);
    EXPECT_EQ(mHost.LastPost<sPartyMatchInfoRecord>()->characterIdx, 1);
    mParties.RestoreMatch(3);
    EXPECT_EQ(mHost.LastPost<sPartyMatchInfoRecord>()->characterIdx, 3);
    // A record of zeros stands for no stored entry, and restoring from it leaves the board empty
    // for that character.
    sPartyMatchInfoRecord none{};
    mParties.MatchRestored(3, none);
    EXPECT_EQ(mParties.FindMatch(3), nullptr);
    // Entry 77 comes back with the map set to 4, and member 2 gets it both on the board and as a
    // message to the client.
    sPartyMatchInfoRecord found{2, 77, {u"Again", 5, 9, 1, 0, 4, 2, 0, 0x100}};
    mParties.MatchRestored(2, found);
    ASSERT_NE(mParties.FindMatch(2), nullptr);
    EXPECT_EQ(mParties.FindMatch(2)->filter.map, 4);
    EXPECT_TRUE(mHost.Got(2, NM_PARTY_MATCH_ENTRY));
}

TEST_F(PartyBoardTest, APageShowsTheMembersOfAPartyHeldHere)
{
    Form(1, 2, u"Brin");
    // The rows start as zeros, so a row shows after the call what the test put in or what
    // MatchPage filled in.
    PartyMatchRow rows[2] = {};
    rows[0].partyIdx = 500;
    rows[1].partyIdx = 900; // not held here: the database's leader block alone
    // Six bytes are the three 16-bit letters; the terminating zero is already there from the
    // zeroed row.
    std::memcpy(rows[1].members[0].name, u"Zed", 6);
    rows[1].members[0].level = 40;
    mParties.MatchPage(3, NM_PARTY_MATCH_LIST, 2, 5, rows, 2);
    ASSERT_EQ(mHost.sent[3].size(), 1u);
    const auto& message = mHost.sent[3][0];
    // The message is a head of 16 bytes followed directly by the rows, with no padding between
    // them.
    ASSERT_EQ(message.size(), 16u + 2 * sizeof(PartyMatchRow));
    MsgPartyMatchListHead head;
    // Copied out and not cast, since the bytes in the vector need not be aligned for the
    // structure.
    std::memcpy(&head, message.data(), sizeof(head));
    EXPECT_EQ(head.position, 2u);
    EXPECT_EQ(head.total, 5u);
    PartyMatchRow shown[2];
    std::memcpy(shown, message.data() + sizeof(head), sizeof(shown));
    // Row 0 carried nothing but index 500; its two members come from the party held here.
    EXPECT_EQ(shown[0].memberCount, 2);
    EXPECT_EQ(PartyName(shown[0].members[1].name), u"Brin");
    // Party 900 is unknown here. The row's first member block counts as the one member, and the
    // leader's name is taken from it.
    EXPECT_EQ(shown[1].memberCount, 1);
    EXPECT_EQ(PartyName(shown[1].leaderName), u"Zed");
    EXPECT_EQ(shown[1].members[0].level, 40);
}

TEST_F(PartyBoardTest, ApplicationsOnOneChannel)
{
    Form(1, 2, u"Brin");
    Enter(1);
    // The name must be that of the party's leader. The applicant's own name and a plain member's
    // name are refused alike.
    EXPECT_EQ(mParties.MatchApply(3, 500, u"Cato"), PARTY_WRONG_NAME);
    EXPECT_EQ(mParties.MatchApply(3, 500, u"Brin"), PARTY_WRONG_NAME); // a member, not the leader
    // The name is right this time, but Brin already belongs to a party.
    EXPECT_EQ(mParties.MatchApply(2, 500, u"Aria"), PARTY_IN_PARTY);
    ASSERT_EQ(mParties.MatchApply(3, 500, u"Aria"), PARTY_DONE);
    EXPECT_TRUE(mHost.Got(1, NM_PARTY_MATCH_ASKED));
    EXPECT_EQ(mParties.MatchApply(3, 500, u"Aria"), PARTY_OUT_OF_RANGE); // already asking
    EXPECT_EQ(mParties.MatchAnswer(1, PARTY_ANSWER_ACCEPT), PARTY_DONE);
    // On one channel the acceptance joins the applicant at once, with no round trip through
    // another manager. He gets the whole list, while Brin gets the newcomer alone.
    EXPECT_EQ(mParties.PartyOf(3), 500u);
    EXPECT_EQ(mParties.FindParty(500)->GetCount(), 3u);
    EXPECT_TRUE(mHost.Got(3, NM_PARTY_LIST));
    EXPECT_TRUE(mHost.Got(2, NM_PARTY_USER_ADD));
    EXPECT_EQ(mHost.shown[3], 500u);
    EXPECT_EQ(mParties.MatchAnswer(1, PARTY_ANSWER_ACCEPT), PARTY_NOT_FOUND); // nothing pending

    // A refusal tells the applicant 6.
    ASSERT_EQ(mParties.MatchApply(4, 0, u"Brin"), PARTY_WRONG_NAME); // Brin's party is 500
    // Cato's logout leaves two members, so the party and its entry stay for Dara's application.
    mParties.Logout(3);
    ASSERT_EQ(mParties.MatchApply(4, 500, u"Aria"), PARTY_DONE);
    EXPECT_EQ(mParties.MatchAnswer(1, PARTY_ANSWER_REFUSE), PARTY_ANSWERED_REFUSE);
    EXPECT_EQ(mHost.Results(4, NM_PARTY_MATCH_JOIN_RESULT), std::vector<std::uint32_t>{PARTY_MATCH_REFUSED});
    // The refusal also frees the applicant, who could otherwise not apply again.
    EXPECT_EQ(mParties.StateOf(4), ePARTY_STATE_NONE);
}

TEST_F(PartyBoardTest, AnApplicationToALeaderOnAnotherChannelJoinsHisParty)
{
    Form(1, 2, u"Brin");
    Enter(1);
    FakeHost other;
    other.id = CHANNEL_2;
    other.Add(9, u"Ivo");
    cPartyManager there;
    there.SetHost(&other);
    // Carries the messages queued by one channel to the other. The queue is moved out and then
    // cleared, because a moved-from vector has no defined content; each message is thus delivered
    // once.
    const auto pump = [](FakeHost& from, cPartyManager& to, std::uint32_t fromId, std::uint32_t toId) {
        auto bodies = std::move(from.mirrored);
        from.mirrored.clear();
        for (const auto& body : bodies)
            to.ApplySync(fromId, toId, body.data(), static_cast<std::uint32_t>(body.size()));
    };
    // The messages about the party's making are dropped, so the other channel knows nothing of
    // party 500 when the application is made.
    mHost.mirrored.clear();
    // The answer says that the application was sent on, not that it was accepted: this channel
    // cannot check the party or its leader itself.
    ASSERT_EQ(there.MatchApply(9, 500, u"Aria"), PARTY_DONE);
    pump(other, mParties, CHANNEL_2, CHANNEL_1);
    ASSERT_TRUE(mHost.Got(1, NM_PARTY_MATCH_ASKED));
    ASSERT_EQ(mParties.MatchAnswer(1, PARTY_ANSWER_ACCEPT), PARTY_DONE);
    // The copy of the party must arrive before the answer, since the applicant joins that copy on
    // his own channel.
    pump(mHost, there, CHANNEL_1, CHANNEL_2); // the whole party, then the answer
    EXPECT_EQ(there.PartyOf(9), 500u);
    EXPECT_TRUE(other.Got(9, NM_PARTY_LIST));
    pump(other, mParties, CHANNEL_2, CHANNEL_1); // the join, back on the leader's channel
    EXPECT_EQ(mParties.FindParty(500)->GetCount(), 3u);
    EXPECT_TRUE(mHost.Got(2, NM_PARTY_USER_ADD));

    // A full party refuses an application from the other channel with 5.
    for (std::uint32_t idx = 20; idx < 23; ++idx)
    {
        // The indices 20 to 22 give the names Fu, Fv and Fw. They must differ because Invite looks
        // its target up by name. With the three members already there the party reaches its six.
        const std::u16string name = u"F" + std::u16string(1, char16_t(u'a' + idx));
        mHost.Add(idx, name.c_str());
        ASSERT_EQ(mParties.Invite(1, ePARTY_TYPE_NORMAL, name), PARTY_INVITE_SENT);
        ASSERT_EQ(mParties.Answer(idx, PARTY_ANSWER_ACCEPT), 0u);
    }
    other.Add(10, u"Jan");
    // Accepted for sending although the party is full; the refusal is made on the leader's channel
    // and comes back with the second pump.
    ASSERT_EQ(there.MatchApply(10, 500, u"Aria"), PARTY_DONE);
    pump(other, mParties, CHANNEL_2, CHANNEL_1);
    pump(mHost, there, CHANNEL_1, CHANNEL_2);
    EXPECT_EQ(other.Results(10, NM_PARTY_MATCH_JOIN_RESULT), std::vector<std::uint32_t>{PARTY_FULL});
    // The refused applicant is free again on his own channel too.
    EXPECT_EQ(there.StateOf(10), ePARTY_STATE_NONE);
}

TEST_F(PartyBoardTest, SlotMovesAndTypeChanges)
{
    Form(1, 2, u"Brin");
    ASSERT_EQ(mParties.Invite(1, ePARTY_TYPE_NORMAL, u"Cato"), PARTY_INVITE_SENT);
    ASSERT_EQ(mParties.Answer(3, PARTY_ANSWER_ACCEPT), 0u);
    EXPECT_EQ(mParties.MoveUser(1, 0, 9), PARTY_REFUSED); // a normal party has no free slots
    EXPECT_EQ(mParties.ChangePartyType(2, ePARTY_TYPE_UNION), PARTY_NOT_LEADER);
    EXPECT_EQ(mParties.ChangePartyType(1, ePARTY_TYPE_NORMAL), PARTY_OUT_OF_RANGE); // unchanged
    // Type 2 is neither normal nor union and is refused, with another code than a type that is
    // already set.
    EXPECT_EQ(mParties.ChangePartyType(1, 2), PARTY_REFUSED);
    mHost.mirrored.clear();
    ASSERT_EQ(mParties.ChangePartyType(1, ePARTY_TYPE_UNION), PARTY_DONE);
    EXPECT_TRUE(mHost.Got(3, NM_PARTY_TYPE_CHANGED));
    // Brin, character 2, moves from slot 1 to 9, which a union allows and the normal party above
    // did not.
    ASSERT_EQ(mParties.MoveUser(1, 1, 9), PARTY_DONE);
    EXPECT_EQ(mParties.MoveUser(2, 9, 1), PARTY_NOT_LEADER);
    EXPECT_EQ(mParties.MoveUser(1, 4, 5), PARTY_REFUSED); // nobody in slot 4
    EXPECT_EQ(mParties.FindParty(500)->GetSlot(9), 2u);
    EXPECT_TRUE(mHost.Got(2, NM_PARTY_SLOT_MOVED));

    // The other channel follows both; back to normal packs the members in slot order there too.
    FakeHost other;
    other.id = CHANNEL_2;
    cPartyManager there;
    there.SetHost(&other);
    const cParty* own = mParties.FindParty(500);
    // From here the queue holds the whole party as MoveServer sends it, still a union with Brin in
    // slot 9, and then the change of type. The copy is built first and packed afterwards.
    mHost.mirrored.clear();
    mParties.MoveServer(3, CHANNEL_2);
    ASSERT_EQ(mParties.ChangePartyType(1, ePARTY_TYPE_NORMAL), PARTY_DONE);
    for (const auto& body : mHost.mirrored)
        there.ApplySync(CHANNEL_1, CHANNEL_2, body.data(), static_cast<std::uint32_t>(body.size()));
    const cParty* copy = there.FindParty(500);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetType(), ePARTY_TYPE_NORMAL);
    // Both channels pack for themselves, so the order is compared slot by slot; a different order
    // would let later slot moves hit different members.
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(copy->GetSlot(slot), own->GetSlot(slot)) << slot;
}

TEST_F(PartyBoardTest, ThoseInSightSeeThePartyIndexComeAndGo)
{
    Form(1, 2, u"Brin");
    EXPECT_EQ(mHost.shown[1], 500u);
    EXPECT_EQ(mHost.shown[2], 500u);
    // With two members the leave dissolves the party, so the index goes back to 0 for the one who
    // stays as well.
    ASSERT_EQ(mParties.Leave(2), PARTY_DONE);
    EXPECT_EQ(mHost.shown[1], 0u);
    EXPECT_EQ(mHost.shown[2], 0u);
}

TEST_F(PartyBoardTest, AMapEntryIsToldHereAndOnTheOtherChannelWithTheRollsTimeLeft)
{
    Form(1, 2, u"Brin");
    ASSERT_EQ(mParties.StartRoll(1), PARTY_DONE);
    // A third of the roll's 30,000 ms has passed when Brin enters the map.
    mHost.now += 10000;
    mHost.mirrored.clear();
    mParties.MapIn(2);
    EXPECT_TRUE(mHost.Got(1, NM_PARTY_MAPIN));
    EXPECT_FALSE(mHost.Got(2, NM_PARTY_MAPIN));
    MsgPartyRollRunning running{};
    // Byte 1 of a message is its protocol. The size must match too, so the copy never reads past
    // the message; if none fits, the remaining time stays 0 and the check below fails.
    for (const auto& message : mHost.sent[2])
        if (std::uint8_t(message[1]) == NM_PARTY_ROLL_RUNNING && message.size() == sizeof(running))
            std::memcpy(&running, message.data(), sizeof(running));
    // 30,000 ms less the 10,000 ms already gone: the client gets the time left and not the start
    // time.
    EXPECT_EQ(running.remaining, 20000u);

    // The other channel's members see the map entry and a refreshed member's level.
    FakeHost other;
    other.id = CHANNEL_2;
    cPartyManager there;
    there.SetHost(&other);
    const auto pump = [&] {
        for (const auto& body : mHost.mirrored)
            there.ApplySync(CHANNEL_1, CHANNEL_2, body.data(), static_cast<std::uint32_t>(body.size()));
        mHost.mirrored.clear();
    };
    mHost.mirrored.clear();
    mParties.MoveServer(1, CHANNEL_2);
    pump();
    other.Add(1, u"Aria");
    // The move has to be applied before the arrival. It is what ties character 1 to the copied
    // party on this channel.
    there.Arrive(1);
    mParties.MapIn(2);
    pump();
    EXPECT_TRUE(other.Got(1, NM_PARTY_MAPIN));
    // Built by hand as another channel would send it. The head's second field holds the party's
    // index, and the record tells whom it is about.
    PartySyncRecord refresh{{PSP_REFRESH, 500}, {}};
    refresh.record.characterIdx = 2;
    refresh.record.level = 31;
    there.ApplySync(CHANNEL_1, CHANNEL_2, reinterpret_cast<const char*>(&refresh), sizeof(refresh));
    EXPECT_TRUE(other.Got(1, NM_PARTY_FAR));
    // GetRecord takes a slot: 1 is where Brin sits, and his new level has been stored there.
    EXPECT_EQ(there.FindParty(500)->GetRecord(1).level, 31);
}
