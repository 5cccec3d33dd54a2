// Duels through the dispatcher and the duel manager's steps on a clock the test sets: a challenge is refused by the
// first check that fails; an accepted one counts down, fights and ends on the hit that would fell the challenged,
// who keeps 1 hit point, with the results, the influences and the map's notice; both duellists outside the arena at
// one check make only the challenger lose, on deadlines past the 32-bit wrap; giving up loses; a refusal answers
// the challenger alone; a challenge left pending by either side ends for both, and the challenged holds nothing.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/protocol/DuelProtocol.h"
#include "GameSrv/social/DuelManager.h"
#include "GameSrv/world/DuelPort.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/influence/SkillInfluences.h"

namespace
{
// Base position. Players are mostly placed by an offset along one axis, so the offset itself is
// the distance between them.
constexpr float X = 6000.0f, Y = 6000.0f;
// Two debuffs of the sample content.
constexpr std::uint32_t GOBLIN_HEX = 15, FROST_SLOW = 12;

// Helpers that drive a duel as clients would, by messages, and read back what each client got. The
// helpers that touch game state take the game lock themselves and let it go before they return;
// Ending takes none, so its caller holds the lock.
class DuelRequestsTest : public ChatTalkTest
{
protected:
    // Every NM_DUEL message the speaker got before an acknowledgement sent now, by protocol, in order.
    std::vector<std::pair<std::uint8_t, std::vector<char>>> DuelMessages(Speaker& speaker)
    {
        {
            // The acknowledgement is a marker sent behind whatever is already on its way to this
            // client. Reading up to it proves that nothing more was sent, without waiting for a
            // timeout.
            cCSLock lock(mGame->Lock());
            mGame->Sessions().SendAck(speaker.connection, NM_CHAT, 99);
        }
        std::vector<std::pair<std::uint8_t, std::vector<char>>> got;
        for (;;)
        {
            // A failed read, or a payload too short for the category and protocol bytes, ends the
            // collection early with what was gathered so far.
            const auto next = speaker.client->Read();
            if (!next.has_value() || next->payload.size() < 2)
                break;
            const auto category = static_cast<std::uint8_t>(next->payload[0]);
            const auto protocol = static_cast<std::uint8_t>(next->payload[1]);
            if (category == NM_CHAT && protocol == 99)
                break;
            // Messages of other categories are read and dropped. Reading consumes the stream, so a
            // second call returns just what arrived since the first.
            if (category == NM_DUEL)
                got.emplace_back(protocol, next->payload);
        }
        return got;
    }
    std::vector<std::uint8_t> Protocols(Speaker& speaker)
    {
        // Comparing the whole list checks count and order at once. Like DuelMessages, this empties
        // the speaker's stream.
        std::vector<std::uint8_t> protocols;
        for (const auto& [protocol, payload] : DuelMessages(speaker))
            protocols.push_back(protocol);
        return protocols;
    }
    template <class Record>
    std::optional<Record> Message(Speaker& speaker, std::uint8_t protocol)
    {
        // A missing message and one of the wrong size both give nullopt, so a changed record
        // layout fails the test instead of being read as garbage.
        const auto frame = speaker.client->ReadMessage(NM_DUEL, protocol);
        if (!frame || frame->payload.size() != sizeof(Record))
            return std::nullopt;
        return As<Record>(*frame);
    }

