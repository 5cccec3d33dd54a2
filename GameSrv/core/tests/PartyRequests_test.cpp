// Party requests through real connections and the per-connection pass: an invitation answered and the party made
// from the database's index, party talk, the item rule's refusals and the dice.
#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/core/tests/PartiesFixture.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/db/PartyRecords.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// Drives party requests over real client connections, with Form as the shared way to get a
// two-member party. The tests play the database themselves, and hold the game's lock for most
// direct calls into server state.
class PartyRequests : public WithParties<ChatTalkTest>
{
protected:
    template <class Record>
    void Ask(Speaker& speaker, const Record& record)
    {
        Say(speaker, Bytes(record));
    }
    // A missing reply yields 0xFFFFFFFF, so the caller's comparison fails with a readable number
    // instead of an empty reply being dereferenced.
    std::uint32_t Code(Speaker& speaker, std::uint8_t protocol)
    {
        const auto reply = speaker.client->ReadMessage(NM_PARTY, protocol);
        return reply ? As<MsgResult>(*reply).result : 0xFFFFFFFF;
    }
    // Aria invites Brin, who accepts; the database gives the party index 77.
    void Form(Speaker& aria, Speaker& brin)
    {
        MsgPartyAddReq invite{{NM_PARTY, NM_PARTY_ADD_REQ}, ePARTY_TYPE_NORMAL, {}};
        Name(invite.name, u"Brin");
        Ask(aria, invite);
        ASSERT_EQ(Code(aria, NM_PARTY_ADD_RESULT), PARTY_INVITE_SENT);
        const auto shown = brin.client->ReadMessage(NM_PARTY, NM_PARTY_INVITED);
        ASSERT_TRUE(shown);
        EXPECT_EQ(PartyName(As<MsgPartyInvited>(*shown).inviter), u"Aria");
        Ask(brin, MsgPartyByteReq{{NM_PARTY, NM_PARTY_REP_REQ}, PARTY_ANSWER_ACCEPT});
        // Accepting does not make the party yet: it posts an insert that waits for the database.
        // The test answers in its place by writing 77 into the posted buffer itself and passing
        // that same request to ServerResult, which reads the index from there.
        const auto inserts = Posted(SQL_GAME_PROCESS_PARTY_INSERT);
        ASSERT_EQ(inserts.size(), 1u);
        sPartyInsertRecord record{};
        std::memcpy(&record, inserts[0]->buffer, sizeof(record));
        EXPECT_EQ(record.leader.characterIdx, 11u);
        EXPECT_EQ(record.member.characterIdx, 12u);
        record.partyIdx = 77;
        std::memcpy(inserts[0]->buffer, &record, sizeof(record));
        cCSLock lock(mGame->Lock());
        mGame->ServerResult(*inserts[0]);
    }
};
} // namespace

TEST_F(PartyRequests, AnAcceptedInvitationMakesThePartyAndItsTalkReachesTheMembers)
{
    Speaker& aria = Join(501, 11, u"Aria");
    // Far enough from Aria to be out of her sight, so what Brin hears later has to come by way of
    // the party.
    Speaker& brin = Join(502, 12, u"Brin", 30000.0f, 30000.0f);
    Form(aria, brin);
    for (Speaker* member : {&aria, &brin})
    {
        EXPECT_EQ(Code(*member, NM_PARTY_ADD_RESULT), PARTY_INVITE_CREATED);
        const auto list = member->client->ReadMessage(NM_PARTY, NM_PARTY_LIST);
        ASSERT_TRUE(list);
        // The list is a head followed by one record per member, so the exact size proves that two
        // records came and nothing trails them.
        ASSERT_EQ(list->payload.size(), sizeof(MsgPartyListHead) + 2 * sizeof(PartyUserInfo));
        const auto head = As<MsgPartyListHead>(*list);
        EXPECT_EQ(head.partyIdx, 77u);
        EXPECT_EQ(head.leader, 11u);
        EXPECT_EQ(head.count, 2);
    }
    // The open invitation had put Brin in a request state that turns other requests away; forming
    // the party must end it.
    EXPECT_EQ(brin.player->States().GetRequestRejection(), eREJECTION_NONE);

    // Party talk reaches the member far out of sight.
    Say(aria, chat::PartyTalk(u"hello"));
    const auto heard = brin.client->ReadMessage(NM_CHAT, NM_CHAT_PARTY);
    ASSERT_TRUE(heard);
    const auto line = chat::Read(*heard);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, u"hello");
}

