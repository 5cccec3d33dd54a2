// The stone-mode death match on the sample arena (map 101), stepped on the test's clock: joining, the timeline from
// the waiting room to the closing with the teams' totems, kills and their score, the marked player, the winner rule
// with its result message, leaving and the kick vote, the teams' parties and the match's instance.
#include "GameSrv/social/DeathMatchObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameSrv/data/PvPScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/InstanceGateProtocol.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/social/PartyManager.h"
#include "GameSrv/social/tests/PartyTestHost.h"
#include "GameSrv/world/Npc.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/world/tests/SampleWorldTest.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

namespace
{
constexpr std::uint64_t T0 = 1'000'000; // the match's creation
// The waiting room lasts 150 s from T0 and the ready state 30 s more, so the fight starts at T0 +
// 180'000.
constexpr std::uint64_t FIGHT = T0 + 180'000;
// The full length of the fight over both of its phases: it ends at FIGHT + 600'000.
constexpr std::uint32_t MINUTES = 10;
constexpr std::uint32_t TARGET = 3;
// Inside the block's levels 1 to 50, and the one row of `arena.mCharacters` that SetUp fills,
// which the result's money and points are read from.
constexpr std::uint8_t LEVEL = 20;

// A match built at T0 and driven by hand: tests join players, step `Process` with times of their
// choice and read what was sent back out of `sends`. No real time passes, so a state changes only
// when a test steps the match or makes a call that decides it.
class DeathMatchTest : public tSampleWorldTest<>
{
protected:
    void SetUp() override
    {
        tSampleWorldTest::SetUp();
        arena.mMapNumber = 101;
        arena.mMatchMinutes = MINUTES;
        arena.mMinTeamMembers = 1;
        arena.mMaxTeamMembers = 3;
        // Money 50, EXP 10 % to winners and 5 % to losers, SXP 0; a kill scores 2, a marked kill 7; force 20 / 8.
        arena.mCharacters[LEVEL] = std::make_unique<PvPCharacterRecord>(
            PvPCharacterRecord{LEVEL, 50, 0, {10.0f, 5.0f, 0.0f, 0.0f}, {2, 7, 20, 8}});
        parties.SetHost(&host);
        parties.Init(PARTY_SERVER_PVP);
        // The match keeps the address of `arena`, not a copy, so the arena has to outlive it, and
        // a value changed in `arena` after this line still counts.
        match = std::make_unique<cDeathMatchObject>(1, &arena, block, T0);
    }
    void TearDown() override
    {
        // The match goes before the base takes the sample world down, because its NPCs and totems
        // stand in that world.
        match.reset();
        tSampleWorldTest::TearDown();
    }

    // Makes a player ready to join: known to the party host under the same id and name, with the
    // level that the join checks, and placed on the arena's map. The id also picks the last letter
    // of the name, so 1 gives BotB and 26 gives BotA. The player is not put on the grid here.
    cPlayer& Add(std::uint32_t id, std::uint8_t level = LEVEL)
    {
        const std::u16string name = u"Bot" + std::u16string(1, static_cast<char16_t>(u'A' + id % 26));
        cPlayer* player = objects.AddPlayer(id, id, name.c_str(), 0, 0, "127.0.0.1");
        EXPECT_NE(player, nullptr);
        host.Add(id, name.c_str());
        player->Character().SetLevel(level);
        player->Character().SetLoginPosition(101, 2000.0f, 6000.0f);
        player->InitGameIn();
        return *player;
    }
    // Returns 0 for a player taken in, otherwise the ePvPJoinResult that refused him.
    std::uint32_t Join(cPlayer& player) { return match->JoinTeam(player, T0); }