    void Challenge(Speaker& challenger, const Speaker& target)
    {
        Say(challenger, Bytes(MsgDuelReq{{NM_DUEL, NM_DUEL_REQ}, target.player->GetObjectId()}));
    }
    void Answer(Speaker& challenged, std::uint8_t answer)
    {
        // The answer does not name the challenger, so the game has to take him from the pending
        // challenge. The tests send 1 to accept and 0 to refuse.
        Say(challenged, Bytes(MsgDuelAnswerReq{{NM_DUEL, NM_DUEL_ANSWER_REQ}, answer}));
    }
    // A challenge accepted: the duel counts down.
    cDuelObject& Accepted(Speaker& challenger, Speaker& challenged)
    {
        Challenge(challenger, challenged);
        EXPECT_TRUE(Message<MsgDuelAsked>(challenged, NM_DUEL_ASKED));
        Answer(challenged, 1);
        // Reading both start messages first means that the answer has been handled before the duel
        // is looked up through the challenger's duel index.
        EXPECT_TRUE(Message<MsgDuelStart>(challenger, NM_DUEL_START));
        EXPECT_TRUE(Message<MsgDuelStart>(challenged, NM_DUEL_START));
        cCSLock lock(mGame->Lock());
        cDuelObject* duel = DUELMANAGER->FindDuel(challenger.player->Attack().GetDuelIdx());
        EXPECT_NE(duel, nullptr);
        // The manager keeps ownership. A duel that has ended is deleted by a following step, so
        // the reference must not be used beyond that.
        return *duel;
    }
    // One step of the duels at `now`.
    void Step(std::uint64_t now)
    {
        // The time is handed in, so a test can walk a duel to an exact millisecond without waiting
        // or moving the clock.
        cCSLock lock(mGame->Lock());
        DUELMANAGER->Process(now);
    }
    // A duel begun: the countdown over.
    cDuelObject& Fighting(Speaker& challenger, Speaker& challenged)
    {
        cDuelObject& duel = Accepted(challenger, challenged);
        // The fight begins in the step at the start time itself, not in the one after it.
        Step(duel.GetStartTime());
        EXPECT_EQ(duel.GetState(), DUEL_STATE_FIGHT);
        return duel;
    }
    void ExpectFree(const Speaker& speaker)
    {
        // These four values make up a player's part in a duel or challenge, and they must be
        // cleared together: a leftover duel index or rejection gets a later challenge refused.
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(speaker.player->Attack().GetDuelIdx(), 0u);
        EXPECT_EQ(speaker.player->Attack().GetDuelPartner(), 0u);
        EXPECT_FALSE(speaker.player->Attack().IsDuelChallenger());
        EXPECT_EQ(speaker.player->States().GetRequestRejection(), eREJECTION_NONE);
    }
    // The influence of that index on the player is ended, to go at the influences' next pass.
    static bool Ending(cPlayer& player, std::uint32_t influenceIdx)
    {
        // The player's list holds unique numbers that are looked up in the shared map; a number
        // the map no longer knows is skipped. The first influence of that index decides. False
        // means either that it still runs or that the player has none.
        const cSkillInfluences& influences = INFLUENCEPORT->Influences();
        for (const std::uint32_t unique : player.GetInfluenceList()->Indexes())
            if (const cInfluenceObject* influence = influences.Map().Find(unique);
                influence != nullptr && influence->GetInfluenceIdx() == influenceIdx)
                return influence->IsFinished();
        return false;
    }
    // A missing message becomes a value that none of the expected codes (0 to 3) equals, so the
    // comparison fails without reading an empty optional.
    static std::uint32_t Code(const std::optional<MsgDuelStart>& start) { return start ? start->code : 0xFFFFFFFF; }
    static std::u16string NameOf(const MsgDuelResult& result, bool winner)
    {
        // The bytes are copied into a local array, which is aligned for char16_t whatever the
        // field's place in the record. The string is then built up to the first zero unit, so the
        // field has to be terminated.
        char16_t name[CHARACTER_NAME_UNITS];
        const void* field = winner ? static_cast<const void*>(result.winnerName)
                                   : static_cast<const void*>(result.loserName);
        std::memcpy(name, field, sizeof(name));
        return name;
    }
};
} // namespace