TEST_F(PartyRequests, ItemRulesDiceAndLeaving)
{
    Speaker& aria = Join(501, 11, u"Aria");
    Speaker& brin = Join(502, 12, u"Brin");
    Form(aria, brin);
    struct Case
    {
        std::int8_t rule;
        std::uint32_t code;
    };
    // Rules 0 and 7 are refused with code 2 and 9 is taken with 0. The accepted rule comes last.
    for (const Case& test : {Case{0, 2}, Case{7, 2}, Case{9, 0}})
    {
        Ask(aria, MsgPartyByteReq{{NM_PARTY, NM_PARTY_ITEMRULE_REQ}, static_cast<std::uint8_t>(test.rule)});
        EXPECT_EQ(Code(aria, NM_PARTY_ITEMRULE_REQ + 1), test.code) << int(test.rule);
    }
    // Byte 2 follows the category and protocol bytes. The first rule message Brin reads is already
    // 9, so the refused 0 and 7 were not announced to him.
    EXPECT_EQ(brin.client->ReadMessage(NM_PARTY, NM_PARTY_ITEMRULE)->payload.at(2), 9);

    cRandomTable random;
    ASSERT_TRUE(random.Load());
    Ask(aria, MsgHead{NM_PARTY, NM_PARTY_ROLL_REQ});
    EXPECT_EQ(Code(aria, NM_PARTY_ROLL_REQ + 1), PARTY_DONE);
    ASSERT_TRUE(brin.client->ReadMessage(NM_PARTY, NM_PARTY_ROLL_STARTED));
    Ask(brin, MsgPartyByteReq{{NM_PARTY, NM_PARTY_ROLLREP_REQ}, 1});
    const auto rolled = brin.client->ReadMessage(NM_PARTY, NM_PARTY_ROLLREP_RESULT);
    ASSERT_TRUE(rolled);
    const auto roll = As<MsgPartyRollReply>(*rolled).roll;
    // The roll is random, so only its bounds are checked, both inclusive.
    EXPECT_GE(roll, 1);
    EXPECT_LE(roll, 100);

    // One of two members leaving would leave a party of one, so the party is dissolved: Aria is
    // told and the count drops to 0.
    Ask(brin, MsgHead{NM_PARTY, NM_PARTY_OUT_REQ});
    EXPECT_EQ(Code(brin, NM_PARTY_OUT_REQ + 1), PARTY_DONE);
    EXPECT_TRUE(aria.client->ReadMessage(NM_PARTY, NM_PARTY_DISSOLVED));
    EXPECT_EQ(mParties->PartyCount(), 0u);
}

TEST_F(PartyRequests, AMemberOutOfSightIsShownItsPartnersVitalsAndAJobChange)
{
    Speaker& aria = Join(501, 11, u"Aria");
    Speaker& brin = Join(502, 12, u"Brin", 30000.0f, 30000.0f);
    Form(aria, brin);
    // Reading the list first makes sure that Aria has been told of the party before Brin's job
    // changes.
    ASSERT_TRUE(aria.client->ReadMessage(NM_PARTY, NM_PARTY_LIST));
    MsgPartyVitalsHead expected{};
    {
        cCSLock lock(mGame->Lock());
        // The two share a map but not sight, which is the case where the party's own messages have
        // to carry the news.
        ASSERT_FALSE(GRIDMANAGER->IsInView(aria.player, brin.player));
        ASSERT_EQ(aria.player->GetMapIndex(), brin.player->GetMapIndex());
        brin.player->Experience().SetJob(5, nullptr, 0);
        // Filled in after SetJob, so that any change the job makes to the maximums or current
        // values is already in the expected record.
        expected = {{NM_PARTY, NM_PARTY_VITALS}, 12, brin.player->GetLevel(), brin.player->GetMaxHP(),
                    brin.player->GetMaxMP(), brin.player->GetHP(), brin.player->GetMP(), 30000.0f, 30000.0f, 0};
    }
    const auto job = aria.client->ReadMessage(NM_PARTY, NM_PARTY_JOB);
    ASSERT_TRUE(job);
    ASSERT_EQ(job->payload.size(), sizeof(MsgPartyJob));
    EXPECT_EQ(As<MsgPartyJob>(*job).characterIdx, 12u);
    EXPECT_EQ(As<MsgPartyJob>(*job).job, 5);

    {
        cCSLock lock(mGame->Lock());
        // Hands Run a time just past two refresh periods from now, so the refresh falls due
        // without the test sleeping.
        mParties->Run(TickMs() + 2 * PARTY_REFRESH_MS + 1);
    }
    const auto vitals = aria.client->ReadMessage(NM_PARTY, NM_PARTY_VITALS);
    ASSERT_TRUE(vitals);
    ASSERT_EQ(vitals->payload.size(), sizeof(MsgPartyVitalsHead)) << "no influences borne";
    // Compares the whole record byte by byte, so the position must come through as exactly 30000
    // on both axes.
    EXPECT_EQ(std::memcmp(vitals->payload.data(), &expected, sizeof(expected)), 0);
    // The refresh works both ways: Brin gets Aria's vitals under her index, 11.
    const auto back = brin.client->ReadMessage(NM_PARTY, NM_PARTY_VITALS);
    ASSERT_TRUE(back);
    EXPECT_EQ(As<MsgPartyVitalsHead>(*back).characterIdx, 11u);
}