    // The messages of a category and protocol sent to one player.
    std::vector<std::vector<std::uint8_t>> To(const cPlayer& player, std::uint8_t category, std::uint8_t protocol) const
    {
        std::vector<std::vector<std::uint8_t>> found;
        // A payload starts with its category and protocol bytes; the size is tested before they
        // are read. Matches are collected in sending order, so back() of the result is the newest
        // message.
        for (const SentMessage& sent : sends.sent)
            if (sent.key == player.GetConnectionKey() && sent.payload.size() >= 2 && sent.payload[0] == category &&
                sent.payload[1] == protocol)
                found.push_back(sent.payload);
        return found;
    }
    static std::uint32_t Value(const std::vector<std::uint8_t>& payload)
    {
        return SentRecord<MsgPvPValue>(payload).value;
    }
    static MsgPvPKillScore Kill(const std::vector<std::uint8_t>& payload)
    {
        return SentRecord<MsgPvPKillScore>(payload);
    }
    // Runs the match to the fight.
    void ToFight()
    {
        // Both teams need a member before this is called, or the step at 150 s cancels the match
        // instead of making it ready. The ASSERTs here leave this helper only; the calling test
        // runs on after a failure.
        match->Process(T0 + 150'000);
        ASSERT_EQ(match->GetState(), PVP_MATCH_READY);
        match->Process(FIGHT);
        ASSERT_EQ(match->GetState(), PVP_MATCH_FIGHT);
    }

    // Initialised by the attack test alone, which needs a manager that owns its match; the other
    // tests step `match` themselves.
    cPVPManager pvp;
    cSkillManager skillManager;
    FakeHost host;
    cPartyManager parties;
    // Declared before `match`, which points at it, so that it is destroyed after it.
    PvPMapRecord arena{};
    PvPBracketRecord block{1, 50, {TARGET, 0, 0, 2}};
    std::unique_ptr<cDeathMatchObject> match;
    cSendRecorder sends;
};

TEST_F(DeathMatchTest, JoinersFillTheSmallerTeamFirstWithinTheirLevelBlockAndTheTeamSize)
{
    cPlayer& a = Add(1);
    cPlayer& b = Add(2);
    cPlayer& c = Add(3);
    // At equal size team 0 is filled: a goes to team 0, b to the smaller team 1, and c, at one
    // each, to team 0 again.
    EXPECT_EQ(Join(a), 0u);
    EXPECT_EQ(Join(b), 0u);
    EXPECT_EQ(Join(c), 0u);
    EXPECT_EQ(a.Character().GetExrInfo().pvpTeam, 0);
    EXPECT_EQ(b.Character().GetExrInfo().pvpTeam, 1);
    EXPECT_EQ(c.Character().GetExrInfo().pvpTeam, 0);
    EXPECT_EQ(To(a, NM_PVP, NM_PVP_TEAM_JOINED).size(), 1u) << "a hears c join his team";
    EXPECT_TRUE(To(b, NM_PVP, NM_PVP_TEAM_JOINED).empty());
    // Level 51 is one above the block's highest. The refused player takes no place, so the three
    // joins that follow still fit.
    EXPECT_EQ(Join(Add(4, 51)), static_cast<std::uint32_t>(ePvPJoinResult::WrongLevel));
    // Starting from two against one, 5 goes to team 1, 6 to team 0 and 7 to team 1, which fills
    // both teams to the limit of three.
    for (std::uint32_t id = 5; id <= 7; ++id)
        Join(Add(id));
    EXPECT_EQ(Join(Add(8)), static_cast<std::uint32_t>(ePvPJoinResult::TeamFull)) << "3 and 3 members";
}

TEST_F(DeathMatchTest, TheTimelineRunsFromTheWaitingRoomThroughTheFightToTheClosing)
{
    cPlayer& a = Add(1);
    cPlayer& b = Add(2);
    Join(a);
    Join(b);
    match->SendEntry(a, T0 + 1'000);
    ASSERT_EQ(To(a, NM_PVP, NM_PVP_WAIT_TIME).size(), 1u);
    // The wait is counted to the fight, not to the ready state: 180'000 less the 1'000 already
    // gone.
    EXPECT_EQ(Value(To(a, NM_PVP, NM_PVP_WAIT_TIME)[0]), 179'000u);
    ASSERT_EQ(To(a, NM_OBSTRUCTION, NM_OBSTRUCTION_LIST).size(), 1u);
    // The byte after category and protocol is the number of closed doors in the list.
    EXPECT_EQ(To(a, NM_OBSTRUCTION, NM_OBSTRUCTION_LIST)[0][2], 2) << "the arena's two gates stand closed";

    // b talks to a waiting-room NPC until the fight starts.
    b.States().ChangeState(eOBJECT_STATE_STOP);
    b.States().SetStopState(eSTOP_NPC_TALK);
    // One millisecond before the boundary nothing changes yet; the next step lands exactly on it.
    match->Process(T0 + 149'999);
    EXPECT_EQ(match->GetState(), PVP_MATCH_WAITING);
    match->Process(T0 + 150'000);
    EXPECT_EQ(match->GetState(), PVP_MATCH_READY);
    EXPECT_EQ(To(b, NM_PVP, NM_PVP_READY).size(), 1u);
    EXPECT_EQ(b.States().GetState(), eOBJECT_STATE_STOP);
    match->Process(FIGHT);
    EXPECT_EQ(match->GetState(), PVP_MATCH_FIGHT);
    // The ready state left the talk alone. The fight removes the waiting room's NPCs, so b has to
    // be back at idle to be able to act.
    EXPECT_EQ(b.States().GetState(), eOBJECT_STATE_IDLE);
    ASSERT_EQ(To(b, NM_PVP, NM_PVP_FIGHT_TIME).size(), 1u);
    EXPECT_EQ(Value(To(b, NM_PVP, NM_PVP_FIGHT_TIME)[0]), 300'000u) << "the first phase";
    EXPECT_EQ(To(b, NM_OBSTRUCTION, NM_OBSTRUCTION_OPEN).size(), 2u);
    EXPECT_TRUE(match->Gates().DoorIds().empty());
    EXPECT_EQ(To(b, NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_OPENED).size(), 2u);
    // Each team's two totems stand at its start entry on the match's instance.
    ASSERT_EQ(match->Totems().size(), 4u);
    // The x of each totem in list order: the first pair shares one start entry, the second pair
    // the other. Their map index is the match's id, not the arena's number 101.
    const float starts[] = {2000.0f, 2000.0f, 10000.0f, 10000.0f};
    for (std::size_t k = 0; k < match->Totems().size(); ++k)
    {
        const cBaseObject* totem = objects.GetObject(eOBJECTTYPE_TOTEM, match->Totems()[k]);
        ASSERT_NE(totem, nullptr);
        EXPECT_EQ(totem->GetMapIndex(), match->GetId());
        EXPECT_EQ(totem->GetX(), starts[k]);
    }

    // The first phase is 300'000 long; the late phase takes the rest of the ten minutes.
    match->Process(FIGHT + 300'000);
    EXPECT_EQ(match->GetState(), PVP_MATCH_FIGHT_LATE);
    match->Process(FIGHT + MINUTES * 60'000 - 1);
    EXPECT_EQ(match->GetState(), PVP_MATCH_FIGHT_LATE);
    match->Process(FIGHT + MINUTES * 60'000);
    EXPECT_EQ(match->GetState(), PVP_MATCH_RESULT);
    // Nobody scored, so the winner is drawn at random. Won and lost are therefore counted
    // together: a gets exactly one of them.
    EXPECT_EQ(To(a, NM_PVP, NM_PVP_WON).size() + To(a, NM_PVP, NM_PVP_LOST).size(), 1u);

    // The result stays up for 60 s before the closing starts.
    const std::uint64_t closing = FIGHT + MINUTES * 60'000 + 60'000;
    match->Process(closing);
    EXPECT_EQ(match->GetState(), PVP_MATCH_CLOSING);
    // One member goes out per second: a first, then b, then the match is over.
    EXPECT_FALSE(match->Process(closing + 1));
    EXPECT_EQ(To(a, NM_PVP, NM_PVP_MATCH_END).size(), 1u);
    EXPECT_TRUE(To(b, NM_PVP, NM_PVP_MATCH_END).empty());
    // Only 999 ms have passed since a went out, so b stays until closing + 1'001. The step that
    // takes out the last member still returns false; true, meaning the match can go, comes one
    // second later.
    EXPECT_FALSE(match->Process(closing + 1'000));
    EXPECT_FALSE(match->Process(closing + 1'001));
    EXPECT_EQ(To(b, NM_PVP, NM_PVP_MATCH_END).size(), 1u);
    EXPECT_TRUE(match->Process(closing + 2'001));
    EXPECT_TRUE(match->Totems().empty()) << "queued for removal as the last member left";
}

TEST_F(DeathMatchTest, MembersMayAttackTheOtherTeamOfTheirMatchOnlyInTheFight)
{
    ASSERT_TRUE(pvp.Init(cPvPScript::kPvPServer, 101)) << pvp.GetLoadError();
    // The manager makes its match through this factory, so the match runs on the test's arena and
    // block, where one member per team is enough to start.
    pvp.UseMatchFactory([this](std::uint16_t, std::uint16_t id, const PvPBracketRecord&, std::uint64_t now) {
        return std::make_unique<cDeathMatchObject>(id, &arena, block, now);
    });
    cPlayer& a = Add(1);
    cPlayer& b = Add(2);
    cPlayer& c = Add(3);
    cPlayer& outsider = Add(4);
    for (cPlayer* member : {&a, &b, &c})
    {
        float x = 0, y = 0;
        const std::uint16_t id = pvp.JoinDeathMatch(*member, x, y);
        ASSERT_NE(id, 0);
        // The attack check finds a player's match by this index. The outsider is never given one.
        member->Attack().SetPvPDMIdx(id);
    }
    ASSERT_EQ(b.Character().GetExrInfo().pvpTeam, 1);
    EXPECT_FALSE(a.Attack().CanAttackPlayer(2)) << "not in the waiting room";
    // The manager is stepped by elapsed time, not by the clock: 150'000 reaches the ready state
    // and 30'000 more the fight.
    pvp.Process(150'000, 0);
    pvp.Process(30'000, 0);
    EXPECT_TRUE(a.Attack().CanAttackPlayer(2));
    EXPECT_TRUE(b.Attack().CanAttackPlayer(3));
    EXPECT_FALSE(a.Attack().CanAttackPlayer(3)) << "a team-mate";
    EXPECT_FALSE(a.Attack().CanAttackPlayer(4)) << "nobody of the match";
    EXPECT_FALSE(outsider.Attack().CanAttackPlayer(1)) << "off a field-PvP map, from outside the match";
    // `pvp` is declared before `arena` and would outlive it, while its match points at the arena,
    // so the manager is released here with both still standing.
    pvp.Release();
}

TEST_F(DeathMatchTest, TooFewMembersCancelTheMatch)
{
    // Team 1 stays empty, below the minimum of one member, so the step at 150 s cancels the match.
    // Cancelled lasts 60 s, which puts the closing at T0 + 210'000.
    Join(Add(1));
    match->Process(T0 + 150'000);
    EXPECT_EQ(match->GetState(), PVP_MATCH_CANCELLED);
    match->Process(T0 + 210'000);
    EXPECT_EQ(match->GetState(), PVP_MATCH_CLOSING);
}

TEST_F(DeathMatchTest, KillsScoreOnlyInTheFightAndTheTargetScoreEndsTheMatch)
{
    cPlayer& a = Add(1);
    cPlayer& b = Add(2);
    Join(a);
    Join(b);
    // The arguments are killer, killer's team, victim, victim's team and time.
    match->AddKillScore(1, 0, 2, 1, T0);
    EXPECT_EQ(match->Team(0).score, 0u) << "no score in the waiting room";
    ToFight();
    // No step runs between these kills, so b has not been marked yet and each kill is worth one
    // point, not five. Reaching the target does not end the fight by itself either; that takes the
    // next `Process`.
    for (std::uint32_t kill = 1; kill <= TARGET; ++kill)
    {
        match->AddKillScore(1, 0, 2, 1, FIGHT + kill);
        EXPECT_EQ(match->Team(0).score, kill);
    }
    EXPECT_EQ(match->Team(0).members.at(1).kills, TARGET);
    EXPECT_EQ(match->Team(1).members.at(2).deaths, TARGET);
    const auto told = To(a, NM_PVP, NM_PVP_KILL_SCORE);
    ASSERT_EQ(told.size(), TARGET);
    EXPECT_EQ(std::uint32_t{Kill(told.back()).teamScore}, TARGET);
    EXPECT_EQ(std::uint32_t{Kill(told.back()).count}, TARGET);
    EXPECT_EQ(std::uint32_t{Kill(To(b, NM_PVP, NM_PVP_KILL_SCORE).back()).playerId}, 2u);
    // The target score reached: the next step decides, team 0 wins with kind 0.
    match->Process(FIGHT + 10);
    EXPECT_EQ(match->GetState(), PVP_MATCH_RESULT);
    const auto won = To(a, NM_PVP, NM_PVP_WON);
    ASSERT_EQ(won.size(), 1u);
    const auto head = SentRecord<MsgPvPResultHead>(won[0]);
    EXPECT_EQ(head.kind, static_cast<std::uint8_t>(ePvPWinKind::TargetScore));
    EXPECT_EQ(std::uint32_t{head.money}, 50u);
    // 20 from the level's row plus the team score of 3 gives 23.
    EXPECT_EQ(std::uint32_t{head.forcePoints}, 20u + TARGET) << "the winners' force points and the team score";
    ASSERT_EQ(won[0].size(), sizeof(MsgPvPResultHead) + 8u);
    // Two 32-bit values follow the head. The second, at offset 4, is 3 kills at 2 each, so 6.
    EXPECT_EQ(SentRecord<std::uint32_t>(won[0], sizeof(MsgPvPResultHead) + 4), 2u * TARGET) << "2 per kill";
    const auto lost = To(b, NM_PVP, NM_PVP_LOST);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(std::uint32_t{SentRecord<MsgPvPResultHead>(lost[0]).forcePoints}, 0u) << "a loser team score of 0 is not above 2";
}

TEST_F(DeathMatchTest, TheWinnerRuleAtTheFightsEnd)
{
    struct Case
    {
        // Killer and victim are places in the case's player list counted from 1, not object ids.
        // Players 1 and 3 join team 0 and player 2 joins team 1.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> kills; // (killer, victim)
        std::uint32_t winner;                                         // 2: either
        ePvPWinKind kind;
    } cases[] = {
        {{{1, 2}, {3, 2}}, 0, ePvPWinKind::HigherScore},
        {{{2, 1}}, 1, ePvPWinKind::HigherScore},
        {{{2, 1}, {1, 2}}, 1, ePvPWinKind::FirstScorer}, // equal scores and kills: team 1 scored first
        {{}, PVP_NOBODY, ePvPWinKind::Random},
    };
    // Runs on over the cases, since earlier players stay in the world: the first case uses ids 1
    // to 3, the second 4 to 6.
    std::uint32_t next = 1;
    for (const Case& c : cases)
    {
        sends.sent.clear();
        match = std::make_unique<cDeathMatchObject>(1, &arena, block, T0);
        std::vector<cPlayer*> players;
        for (int i = 0; i < 3; ++i, ++next)
        {
            players.push_back(&Add(next));
            Join(*players.back());
        }
        ToFight();
        for (const auto& [killer, victim] : c.kills)
        {
            cPlayer& k = *players[killer - 1];
            cPlayer& v = *players[victim - 1];
            // Every kill of a case carries the same time, so in the tie the order of the calls
            // decides who scored first: player 2 of team 1, then player 1.
            match->AddKillScore(k.GetObjectId(), k.Character().GetExrInfo().pvpTeam, v.GetObjectId(),
                                v.Character().GetExrInfo().pvpTeam, FIGHT + 1);
        }
        // The late phase is entered before the step that ends the fight, so the match passes
        // through its states in order.
        match->Process(FIGHT + 300'000);
        match->Process(FIGHT + MINUTES * 60'000);
        const cPlayer& first = *players[0]; // team 0
        const auto won = To(first, NM_PVP, NM_PVP_WON);
        const auto lost = To(first, NM_PVP, NM_PVP_LOST);
        ASSERT_EQ(won.size() + lost.size(), 1u);
        const auto& result = won.empty() ? lost[0] : won[0];
        EXPECT_EQ(SentRecord<MsgPvPResultHead>(result).kind, static_cast<std::uint8_t>(c.kind));
        // With a random winner the side is left open; the kind and the opposite result for the
        // other team are still checked.
        if (c.winner != PVP_NOBODY)
        {
            EXPECT_EQ(won.size(), c.winner == 0 ? 1u : 0u);
        }
        const auto other = To(*players[1], NM_PVP, won.empty() ? NM_PVP_WON : NM_PVP_LOST);
        EXPECT_EQ(other.size(), 1u) << "the other team has the other result";
    }
}

TEST_F(DeathMatchTest, ALeaverIsToldToHisTeamAndAnEmptyTeamForfeitsInTheFirstPhase)
{
    cPlayer& a = Add(1);
    cPlayer& b = Add(2);
    cPlayer& c = Add(3);
    Join(a);
    Join(b);
    Join(c);
    ToFight();
    // Team 0 still has a, so the fight goes on. Repeating the call for a member already gone
    // changes nothing and tells nobody.
    match->OutMember(3, 0, FIGHT + 1);
    ASSERT_EQ(To(a, NM_PVP, NM_PVP_TEAM_LEFT).size(), 1u);
    EXPECT_EQ(Value(To(a, NM_PVP, NM_PVP_TEAM_LEFT)[0]), 3u);
    EXPECT_EQ(match->GetState(), PVP_MATCH_FIGHT);
    match->OutMember(3, 0, FIGHT + 2);
    EXPECT_EQ(To(a, NM_PVP, NM_PVP_TEAM_LEFT).size(), 1u) << "no second leave";
    // The last member of team 0 leaves, and the match is decided inside this call, without a step.
    match->OutMember(1, 0, FIGHT + 3);
    EXPECT_EQ(match->GetState(), PVP_MATCH_RESULT);
    ASSERT_EQ(To(b, NM_PVP, NM_PVP_WON).size(), 1u);
    EXPECT_EQ(SentRecord<MsgPvPResultHead>(To(b, NM_PVP, NM_PVP_WON)[0]).kind,
              static_cast<std::uint8_t>(ePvPWinKind::Forfeit));
}

TEST_F(DeathMatchTest, FiveTeamMatesKickAMember)
{
    // The match from SetUp reads the limit through its pointer when a player joins, so raising it
    // now works. Six a side gives the target exactly the five team-mates whose votes are needed.
    arena.mMaxTeamMembers = 6;
    std::vector<cPlayer*> team0;
    std::vector<cPlayer*> team1;
    for (std::uint32_t id = 1; id <= 12; ++id)
    {
        cPlayer& player = Add(id);
        Join(player);
        (player.Character().GetExrInfo().pvpTeam == 0 ? team0 : team1).push_back(&player);
    }
    ASSERT_EQ(team0.size(), 6u);
    cPlayer& target = *team0[0];
    using R = ePvPKickResult;
    EXPECT_EQ(match->KickVote(*team1[0], target), static_cast<std::uint32_t>(R::OtherTeam));
    // Four votes are one short. The repeated vote after them is not counted or told, so the target
    // has still heard of four.
    for (std::size_t v = 1; v <= 4; ++v)
        EXPECT_EQ(match->KickVote(*team0[v], target), static_cast<std::uint32_t>(R::Done));
    EXPECT_EQ(match->KickVote(*team0[1], target), static_cast<std::uint32_t>(R::Repeated));
    EXPECT_EQ(To(target, NM_PVP, NM_PVP_KICK_VOTED).size(), 4u);
    EXPECT_TRUE(To(target, NM_PVP, NM_PVP_KICKED).empty());
    // The fifth different voter completes the kick within this call: the target hears both the
    // kick and the match's end, his team a notice.
    EXPECT_EQ(match->KickVote(*team0[5], target), static_cast<std::uint32_t>(R::Done));
    EXPECT_EQ(To(target, NM_PVP, NM_PVP_KICKED).size(), 1u);
    EXPECT_EQ(To(target, NM_PVP, NM_PVP_MATCH_END).size(), 1u);
    EXPECT_EQ(To(*team0[1], NM_PVP, NM_PVP_KICKED_NOTICE).size(), 1u);
    EXPECT_EQ(match->Team(0).members.count(target.GetObjectId()), 0u);
    EXPECT_EQ(target.Attack().GetPvPDMIdx(), 0u);
    EXPECT_EQ(match->KickVote(*team0[1], target), static_cast<std::uint32_t>(R::Refused)) << "no longer a member";
}

TEST_F(DeathMatchTest, AKillOfTheMarkedPlayerScoresFive)
{
    cPlayer& a = Add(1);
    cPlayer& b = Add(2);
    Join(a);
    Join(b);
    ToFight();
    // The step that opened the fight does not mark anyone yet; this next one does, and the message
    // names b by id 2.
    match->Process(FIGHT + 1);
    ASSERT_EQ(To(b, NM_PVP, NM_PVP_MARKED).size(), 1u) << "the sample's mark influences put on";
    EXPECT_EQ(Value(To(b, NM_PVP, NM_PVP_MARKED)[0]), 2u);
    match->AddKillScore(1, 0, 2, 1, FIGHT + 2);
    EXPECT_EQ(match->Team(0).score, 5u);
    // A marked kill has its own counter and is not added to the plain kills, which the result pays
    // at a different rate (7 against 2).
    EXPECT_EQ(match->Team(0).members.at(1).markedKills, 1u);
    EXPECT_EQ(match->Team(0).members.at(1).kills, 0u);
    EXPECT_EQ(std::uint32_t{Kill(To(a, NM_PVP, NM_PVP_KILL_SCORE).back()).points}, 5u);
    ASSERT_EQ(To(b, NM_PVP, NM_PVP_MARK_LOST).size(), 1u);
    EXPECT_EQ(Value(To(a, NM_PVP, NM_PVP_MARK_KILLER)[0]), 1u);
    // The next kill of b, no longer marked, scores one.
    match->AddKillScore(1, 0, 2, 1, FIGHT + 3);
    // 5 + 1 = 6. The score was already past the target of 3, but the kill still counts because no
    // step has ended the fight in between.
    EXPECT_EQ(match->Team(0).score, 6u);
}

TEST_F(DeathMatchTest, EachTeamHasItsOwnPartyFromItsFirstMemberOnTheMapToTheMatchsEnd)
{
    cPlayer& a = Add(1);
    cPlayer& b = Add(2);
    cPlayer& c = Add(3);
    for (cPlayer* player : {&a, &b, &c})
        Join(*player);
    EXPECT_EQ(match->GetTeamParty(0), 0u) << "made at map entry";
    // Entry order matters: a makes team 0's party and leads it, b makes team 1's, and c then joins
    // the one a made.
    for (cPlayer* player : {&a, &b, &c})
        match->SendEntry(*player, T0);
    const std::uint32_t party0 = match->GetTeamParty(0);
    const std::uint32_t party1 = match->GetTeamParty(1);
    ASSERT_NE(party0, 0u);
    ASSERT_NE(party1, 0u);
    EXPECT_NE(party0, party1);
    const cParty* team0 = parties.FindParty(party0);
    ASSERT_NE(team0, nullptr);
    EXPECT_EQ(team0->GetType(), std::uint32_t{ePARTY_TYPE_UNION_ONLYPVP});
    EXPECT_EQ(team0->GetCount(), 2u);
    EXPECT_EQ(team0->GetLeader(), 1u) << "the first on the map leads";
    EXPECT_EQ(parties.PartyOf(3), party0);
    EXPECT_EQ(parties.PartyOf(2), party1);
    EXPECT_EQ(match->GetTeamParty(PVP_NOBODY), 0u);
    EXPECT_TRUE(host.mirrored.empty()) << "a team's party stays on its server";
    // A leaver leaves the party; the end dissolves what is left.
    match->OutMember(3, 0, T0 + 1);
    EXPECT_EQ(parties.PartyOf(3), 0u);
    EXPECT_EQ(team0->GetCount(), 1u);
    // Dissolves both parties, so the `team0` pointer must not be used after this; the checks below
    // look the parties up by number instead.
    match->EndAllMembers();
    EXPECT_EQ(parties.FindParty(party0), nullptr);
    EXPECT_EQ(parties.FindParty(party1), nullptr);
    EXPECT_EQ(parties.PartyOf(1), 0u);
    EXPECT_TRUE(host.Got(1, NM_PARTY_DISSOLVED));
}

TEST_F(DeathMatchTest, TwoMatchesOnOneMapSeeNeitherTheOthersMembersNorItsWaitingRoom)
{
    // Shares the arena and block with `match` and differs in its id. As a local it is gone before
    // TearDown removes the world.
    cDeathMatchObject other(2, &arena, block, T0);
    ASSERT_FALSE(match->WaitingRoomNpcs().empty());
    ASSERT_EQ(other.WaitingRoomNpcs().size(), match->WaitingRoomNpcs().size());
    // One member of each match at the same point of the arena.
    std::vector<cPlayer*> members;
    // The id serves as both the player's object id and the match's instance. These two are placed
    // on the instances without joining a team.
    for (std::uint16_t id : {1, 2})
    {
        cPlayer* player = objects.AddPlayer(id, id, u"Member", 0, 0, "127.0.0.1");
        ASSERT_NE(player, nullptr);
        player->MapChange().EnterInstance(id, 101, 2000.0f, 6000.0f);
        player->InitGameIn();
        ASSERT_TRUE(grid.AddPlayer(player));
        EXPECT_EQ(player->MapChange().GetFriendMapIndex(), 101) << "the arena is the map shown";
        members.push_back(player);
    }
    std::vector<std::uint32_t> around;
    grid.GetAroundPlayerList(members[0], around, true);
    // Both stand at the same coordinates, so the instance alone keeps player 2 out of the list.
    EXPECT_EQ(std::count(around.begin(), around.end(), 2u), 0);
    for (const cDeathMatchObject* one : {match.get(), &other})
        for (std::uint32_t npc : one->WaitingRoomNpcs())
        {
            ASSERT_NE(objects.GetNpc(npc), nullptr);
            EXPECT_EQ(objects.GetNpc(npc)->GetMapIndex(), one->GetId());
        }
    // The fight closes the waiting room: its NPCs leave the world.
    const std::vector<std::uint32_t> npcs = match->WaitingRoomNpcs();
    // One member per team, without which the match would be cancelled rather than reach the fight.
    Join(Add(3));
    Join(Add(4));
    ToFight();
    EXPECT_TRUE(match->WaitingRoomNpcs().empty());
    for (std::uint32_t npc : npcs)
        EXPECT_EQ(objects.GetNpc(npc), nullptr);
    // The other match was not stepped and is still waiting, so one match's fight must leave its
    // NPCs in place.
    EXPECT_FALSE(other.WaitingRoomNpcs().empty());
}
} // namespace