// Each case changes the same two players, sends one challenge and compares both streams and both
// players' state with the expected code. Code 2 stands for the target's own refusal of duels, code
// 1 for the other failed checks.
TEST_F(DuelRequestsTest, AChallengeIsRefusedByTheFirstCheckThatFails)
{
    // The second number is the object id that messages carry: the case "himself" sends 13001, the
    // challenger's own.
    Speaker& challenger = Join(1301, 13001, u"Asker", X, Y);
    Speaker& target = Join(1302, 13002, u"Asked", X + 1000.0f, Y);
    // Stands 500 units from the challenger and must hear nothing in any case; his stream is read
    // once, after the loop.
    Speaker& other = Join(1303, 13003, u"Other", X, Y + 500.0f);
    struct Case
    {
        const char* name;
        // Runs under the game lock, after the target has been put back at 1,000 units, so a case
        // sets just what differs from an allowed challenge.
        std::function<void()> arrange;
        std::uint32_t targetIdx; // 0: the target's
        std::int64_t code;       // -1: allowed (no result to the challenger)
    };
    cPlayer& a = *challenger.player;
    cPlayer& t = *target.player;
    // The first two cases pin the range limit: with the challenger at x 6,000, a target at 7,000
    // is allowed and one at 7,000.1 is refused. Floats of this size are about 0.0005 apart, so the
    // extra 0.1 is not lost.
    const Case cases[] = {
        {"1,000 units away", [] {}, 0, -1},
        {"1,000.1 units away", [&] { t.SetPosition(X + 1000.1f, Y); }, 0, 1},
        {"the target refuses duels", [&] { t.Looks().LoadClientOptions(OPTION_REFUSE_DUEL); }, 0, 2},
        {"no such character here", [] {}, 99999, 1},
        {"himself", [] {}, 13001, 1},
        {"the challenger dead", [&] { a.States().RestoreState(eOBJECT_STATE_DIE, 0); }, 0, 1},
        {"the target dead", [&] { t.States().RestoreState(eOBJECT_STATE_DIE, 0); }, 0, 1},
        {"the target refusing and dead", [&] {
             // The option alone gives 2 and death alone gives 1. Expecting 1 when both hold pins
             // the order: death is checked before the option.
             t.Looks().LoadClientOptions(OPTION_REFUSE_DUEL);
             t.States().RestoreState(eOBJECT_STATE_DIE, 0);
         }, 0, 1},
        {"the target asked for an exchange", [&] { t.States().StartRequestRejection(eREJECTION_EXCHANGE); }, 0, 1},
        {"the challenger in a locked state", [&] { a.States().StartRequestRejection(eREJECTION_LOCK); }, 0, 1},
        {"the target in an instanced room", [&] { t.MapChange().SetInstancedMode(true, 1); }, 0, 1},
        {"the challenger in a PvP room", [&] { a.Attack().SetPvPDMIdx(4); }, 0, 1},
        {"the target in a duel", [&] { t.Attack().SetDuelIdx(77); }, 0, 1},
        {"the challenger attacking", [&] { a.States().RestoreState(eOBJECT_STATE_ATTACK, 0); }, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            cCSLock lock(mGame->Lock());
            // The clean-up at the end of the loop does not restore the position. Without this line
            // the target would stay at 1,000.1 units and the later cases would get code 1 for the
            // distance, whatever they arranged.
            t.SetPosition(X + 1000.0f, Y);
            c.arrange();
        }
        Say(challenger, Bytes(MsgDuelReq{{NM_DUEL, NM_DUEL_REQ}, c.targetIdx != 0 ? c.targetIdx : t.GetObjectId()}));
        const auto toChallenger = DuelMessages(challenger);
        const auto toTarget = DuelMessages(target);
        if (c.code < 0)
        {
            // An allowed challenge sends the challenger nothing yet; he hears again once it is
            // answered or dropped.
            EXPECT_TRUE(toChallenger.empty());
            ASSERT_EQ(toTarget.size(), 1u);
            const auto asked = As<MsgDuelAsked>(toTarget[0].second);
            EXPECT_EQ(toTarget[0].first, NM_DUEL_ASKED);
            EXPECT_EQ(toTarget[0].second.size(), sizeof(MsgDuelAsked));
            EXPECT_EQ(+asked.code, 0u);
            EXPECT_EQ(+asked.challengerIdx, a.GetObjectId());
            cCSLock lock(mGame->Lock());
            // A pending challenge is kept on the two players and not in a duel object: each has
            // the other as partner, the flag tells who asked, and the target's rejection state
            // marks him as busy.
            EXPECT_EQ(t.Attack().GetDuelPartner(), a.GetObjectId());
            EXPECT_FALSE(t.Attack().IsDuelChallenger());
            EXPECT_EQ(a.Attack().GetDuelPartner(), t.GetObjectId());
            EXPECT_TRUE(a.Attack().IsDuelChallenger());
            EXPECT_EQ(t.States().GetRequestRejection(), eREJECTION_DUEL);
        }
        else
        {
            // A refusal comes back under the same protocol as the question to the target, but with
            // the shorter general result as its body. The size check tells the two apart.
            ASSERT_EQ(toChallenger.size(), 1u);
            EXPECT_EQ(toChallenger[0].first, NM_DUEL_ASKED);
            EXPECT_EQ(toChallenger[0].second.size(), sizeof(MsgResult));
            EXPECT_EQ(As<MsgResult>(toChallenger[0].second).result, c.code);
            EXPECT_TRUE(toTarget.empty()) << "a refused challenge asks nobody";
            cCSLock lock(mGame->Lock());
            EXPECT_EQ(t.Attack().GetDuelPartner(), 0u) << "a refused challenge changes nothing";
            EXPECT_EQ(a.Attack().GetDuelPartner(), 0u);
        }
        // The state is reset directly rather than through CancelDuelRequest, which would send both
        // players a start message with a failure code and spoil the counts of the next case.
        cCSLock lock(mGame->Lock());
        for (cPlayer* p : {&a, &t})
        {
            p->States().RestoreState(eOBJECT_STATE_IDLE, 0);
            p->States().ClearRequestRejection();
            p->Attack().ClearDuelPartner();
            p->Attack().SetDuelIdx(0);
            p->Attack().SetPvPDMIdx(0);
            p->Looks().LoadClientOptions(0);
            p->MapChange().SetInstancedMode(false, 0);
        }
    }
    EXPECT_TRUE(DuelMessages(other).empty());
}