// The refusal option is the client's option word (NM_PLAYER 57), the same one the whisper and duel refusals read.
TEST_F(PartyRequests, APlayerWhoseOptionsRefuseInvitationsIsNotInvited)
{
    Speaker& aria = Join(501, 11, u"Aria");
    Speaker& brin = Join(502, 12, u"Brin");
    {
        cCSLock lock(mGame->Lock());
        brin.player->Looks().SetClientOptions(OPTION_REFUSE_PARTY);
    }
    MsgPartyAddReq invite{{NM_PARTY, NM_PARTY_ADD_REQ}, ePARTY_TYPE_NORMAL, {}};
    Name(invite.name, u"Brin");
    Ask(aria, invite);
    // The refusal comes back in the same reply that otherwise says the invitation was sent, so
    // only the code tells them apart.
    EXPECT_EQ(Code(aria, NM_PARTY_ADD_RESULT), PARTY_INVITE_REFUSES_ALL);
}

// An invitation still open is withdrawn when the invited dies or leaves the grid: nothing holds him to it.
TEST_F(PartyRequests, AnOpenInvitationIsWithdrawnWhenTheInvitedDiesOrLeavesTheGrid)
{
    // The second pass joins a fresh pair, 13 and 14, because the first pair is still connected and
    // its invited player is dead.
    for (const bool dies : {true, false})
    {
        Speaker& aria = Join(dies ? 501 : 503, dies ? 11 : 13, dies ? u"Aria" : u"Cora");
        Speaker& brin = Join(dies ? 502 : 504, dies ? 12 : 14, dies ? u"Brin" : u"Dara");
        MsgPartyAddReq invite{{NM_PARTY, NM_PARTY_ADD_REQ}, ePARTY_TYPE_NORMAL, {}};
        Name(invite.name, dies ? u"Brin" : u"Dara");
        Ask(aria, invite);
        ASSERT_EQ(Code(aria, NM_PARTY_ADD_RESULT), PARTY_INVITE_SENT);
        // Held to the end of the pass, so the checks see what the death or removal did by itself,
        // with no other holder of the lock in between.
        cCSLock lock(mGame->Lock());
        ASSERT_EQ(brin.player->States().GetRequestRejection(), eREJECTION_PARTY);
        if (dies)
            EXPECT_TRUE(brin.player->States().ChangeState(eOBJECT_STATE_DIE));
        else
            EXPECT_TRUE(GRIDMANAGER->RemovePlayer(brin.player));
        EXPECT_EQ(brin.player->States().GetRequestRejection(), eREJECTION_NONE) << (dies ? "dies" : "leaves");
        EXPECT_FALSE(PARTYMANAGER->IsEngaged(brin.player->GetCharacterIdx())) << (dies ? "dies" : "leaves");
        if (!dies)
        {
            // Undoes the removal before the lock is released, so the player is on the grid again
            // when the pass ends.
            EXPECT_TRUE(GRIDMANAGER->AddPlayer(brin.player));
        }
    }
}