// Follows one duel to its deletion, with steps at 1 ms before the start time, at it, and 16 and 32
// ms after it.
TEST_F(DuelRequestsTest, AFinalHitLeavesTheLoserOnePointAndEndsTheDuelWithItsResultsAndNotices)
{
    Speaker& challenger = Join(1311, 13011, u"Winner", X, Y);
    Speaker& challenged = Join(1312, 13012, u"Loser", X + 400.0f, Y);
    Speaker& watcher = Join(1313, 13013, u"Watcher", X + 200.0f, Y + 100.0f);
    cPlayer& a = *challenger.player;
    cPlayer& b = *challenged.player;
    const ObjectKey aKey = a.GetObjectKey(), bKey = b.GetObjectKey(), wKey = watcher.player->GetObjectKey();

    // Played out by hand instead of through Accepted, because the contents of the start messages
    // are checked here.
    Challenge(challenger, challenged);
    ASSERT_TRUE(Message<MsgDuelAsked>(challenged, NM_DUEL_ASKED));
    Answer(challenged, 1);
    const auto toA = Message<MsgDuelStart>(challenger, NM_DUEL_START);
    const auto toB = Message<MsgDuelStart>(challenged, NM_DUEL_START);
    ASSERT_TRUE(toA && toB);
    EXPECT_EQ(+toA->code, 0u);
    EXPECT_EQ(+toA->otherIdx, b.GetObjectId());
    EXPECT_EQ(+toB->otherIdx, a.GetObjectId());
    // The arena's centre is the midpoint of the two: x 6,000 and 6,400 give 6,200, and both stand
    // on the same y.
    EXPECT_EQ(+toA->centreX, X + 200.0f);
    EXPECT_EQ(+toB->centreY, Y);
    const auto seen = DuelMessages(watcher);
    ASSERT_EQ(seen.size(), 1u) << "the bystander in sight of both is told once";
    EXPECT_EQ(seen[0].first, NM_DUEL_NOTICE);
    EXPECT_EQ(+As<MsgDuelPair>(seen[0].second).challengerIdx, a.GetObjectId());
    EXPECT_EQ(+As<MsgDuelPair>(seen[0].second).challengedIdx, b.GetObjectId());

    cDuelObject* duel = nullptr;
    {
        cCSLock lock(mGame->Lock());
        duel = DUELMANAGER->FindDuel(a.Attack().GetDuelIdx());
        ASSERT_NE(duel, nullptr);
        EXPECT_EQ(b.Attack().GetDuelIdx(), duel->GetIndex());
        // Accepting moves both players to this state, the challenger included; while the challenge
        // was pending, the challenged held eREJECTION_DUEL.
        EXPECT_EQ(a.States().GetRequestRejection(), eREJECTION_IN_DUEL);
        EXPECT_EQ(b.States().GetRequestRejection(), eREJECTION_IN_DUEL);
        EXPECT_FALSE(a.Attack().CanAttackPlayer(b.GetObjectId())) << "not during the countdown";
    }
    Step(duel->GetStartTime() - 1);
    EXPECT_TRUE(DuelMessages(challenger).empty());
    Step(duel->GetStartTime());
    EXPECT_EQ(Protocols(challenger), std::vector<std::uint8_t>{NM_DUEL_FIGHT});
    EXPECT_EQ(Protocols(challenged), std::vector<std::uint8_t>{NM_DUEL_FIGHT});

    // Starts at a value that no call below should write, so a 0 seen later was put there by a
    // call.
    std::uint32_t dealt = 99;
    {
        cCSLock lock(mGame->Lock());
        // The duel opens attacks between its two players in both directions and leaves the
        // bystander out, as striker and as target.
        EXPECT_TRUE(a.Attack().CanAttackPlayer(b.GetObjectId()));
        EXPECT_TRUE(b.Attack().CanAttackPlayer(a.GetObjectId()));
        EXPECT_FALSE(watcher.player->Attack().CanAttackPlayer(b.GetObjectId()));
        EXPECT_FALSE(a.Attack().CanAttackPlayer(watcher.player->GetObjectId()));
        // With 40 hit points, a blow of 39 leaves 1 and is ordinary, while a blow of 40 would kill
        // and has to be cut short.
        b.Vitals().SetHP(40);
        // The opponent's hex on him ends with the duel, a bystander's slow does not.
        cSkillInfluences& influences = INFLUENCEPORT->Influences();
        ASSERT_TRUE(influences.AddInfluence(aKey, bKey, GOBLIN_HEX, 0, 0));
        ASSERT_TRUE(influences.AddInfluence(wKey, bKey, FROST_SLOW, 0, 0));
        ASSERT_TRUE(b.Influences().IsInfluenceHave(GOBLIN_HEX));
        ASSERT_TRUE(b.Influences().IsInfluenceHave(FROST_SLOW));
        // A blow that leaves him standing is ordinary damage; a third one's lethal blow is not the duel's.
        EXPECT_FALSE(DUELPORT->DuelLastAttack(aKey, bKey, 39, dealt));
        EXPECT_TRUE(DUELPORT->DuelLastAttack(wKey, aKey, 1000, dealt)) << "the watcher may not strike here: nothing";
        EXPECT_EQ(dealt, 0u);
        EXPECT_FALSE(DUELPORT->DuelLastAttack(bKey, bKey, 1000, dealt)) << "his harm to himself is his own";
        // The lethal 40 is cut to 39: 40 - 39 = 1 hit point, and the challenged never enters the
        // dead state.
        EXPECT_TRUE(DUELPORT->DuelLastAttack(aKey, bKey, 40, dealt));
        EXPECT_EQ(dealt, 39u);
        EXPECT_EQ(b.GetHP(), 1u);
        EXPECT_FALSE(b.GetStateDie());
        // The hit just marks the duel as decided. Results, influences and the freeing of both
        // players follow in the next step.
        EXPECT_EQ(duel->GetState(), DUEL_STATE_LASTHIT);
        EXPECT_TRUE(DUELPORT->DuelLastAttack(aKey, bKey, 40, dealt)) << "decided: no more blows land";
        EXPECT_EQ(dealt, 0u);
        EXPECT_EQ(b.GetHP(), 1u);
    }
    Step(duel->GetStartTime() + 16);

    // All three get the same record; the protocol alone tells winner, loser and onlooker apart.
    const auto won = Message<MsgDuelResult>(challenger, NM_DUEL_WON);
    const auto lost = Message<MsgDuelResult>(challenged, NM_DUEL_LOST);
    const auto told = Message<MsgDuelResult>(watcher, NM_DUEL_RESULT);
    ASSERT_TRUE(won && lost && told);
    for (const MsgDuelResult& result : {*won, *lost, *told})
    {
        EXPECT_EQ(+result.winnerIdx, a.GetObjectId());
        EXPECT_EQ(+result.loserIdx, b.GetObjectId());
        EXPECT_EQ(NameOf(result, true), u"Winner");
        EXPECT_EQ(NameOf(result, false), u"Loser");
        EXPECT_EQ(+result.winnerStreak, 1u);
    }
    EXPECT_TRUE(DuelMessages(challenger).empty()) << "the duellists are left out of the map's notice";
    EXPECT_TRUE(DuelMessages(challenged).empty());
    ExpectFree(challenger);
    ExpectFree(challenged);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(a.Attack().GetDuelWins(), 1u);
        EXPECT_EQ(b.Attack().GetDuelWins(), 0u);
        EXPECT_TRUE(a.Influences().IsInfluenceHave(DUEL_WIN_INFLUENCE));
        EXPECT_TRUE(b.Influences().IsInfluenceHave(DUEL_LOSE_INFLUENCE));
        // An ended influence stays in the player's list until the influences' next pass, so the
        // test looks at whether it is finished and not at whether he still has it.
        EXPECT_TRUE(Ending(b, GOBLIN_HEX));
        EXPECT_FALSE(Ending(b, FROST_SLOW));
        EXPECT_FALSE(a.Attack().CanAttackPlayer(b.GetObjectId()));
        // The duel object outlives its end by one step, which is why its start time can still be
        // read for the step below.
        EXPECT_EQ(DUELMANAGER->DuelCount(), 1u) << "deleted at the next step";
    }
    Step(duel->GetStartTime() + 32);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(DUELMANAGER->DuelCount(), 0u);
}

TEST_F(DuelRequestsTest, BothOutsideTheArenaAtOneCheckMakeOnlyTheChallengerLoseOnDeadlinesPastTheWrap)
{
    // The countdown ends past 2^32 ms: a 32-bit deadline would have passed long ago.
    mClock.now->store(0xFFFFFFFFull - 2'000);
    // Both join and agree on the duel after the clock has been set, since the start time is
    // reckoned from it.
    Speaker& challenger = Join(1321, 13021, u"Asker", X, Y);
    Speaker& challenged = Join(1322, 13022, u"Asked", X + 200.0f, Y);
    cDuelObject& duel = Accepted(challenger, challenged);
    const std::uint64_t start = duel.GetStartTime();
    // Guards the test's premise. With a countdown of 3,000 ms, say, the start would be
    // 4,294,968,295; cut to 32 bits that is 999, far below the current time, and the fight would
    // begin at once.
    ASSERT_GT(start, 0xFFFFFFFFull);
    Step(start - 1);
    EXPECT_EQ(duel.GetState(), DUEL_STATE_COUNTDOWN);
    Step(start);
    EXPECT_EQ(Protocols(challenger), std::vector<std::uint8_t>{NM_DUEL_FIGHT});
    EXPECT_EQ(Protocols(challenged), std::vector<std::uint8_t>{NM_DUEL_FIGHT});

    // Out, back in (told once each way), out again.
    const auto place = [&](Speaker& s, float x) {
        // Only x changes and y stays on the centre's line, so the distance to the centre is the
        // difference in x.
        cCSLock lock(mGame->Lock());
        s.player->SetPosition(x, Y);
    };
    // The centre is at x 6,100, so this puts him at 3,099, which is 3,001 units away and outside.
    // The later 3,100 is exactly 3,000 away and counts as inside.
    place(challenger, X + 100.0f - 3001.0f);
    Step(start + 1);
    Step(start + 100); // between two checks: nothing
    EXPECT_EQ(Protocols(challenger), std::vector<std::uint8_t>{NM_DUEL_OUTSIDE});
    place(challenger, X + 100.0f - 3000.0f);
    // The steps that check the arena here lie 200 ms apart: at 1, 201 and 401 ms after the start.
    // The step at 100 falls between two of them and reports nothing.
    Step(start + 201);
    EXPECT_EQ(Protocols(challenger), std::vector<std::uint8_t>{NM_DUEL_INSIDE});
    place(challenger, X - 5000.0f);
    place(challenged, X + 5000.0f);
    const std::uint64_t out = start + 401;
    Step(out);
    EXPECT_EQ(Protocols(challenger), std::vector<std::uint8_t>{NM_DUEL_OUTSIDE});
    EXPECT_EQ(Protocols(challenged), std::vector<std::uint8_t>{NM_DUEL_OUTSIDE});
    // This is 10,201 ms after the start, more than 10,000 ms after the challenger was first found
    // outside at 1 ms. That the fight goes on shows that coming back in cancelled the first count
    // and the second exit began a new one.
    Step(out + 9'800);
    Step(out + 9'999); // no check between two
    EXPECT_EQ(duel.GetState(), DUEL_STATE_FIGHT) << "9,999 ms outside do not lose";
    // Both players' 10,000 ms run out in this same step. The duel ends with the challenger as
    // loser, and the challenged's own expired time is not acted on.
    Step(out + 10'000);
    // Read before any further step, while the ended duel still exists.
    EXPECT_EQ(duel.GetState(), DUEL_STATE_END);
    const auto lost = Message<MsgDuelResult>(challenger, NM_DUEL_LOST);
    const auto won = Message<MsgDuelResult>(challenged, NM_DUEL_WON);
    ASSERT_TRUE(lost && won);
    EXPECT_EQ(+lost->loserIdx, challenger.player->GetObjectId());
    EXPECT_EQ(+won->winnerIdx, challenged.player->GetObjectId());
    EXPECT_TRUE(DuelMessages(challenged).empty()) << "one end, not two";
    ExpectFree(challenger);
    ExpectFree(challenged);
}

TEST_F(DuelRequestsTest, GivingUpLosesTheDuel)
{
    Speaker& challenger = Join(1331, 13031, u"Asker", X, Y);
    Speaker& challenged = Join(1332, 13032, u"Quitter", X + 200.0f, Y);
    Fighting(challenger, challenged);
    // The request is a bare head: whoever sends it is the loser. No step follows, so the duel ends
    // while the request is handled.
    Say(challenged, Bytes(MsgHead{NM_DUEL, NM_DUEL_GIVEUP_REQ}));
    const auto lost = Message<MsgDuelResult>(challenged, NM_DUEL_LOST);
    const auto won = Message<MsgDuelResult>(challenger, NM_DUEL_WON);
    ASSERT_TRUE(lost && won);
    EXPECT_EQ(+lost->loserIdx, challenged.player->GetObjectId());
    // A win by the other's surrender counts towards the streak like one by a final hit.
    EXPECT_EQ(+won->winnerStreak, 1u);
    ExpectFree(challenger);
    ExpectFree(challenged);
}

TEST_F(DuelRequestsTest, ARefusalAnswersTheChallengerAloneAndAcceptingAFallenChallengerFails)
{
    Speaker& challenger = Join(1341, 13041, u"Asker", X, Y);
    Speaker& challenged = Join(1342, 13042, u"Asked", X + 200.0f, Y);
    Challenge(challenger, challenged);
    ASSERT_TRUE(Message<MsgDuelAsked>(challenged, NM_DUEL_ASKED));
    Answer(challenged, 0);
    // Code 2 tells the challenger that he was refused. No duel was created, so no step is needed
    // to clear anything.
    EXPECT_EQ(Code(Message<MsgDuelStart>(challenger, NM_DUEL_START)), 2u);
    EXPECT_TRUE(DuelMessages(challenged).empty());
    ExpectFree(challenger);
    ExpectFree(challenged);

    // The same pair can be matched again only because the refusal freed them both.
    Challenge(challenger, challenged);
    ASSERT_TRUE(Message<MsgDuelAsked>(challenged, NM_DUEL_ASKED));
    {
        cCSLock lock(mGame->Lock());
        // He falls between the question and the answer, so the conditions that held at the
        // challenge have to be checked again on acceptance.
        challenger.player->States().RestoreState(eOBJECT_STATE_DIE, 0);
    }
    Answer(challenged, 1);
    // The two sides get different codes: 1 tells the challenged that the duel cannot start, while
    // the challenger gets the same 2 as for a refusal.
    EXPECT_EQ(Code(Message<MsgDuelStart>(challenged, NM_DUEL_START)), 1u);
    EXPECT_EQ(Code(Message<MsgDuelStart>(challenger, NM_DUEL_START)), 2u);
    ExpectFree(challenged);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(DUELMANAGER->DuelCount(), 0u);
}

TEST_F(DuelRequestsTest, AnAnswerWithNoChallengePendingChangesNothing)
{
    Speaker& challenger = Join(1351, 13051, u"Asker", X, Y);
    Speaker& challenged = Join(1352, 13052, u"Asked", X + 200.0f, Y);
    Speaker& stranger = Join(1353, 13053, u"Stranger", X, Y + 200.0f);
    {
        cCSLock lock(mGame->Lock());
        // A pending request of another kind: a duel answer from this player must neither be taken
        // as valid nor clear his party state.
        stranger.player->States().StartRequestRejection(eREJECTION_PARTY);
    }
    Answer(stranger, 1);
    Fighting(challenger, challenged);
    // Drops the start and fight messages, so that the empty streams checked below speak for the
    // two answers alone.
    DuelMessages(challenger);
    DuelMessages(challenged);
    Answer(challenged, 0); // a running duel is no challenge
    Answer(challenger, 1);
    // His stream has not been read before, so this covers the whole test, including his own
    // answer, which got no reply.
    EXPECT_EQ(Protocols(stranger), std::vector<std::uint8_t>{NM_DUEL_NOTICE}) << "only the duel in his sight";
    EXPECT_TRUE(DuelMessages(challenger).empty());
    EXPECT_TRUE(DuelMessages(challenged).empty());
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(stranger.player->States().GetRequestRejection(), eREJECTION_PARTY);
    // Had the late refusal been handled as an answer to a challenge, it would have cleared the
    // partner of a duel still running.
    EXPECT_EQ(challenged.player->Attack().GetDuelPartner(), challenger.player->GetObjectId());
    EXPECT_NE(challenged.player->Attack().GetDuelIdx(), 0u);
}

TEST_F(DuelRequestsTest, AChallengeLeftPendingByEitherSideEndsForBothAndFreesTheChallenged)
{
    Speaker& challenger = Join(1361, 13061, u"Asker", X, Y);
    Speaker& challenged = Join(1362, 13062, u"Asked", X + 200.0f, Y);
    // The second round uses the same two players, so it also depends on the first having left both
    // free.
    for (const bool challengerLeaves : {true, false})
    {
        SCOPED_TRACE(challengerLeaves ? "the challenger leaves" : "the challenged leaves");
        Challenge(challenger, challenged);
        ASSERT_TRUE(Message<MsgDuelAsked>(challenged, NM_DUEL_ASKED));
        {
            cCSLock lock(mGame->Lock());
            (challengerLeaves ? challenger : challenged).player->Attack().CancelDuelRequest();
        }
        // The codes depend on the role and not on who left: the challenger gets 1 and the
        // challenged 3, together with the id of the one who had asked him.
        EXPECT_EQ(Code(Message<MsgDuelStart>(challenger, NM_DUEL_START)), 1u);
        const auto toChallenged = Message<MsgDuelStart>(challenged, NM_DUEL_START);
        EXPECT_EQ(Code(toChallenged), 3u);
        ASSERT_TRUE(toChallenged);
        EXPECT_EQ(+toChallenged->otherIdx, challenger.player->GetObjectId());
        ExpectFree(challenger);
        ExpectFree(challenged);
    }
}

// The same call that withdraws a pending challenge counts as a defeat once a duel exists, whether
// or not the fight has begun. Each half has a different side leave.
TEST_F(DuelRequestsTest, LeavingDuringTheCountdownOrTheFightLosesIt)
{
    Speaker& challenger = Join(1371, 13071, u"Asker", X, Y);
    Speaker& challenged = Join(1372, 13072, u"Asked", X + 200.0f, Y);
    Accepted(challenger, challenged);
    {
        cCSLock lock(mGame->Lock());
        challenger.player->Attack().CancelDuelRequest();
    }
    // A missing message falls back to a blank record, so it shows as a wrong index instead of
    // stopping the test on an empty optional.
    EXPECT_EQ(+Message<MsgDuelResult>(challenger, NM_DUEL_LOST).value_or(MsgDuelResult{}).loserIdx,
              challenger.player->GetObjectId());
    ExpectFree(challenger);
    ExpectFree(challenged);

    // No step has run since the first duel ended, so the pair must be able to start a new one
    // before the manager's next pass.
    Fighting(challenger, challenged);
    {
        cCSLock lock(mGame->Lock());
        challenged.player->Attack().CancelDuelRequest();
    }
    // The challenger lost the first duel, so a won message in his stream can come only from this
    // second one.
    EXPECT_EQ(+Message<MsgDuelResult>(challenger, NM_DUEL_WON).value_or(MsgDuelResult{}).winnerIdx,
              challenger.player->GetObjectId());
    ExpectFree(challenger);
    ExpectFree(challenged);
}
