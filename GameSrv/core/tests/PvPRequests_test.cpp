// A field server's part of the PvP event through the dispatcher and the link: registering is refused until a PvP
// server's notice and open status reached this server; a registration the database took puts the player on the ready
// list, one it refused does not; the closing tells the ready list; the team message moves the drawn player of this
// channel to the PvP server 10 ms after the one before him and tells the one left out; a portal taken on a field
// server leads nowhere. On a PvP server a match member's portal, kick vote and leave reach his match. On the flag
// channel a member gathers a flag and plants it on his own team's hoist for a point, never on the other team's nor
// without a flag; a carrier killed or leaving drops the flag where he stands, for the other team to take, and one who
// quits the match by his own request leaves a new flag to come; the carrier bears the carrier's influence until he
// plants or drops the flag; the target score ends the match, and equal scores go to the team that planted first. The
// fight's start raises each team's totems at its start, whose auras reach one team each, and shows each team's
// hoists with its flag, as a member coming into sight later sees them (a flag plainly); the totems leave with the
// members at the end. A carrier whose influence ends by other means drops his flag where he stands and stops
// gathering at his hoist.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/tests/FieldPvPFixture.h"
#include "GameSrv/data/PvPScript.h"
#include "GameSrv/db/PvPRecords.h"
#include "GameSrv/protocol/GatheringProtocol.h"
#include "GameSrv/protocol/InstanceGateProtocol.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/social/DeathMatch2Object.h"
#include "GameSrv/social/DeathMatchObject.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/world/Totem.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "common/net/ServerMessages.h"

namespace
{
// The stone-mode PvP server of server 1.
constexpr std::uint16_t PVP_CHANNEL = 101;
constexpr std::uint32_t PVP_ORIGIN = (1u << 16) | PVP_CHANNEL;
constexpr std::uint16_t FLAG_CHANNEL = 102;
constexpr std::uint32_t REFUSED = static_cast<std::uint32_t>(eGatheringResult::Refused);
constexpr std::uint32_t CARRIER = 100009;
// The sample totems' auras: team 0's ward and bane.
constexpr std::uint32_t WARD = 100011;
constexpr std::uint32_t BANE = 100012;

class PvPRequestsTest : public FieldPvPTest
{
protected:

    Speaker& Player(std::uint32_t characterIdx)
    {
        Speaker& speaker = Join(800 + characterIdx, characterIdx, u"Fighter");
        cCSLock lock(mGame->Lock());
        speaker.player->Character().SetLevel(20);
        return speaker;
    }
    // NM_PVP 2; the insert posted for it, if any.
    std::vector<PostedRequest> Register(Speaker& speaker)
    {
        mJournal->Clear();
        Say(speaker, Bytes(MsgHead{NM_PVP, NM_PVP_READY_REQ}));
        std::vector<PostedRequest> posts;
        for (const PostedRequest& post : mJournal->Posts())
            if (post.code == SQL_GAME_PROCESS_PVP_USER_INSERT)
                posts.push_back(post);
        return posts;
    }
};

TEST_F(PvPRequestsTest, TheReadyListFollowsTheEventOfThePvPServer)
{
    Speaker& drawn = Player(31);
    Speaker& left = Player(32);
    Speaker& later = Player(33);
    EXPECT_TRUE(Register(drawn).empty());
    EXPECT_EQ(ResultOf(drawn, NM_PVP, NM_PVP_READY_ACK), 1) << "no registration open";

    Link([](cWorldLink& link) { link.PVPNotice(PVP_ORIGIN, 5, PVP_CHANNEL, 0); });
    ASSERT_TRUE(drawn.client->ReadMessage(NM_PVP, NM_PVP_NOTICE));
    Link([](cWorldLink& link) { link.PVPStatus(PVP_ORIGIN, 2, PVP_CHANNEL, 0); });
    ASSERT_TRUE(drawn.client->ReadMessage(NM_PVP, NM_PVP_INVITE));

    for (Speaker* speaker : {&drawn, &left, &later})
    {
        const auto posts = Register(*speaker);
        ASSERT_EQ(posts.size(), 1u);
        auto insert = RecordOf<sPvPUserInsertRecord>(posts[0]);
        EXPECT_EQ(insert.pvpChannel, PVP_CHANNEL);
        EXPECT_EQ(insert.channel, 1);
        EXPECT_EQ(insert.level, 20);
        insert.result = 0;
        Answer(*speaker, SQL_GAME_PROCESS_PVP_USER_INSERT, insert);
        EXPECT_EQ(ResultOf(*speaker, NM_PVP, NM_PVP_READY_ACK), 0);
        // The database refuses the second: registered already.
        insert.result = 1;
        Answer(*speaker, SQL_GAME_PROCESS_PVP_USER_INSERT, insert);
        EXPECT_EQ(ResultOf(*speaker, NM_PVP, NM_PVP_READY_ACK), 1);
    }
    {
        cCSLock lock(mGame->Lock());
        EXPECT_TRUE(mPvP->IsReadyPlayer(31));
        EXPECT_EQ(drawn.player->Attack().GetPvPRegistration(), 0u);
    }

    Link([](cWorldLink& link) { link.PVPStatus(PVP_ORIGIN, 3, PVP_CHANNEL, 0); });
    EXPECT_TRUE(left.client->ReadMessage(NM_PVP, NM_PVP_READY_CLOSED));
    EXPECT_TRUE(Register(drawn).empty()) << "registration closed";

    // The draw seats the first and leaves out the second; an entry of another channel is not this server's.
    const sPvPTeamHead head{{SERVER_MSG_PVP_TEAM, PVP_ORIGIN}, 4, 0};
    const sPvPTeamEntry entries[] = {{1, 31, 20, 1}, {1, 32, 20, 0}, {2, 31, 20, 1}, {1, 33, 20, 1}};
    Link([&](cWorldLink& link) { link.PVPTeam(head, entries, 4); });
    EXPECT_EQ(ResultOf(left, NM_PVP, NM_PVP_CHARACTER), static_cast<std::int64_t>(PVP_NOT_CHOSEN));
    cCSLock lock(mGame->Lock());
    const clientInfo& moving = GetClientInfo(drawn.connection);
    EXPECT_EQ(moving.gotoCID, PVP_ORIGIN);
    EXPECT_TRUE(moving.request.gameToGame);
    EXPECT_EQ(GetClientInfo(later.connection).gameToGameAt, moving.gameToGameAt + 30) << "the fourth entry, 30 ms on";
    EXPECT_EQ(GetClientInfo(left.connection).gotoCID, 0u);
    EXPECT_FALSE(mPvP->IsReadyPlayer(31));
    EXPECT_FALSE(mPvP->IsReadyPlayer(32));
    EXPECT_EQ(left.player->Attack().GetPvPRegistration(), 0xFFFFFFFFu);
    EXPECT_FALSE(mGame->Link().PvPField().IsRegistrationOpen());
}

TEST_F(PvPRequestsTest, APortalOnAFieldServerLeadsNowhere)
{
    Speaker& player = Player(31);
    Say(player, Bytes(MsgGateId{{NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_USE_REQ}, 121011}));
    const auto frame = player.client->ReadMessage(NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_USE);
    ASSERT_TRUE(frame);
    const auto answer = RecordAt<MsgTeleportPortalUse>(*frame);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, static_cast<std::uint32_t>(eTeleportPortalResult::NotInstanced));
    EXPECT_EQ(answer->x, 6000.0f);
    EXPECT_EQ(answer->y, 6000.0f);
}

class PvPServerRequestsTest : public PlayerResultTest
{
protected:
    PvPServerRequestsTest() { mChannel = PVP_CHANNEL; }
};

// The PvP channel's manager (the stone channel's unless a test names another) with one match of the drawn players.
class PvPMatchRequestsTest : public PvPServerRequestsTest
{
protected:
    void SetUp() override
    {
        PvPServerRequestsTest::SetUp();
        cCSLock lock(mGame->Lock());
        // The arena's ground, where its stones rise.
        if (!AIMANAGER)
        {
            mOwnAI = std::make_unique<cAIManager>();
            ASSERT_TRUE(mOwnAI->Init(_E_ST_ID_PVP_));
        }
        mPvP = std::make_unique<cPVPManager>();
        mPvP->UseMatchFactory(MakeDeathMatch);
        ASSERT_TRUE(mPvP->Init(_E_ST_ID_PVP_, static_cast<std::uint16_t>(mChannel))) << mPvP->GetLoadError();
    }
    void TearDown() override
    {
        {
            cCSLock lock(mGame->Lock());
            mPvP->Release();
            mPvP.reset();
            mOwnAI.reset();
        }
        PvPServerRequestsTest::TearDown();
    }
    // A drawn player of level 20 in the match: his team.
    std::uint32_t Drawn(Speaker& speaker)
    {
        cCSLock lock(mGame->Lock());
        speaker.player->Character().SetLevel(20);
        float x = 0.0f;
        float y = 0.0f;
        EXPECT_EQ(mPvP->JoinDeathMatch(*speaker.player, x, y), 1);
        speaker.player->Attack().SetPvPDMIdx(1);
        GetClientInfo(speaker.connection).complete.pvpJoin = 1;
        return speaker.player->Character().GetExrInfo().pvpTeam;
    }
    static std::string Vote(const char16_t* name)
    {
        MsgPvPName vote{{NM_PVP, NM_PVP_KICK_VOTE_REQ}, {}};
        std::char_traits<char16_t>::copy(vote.name, name, std::char_traits<char16_t>::length(name));
        return Bytes(vote);
    }

    std::unique_ptr<cPVPManager> mPvP;
    std::unique_ptr<cAIManager> mOwnAI; // when the world has none
};

TEST_F(PvPMatchRequestsTest, AMembersPortalVoteAndLeaveReachHisMatch)
{
    const char16_t* names[] = {u"Ann", u"Bob", u"Cid", u"Dan", u"Eve", u"Fay", u"Gus", u"Hal", u"Ivy", u"Jon", u"Kim"};
    std::vector<Speaker*> teams[2];
    for (std::uint32_t k = 0; k < 11; ++k)
    {
        Speaker& speaker = Join(840 + k, 40 + k, names[k]);
        teams[Drawn(speaker)].push_back(&speaker);
    }
    ASSERT_EQ(teams[0].size(), 6u);
    Speaker& target = *teams[0][0];

    // No portal opens before the fight.
    Say(target, Bytes(MsgGateId{{NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_USE_REQ}, 121011}));
    const auto portal = target.client->ReadMessage(NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_USE);
    ASSERT_TRUE(portal);
    EXPECT_EQ(RecordAt<MsgTeleportPortalUse>(*portal)->code, static_cast<std::uint32_t>(eTeleportPortalResult::Closed));

    // A name that fills its slot without its end names nobody; a vote across the teams is refused.
    MsgPvPName unended{{NM_PVP, NM_PVP_KICK_VOTE_REQ}, {}};
    std::fill(std::begin(unended.name), std::end(unended.name), u'A');
    Say(*teams[0][1], Bytes(unended));
    EXPECT_EQ(RefusalOf(*teams[0][1], NM_PVP, NM_PVP_KICK_VOTE), 1);
    Say(*teams[1][0], Vote(u"Ann"));
    EXPECT_EQ(RefusalOf(*teams[1][0], NM_PVP, NM_PVP_KICK_VOTE), 2);
    for (std::size_t v = 1; v <= 5; ++v)
    {
        Say(*teams[0][v], Vote(u"Ann"));
        EXPECT_EQ(RefusalOf(*teams[0][v], NM_PVP, NM_PVP_KICK_VOTE), 0) << v;
    }
    EXPECT_TRUE(target.client->ReadMessage(NM_PVP, NM_PVP_KICKED));
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(target.player->Attack().GetPvPDMIdx(), 0u);
    }
    // Out of the match, his portal finds none.
    Say(target, Bytes(MsgGateId{{NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_USE_REQ}, 121011}));
    const auto none = target.client->ReadMessage(NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_USE);
    ASSERT_TRUE(none);
    EXPECT_EQ(RecordAt<MsgTeleportPortalUse>(*none)->code, static_cast<std::uint32_t>(eTeleportPortalResult::NoMatch));

    // A member who leaves goes back to his field; his team hears nothing more of him at his logout.
    Speaker& leaver = *teams[1][0];
    Say(leaver, Bytes(MsgHead{NM_PVP, NM_PVP_LEAVE_REQ}));
    EXPECT_TRUE(leaver.client->ReadMessage(NM_PVP, NM_PVP_MATCH_END));
    cCSLock lock(mGame->Lock());
    const clientInfo& client = GetClientInfo(leaver.connection);
    EXPECT_TRUE(client.request.returnChannel);
    EXPECT_FALSE(client.complete.pvpJoin);
    const auto* match = dynamic_cast<const cBaseDeathMatch*>(mPvP->GetPvPObject(1));
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->Team(1).members.count(leaver.player->GetObjectId()), 0u);
    EXPECT_EQ(match->Team(0).members.count(target.player->GetObjectId()), 0u);
}

TEST_F(PvPServerRequestsTest, APlayerInNoMatchGoesBackToHisFieldChannel)
{
    Speaker& player = Join(831, 31, u"Fighter");
    {
        cCSLock lock(mGame->Lock());
        GetClientInfo(player.connection).lastChannel = 3;
        player.player->Attack().SetPvPDMIdx(4);
    }
    Say(player, Bytes(MsgHead{NM_PVP, NM_PVP_BACK_TO_FIELD}));
    {
        cCSLock lock(mGame->Lock());
        EXPECT_FALSE(GetClientInfo(player.connection).request.returnChannel) << "a player in a match stays";
        player.player->Attack().SetPvPDMIdx(0);
    }
    Say(player, Bytes(MsgHead{NM_PVP, NM_PVP_BACK_TO_FIELD}));
    cCSLock lock(mGame->Lock());
    const clientInfo& client = GetClientInfo(player.connection);
    EXPECT_TRUE(client.request.returnChannel);
    EXPECT_EQ(client.gotoCID, (1u << 16) | 3u);
}
TEST_F(PvPMatchRequestsTest, AStoneHitIsToldToItsTeamAndItsFallGivesTheOtherTeamTenPoints)
{
    const char16_t* names[] = {u"Ann", u"Bob", u"Cid", u"Dan"};
    std::vector<Speaker*> teams[2];
    for (std::uint32_t k = 0; k < 4; ++k)
    {
        Speaker& speaker = Join(840 + k, 40 + k, names[k]);
        teams[Drawn(speaker)].push_back(&speaker);
    }
    const ObjectKey hitter = teams[1][0]->player->GetObjectKey();
    {
        cCSLock lock(mGame->Lock());
        auto* match = dynamic_cast<cDeathMatchObject*>(mPvP->GetPvPObject(1));
        ASSERT_NE(match, nullptr);
        mPvP->Process(150'000, 0); // the waiting room's end
        mPvP->Process(30'000, 0);  // the fight's start
        ASSERT_EQ(match->GetState(), PVP_MATCH_FIGHT);
        EXPECT_EQ(match->GetStone(0), 0u);
        mPvP->Process(16, 0); // the stones rise
        ASSERT_NE(match->GetStone(0), 0u);
        ASSERT_NE(match->GetStone(1), 0u);
        cMonster* stone = OBJECTMANAGER->GetMonster(match->GetStone(0));
        ASSERT_NE(stone, nullptr);
        EXPECT_EQ(stone->GetPvPTeam(), 0u);
        EXPECT_EQ(stone->GetMapIndex(), 1) << "the stone stands in its match's instance";
        stone->HPDamage(hitter, 500, nullptr, 0, 0);
        stone->HPDamage(hitter, 5000, nullptr, 0, 0);
        EXPECT_EQ(match->GetStone(0), 0u);
        EXPECT_EQ(match->Team(1).score, 10u);
    }
    EXPECT_TRUE(teams[0][0]->client->ReadMessage(NM_PVP, NM_PVP_STONE));
    const auto hurt = teams[0][0]->client->ReadMessage(NM_PVP, NM_PVP_STONE_HP);
    ASSERT_TRUE(hurt);
    EXPECT_EQ(RecordAt<MsgPvPValue>(*hurt)->value, 1500u);
    const auto fallen = teams[0][1]->client->ReadMessage(NM_PVP, NM_PVP_STONE_DESTROYED);
    ASSERT_TRUE(fallen);
    EXPECT_EQ(RecordAt<MsgPvPStoneDestroyed>(*fallen)->team, 1);
    EXPECT_EQ(RecordAt<MsgPvPStoneDestroyed>(*fallen)->teamScore, 10u);
    EXPECT_EQ(RecordAt<MsgPvPStoneDestroyed>(*fallen)->killerId, hitter.id);
}
TEST_F(PvPMatchRequestsTest, TheClosedGatesHoldMembersBackUntilTheFight)
{
    Speaker& west = Join(840, 40, u"Ann", 2000.0f, 6000.0f);
    Drawn(west);
    cCSLock lock(mGame->Lock());
    west.player->SetPosition(2000.0f, 6000.0f);
    cPlayerMovement& move = west.player->Movement();
    // Through the west gate (x 2900 to 3100, y 5800 to 6200): refused; alongside it: free; from a client standing
    // where the way passes the gate's end: by way of him.
    EXPECT_EQ(move.CheckMove(2000.0f, 6000.0f, 4000.0f, 6000.0f), 2);
    EXPECT_EQ(move.CheckMove(2000.0f, 6000.0f, 2000.0f, 7000.0f), 0);
    west.player->SetPosition(2800.0f, 6000.0f);
    EXPECT_EQ(move.CheckMove(2800.0f, 6250.0f, 4000.0f, 6500.0f), 1);
    west.player->SetPosition(2000.0f, 6000.0f);
    EXPECT_FALSE(move.IsPassable(2000.0f, 6000.0f, 4000.0f, 6000.0f));
    mPvP->Process(150'000, 0);
    mPvP->Process(30'000, 0); // too few members: the match is cancelled and its gates stay shut
    EXPECT_EQ(move.CheckMove(2000.0f, 6000.0f, 4000.0f, 6000.0f), 2);
    west.player->Attack().SetPvPDMIdx(0);
    EXPECT_EQ(move.CheckMove(2000.0f, 6000.0f, 4000.0f, 6000.0f), 0) << "out of a match nothing bars him";
}

// The flag channel's match of four drawn players of level 20, two a team, on the arena's map.
class PvPFlagTest : public PvPMatchRequestsTest
{
protected:
    PvPFlagTest() { mChannel = FLAG_CHANNEL; }

    // Match 1 up to its fight's first step, its members standing at that point.
    void ToFight(float x = 6000.0f, float y = 6000.0f)
    {
        const char16_t* names[] = {u"Ann", u"Bob", u"Cid", u"Dan"};
        for (std::uint32_t k = 0; k < 4; ++k)
        {
            Speaker& speaker = Join(860 + k, 60 + k, names[k]);
            {
                cCSLock lock(mGame->Lock());
                // On the match's instance of the arena, where its flags and hoists stand.
                ASSERT_TRUE(GRIDMANAGER->RemovePlayer(speaker.player));
                speaker.player->MapChange().EnterInstance(1, FLAG_CHANNEL, x, y);
                ASSERT_TRUE(GRIDMANAGER->AddPlayer(speaker.player));
            }
            mTeams[Drawn(speaker)].push_back(&speaker);
        }
        cCSLock lock(mGame->Lock());
        mMatch = dynamic_cast<cDeathMatch2Object*>(mPvP->GetPvPObject(1));
        ASSERT_NE(mMatch, nullptr);
        mPvP->Process(150'000, 0); // the waiting room's end
        mPvP->Process(30'000, 0);  // the fight's start
        ASSERT_EQ(mMatch->GetState(), PVP_MATCH_FIGHT);
        mPvP->Process(16, 0); // the hoists stand and the first flag appears
        ASSERT_EQ(mMatch->Flags().size(), 3u);
        ASSERT_EQ(mMatch->Hoists(0).size(), 2u);
        ASSERT_EQ(mMatch->Hoists(1).size(), 2u);
    }
    void Step(std::uint32_t ms)
    {
        cCSLock lock(mGame->Lock());
        mPvP->Process(ms, 0);
    }
    // The speaker gathers the point from beside it: the start's answer (0: he took it).
    std::int64_t Gather(Speaker& speaker, std::uint32_t pointId)
    {
        cGathering* point = nullptr;
        {
            cCSLock lock(mGame->Lock());
            point = OBJECTMANAGER->GetGathering(pointId);
            if (point == nullptr)
                return -2;
            speaker.player->SetPosition(point->GetX(), point->GetY() + 50.0f);
        }
        Say(speaker, Bytes(MsgGatheringStartReq{{NM_GATHERING, NM_GATHERING_START_REQ}, pointId}));
        const std::int64_t answer = RefusalOf(speaker, NM_GATHERING, NM_GATHERING_START_RESULT);
        if (answer == 0)
        {
            cCSLock lock(mGame->Lock());
            point->Update(0, ~std::uint32_t{0});
        }
        return answer;
    }
    std::uint32_t Flag0() const
    {
        cCSLock lock(mGame->Lock());
        return mMatch->Flags()[0].groundId;
    }
    std::uint32_t Hoist(std::uint32_t team) const
    {
        cCSLock lock(mGame->Lock());
        return mMatch->Hoists(team)[0].id;
    }
    // The speaker of the team takes flag 0 to his team's first hoist; both are back 10 s later.
    void Plant(Speaker& speaker, std::uint32_t team)
    {
        ASSERT_EQ(Gather(speaker, Flag0()), 0);
        ASSERT_EQ(Gather(speaker, Hoist(team)), 0);
        Step(10'000);
    }
    static std::uint32_t Id(const Speaker& speaker) { return speaker.player->GetObjectId(); }
    // The player bears an influence of that index that has not ended (an ended one goes at the influences' pass).
    static bool Bearing(cPlayer& player, std::uint32_t influenceIdx)
    {
        const cSkillInfluences& influences = INFLUENCEPORT->Influences();
        for (const std::uint32_t unique : player.GetInfluenceList()->Indexes())
            if (const cInfluenceObject* influence = influences.Map().Find(unique);
                influence != nullptr && influence->GetInfluenceIdx() == influenceIdx && !influence->IsFinished())
                return true;
        return false;
    }
    bool Bears(const Speaker& speaker, std::uint32_t influenceIdx) const
    {
        cCSLock lock(mGame->Lock());
        return Bearing(*speaker.player, influenceIdx);
    }

    cDeathMatch2Object* mMatch = nullptr;
    std::vector<Speaker*> mTeams[2];
};

TEST_F(PvPFlagTest, AMemberCarriesAFlagToHisOwnTeamsHoistForAPoint)
{
    ToFight();
    Speaker& a = *mTeams[0][0];
    Speaker& mate = *mTeams[0][1];
    Speaker& b = *mTeams[1][0];
    const auto hoist = a.client->ReadMessage(NM_PVP, NM_PVP_HOIST);
    ASSERT_TRUE(hoist);
    EXPECT_EQ(RecordAt<MsgPvPFlagPlace>(*hoist)->number, 1u);
    const auto appeared = a.client->ReadMessage(NM_PVP, NM_PVP_FLAG);
    ASSERT_TRUE(appeared);
    EXPECT_EQ(RecordAt<MsgPvPFlag>(*appeared)->appeared, 1);
    const auto pos = a.client->ReadMessage(NM_PVP, NM_PVP_FLAG_POS);
    ASSERT_TRUE(pos);
    EXPECT_EQ(RecordAt<MsgPvPFlagPlace>(*pos)->x, 6000.0f);
    EXPECT_EQ(RecordAt<MsgPvPFlagPlace>(*pos)->y, 6000.0f);

    EXPECT_EQ(Gather(a, Hoist(0)), REFUSED) << "no hoist without a flag";
    ASSERT_EQ(Gather(a, Flag0()), 0);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(mMatch->Flags()[0].holder, Id(a));
        EXPECT_EQ(mMatch->Flags()[0].groundId, 0u);
    }
    EXPECT_TRUE(Bears(a, CARRIER));
    ASSERT_TRUE(b.client->ReadMessage(NM_PVP, NM_PVP_FLAG)) << "the flag appeared";
    const auto taken = b.client->ReadMessage(NM_PVP, NM_PVP_FLAG);
    ASSERT_TRUE(taken);
    EXPECT_EQ(RecordAt<MsgPvPFlag>(*taken)->holderId, Id(a));
    EXPECT_EQ(Gather(a, Hoist(1)), REFUSED) << "not the other team's hoist";
    ASSERT_EQ(Gather(a, Hoist(0)), 0);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(mMatch->Team(0).score, 1u);
        EXPECT_EQ(mMatch->Team(1).score, 0u);
        EXPECT_EQ(mMatch->GetFirstCapture(), 0u);
        EXPECT_EQ(mMatch->Flags()[0].holder, 0u);
        EXPECT_TRUE(mMatch->Flags()[0].pending) << "a new flag in 10 s";
        EXPECT_EQ(mMatch->Hoists(0)[0].id, 0u) << "the hoist is used up";
    }
    EXPECT_FALSE(Bears(a, CARRIER));
    const auto planted = mate.client->ReadMessage(NM_PVP, NM_PVP_FLAG_PLANTED);
    ASSERT_TRUE(planted);
    EXPECT_EQ(RecordAt<MsgPvPFlagPlanted>(*planted)->scored.flag, 0u);
    EXPECT_EQ(RecordAt<MsgPvPFlagPlanted>(*planted)->scored.hoist, 1u);
    EXPECT_EQ(RecordAt<MsgPvPFlagPlanted>(*planted)->scored.teamScore, 1u);
    EXPECT_EQ(RecordAt<MsgPvPFlagPlanted>(*planted)->planterId, Id(a));
    const auto scored = b.client->ReadMessage(NM_PVP, NM_PVP_FLAG_SCORED);
    ASSERT_TRUE(scored);
    EXPECT_EQ(RecordAt<MsgPvPFlagScored>(*scored)->team, 0);
    EXPECT_EQ(RecordAt<MsgPvPFlagScored>(*scored)->teamScore, 1u);
}

TEST_F(PvPFlagTest, AKilledCarrierDropsTheFlagWhereHeFellForTheOtherTeam)
{
    ToFight();
    Speaker& a = *mTeams[0][0];
    Speaker& mate = *mTeams[0][1];
    Speaker& b = *mTeams[1][0];
    ASSERT_EQ(Gather(a, Flag0()), 0);
    ASSERT_TRUE(Bears(a, CARRIER));
    {
        cCSLock lock(mGame->Lock());
        a.player->SetPosition(6500.0f, 6200.0f);
        mPvP->MatchKill(1, *b.player, *a.player);
        EXPECT_FALSE(Bearing(*a.player, CARRIER));
        EXPECT_EQ(mMatch->Flags()[0].holder, 0u);
        const cGathering* fallen = OBJECTMANAGER->GetGathering(mMatch->Flags()[0].groundId);
        ASSERT_NE(fallen, nullptr);
        EXPECT_EQ(fallen->GetX(), 6500.0f);
        EXPECT_EQ(fallen->GetY(), 6200.0f);
        EXPECT_EQ(mMatch->Team(1).score, 0u) << "kills give no team points";
    }
    const auto dropped = mate.client->ReadMessage(NM_PVP, NM_PVP_FLAG_DROPPED);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(RecordAt<MsgPvPValue>(*dropped)->value, Id(a));
    const auto kill = b.client->ReadMessage(NM_PVP, NM_PVP_FLAG_KILL);
    ASSERT_TRUE(kill);
    EXPECT_EQ(RecordAt<MsgPvPFlagKill>(*kill)->killerTeam, 1);
    EXPECT_EQ(RecordAt<MsgPvPFlagKill>(*kill)->playerId, Id(b));
    EXPECT_EQ(RecordAt<MsgPvPFlagKill>(*kill)->count, 1u);
    ASSERT_EQ(Gather(b, Flag0()), 0);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(mMatch->Flags()[0].holder, Id(b));
        EXPECT_EQ(mMatch->Flags()[0].holderTeam, 1u);
        // A carrier who leaves the server drops it where he stands.
        b.player->SetPosition(5500.0f, 7000.0f);
        mPvP->OutMemberById(1, Id(b), 1);
        const cGathering* left = OBJECTMANAGER->GetGathering(mMatch->Flags()[0].groundId);
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->GetX(), 5500.0f);
        EXPECT_EQ(mMatch->GetState(), PVP_MATCH_FIGHT) << "his team still has a member";
    }
    // One who quits the match by his own request while carrying it: a new flag comes instead.
    ASSERT_EQ(Gather(mate, Flag0()), 0);
    {
        cCSLock lock(mGame->Lock());
        mMatch->EndDMReq(Id(mate), 0);
    }
    Step(1'000);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(mMatch->Flags()[0].holder, 0u);
    EXPECT_EQ(mMatch->Flags()[0].groundId, 0u);
    EXPECT_TRUE(mMatch->Flags()[0].pending);
}

TEST_F(PvPFlagTest, ACarrierWhoseInfluenceEndsOtherwiseDropsTheFlagAndStopsGathering)
{
    ToFight();
    Speaker& a = *mTeams[0][0];
    ASSERT_EQ(Gather(a, Flag0()), 0);
    const std::uint32_t hoist = Hoist(0);
    {
        cCSLock lock(mGame->Lock());
        const cGathering* point = OBJECTMANAGER->GetGathering(hoist);
        ASSERT_NE(point, nullptr);
        a.player->SetPosition(point->GetX(), point->GetY() + 50.0f);
    }
    Say(a, Bytes(MsgGatheringStartReq{{NM_GATHERING, NM_GATHERING_START_REQ}, hoist}));
    ASSERT_EQ(RefusalOf(a, NM_GATHERING, NM_GATHERING_START_RESULT), 0);
    {
        cCSLock lock(mGame->Lock());
        INFLUENCEPORT->Influences().InfluenceOff(Id(a), CARRIER);
        EXPECT_EQ(mMatch->Flags()[0].holder, 0u);
        const cGathering* fallen = OBJECTMANAGER->GetGathering(mMatch->Flags()[0].groundId);
        ASSERT_NE(fallen, nullptr);
        EXPECT_EQ(fallen->GetX(), a.player->GetX());
        EXPECT_EQ(fallen->GetY(), a.player->GetY());
        EXPECT_EQ(OBJECTMANAGER->GetGathering(hoist)->GatherersCount(), 0u);
        EXPECT_EQ(a.player->Character().GetGatheringIdx(), 0u);
    }
    EXPECT_TRUE(a.client->ReadMessage(NM_GATHERING, NM_GATHERING_CANCELLED));
}

TEST_F(PvPFlagTest, TheTargetScoreEndsTheMatch)
{
    ToFight();
    for (int plant = 0; plant < 3; ++plant)
        Plant(*mTeams[0][plant % 2], 0);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(mMatch->GetState(), PVP_MATCH_RESULT) << "the third flag reached the block's target of 3";
        EXPECT_EQ(mMatch->Team(0).score, 3u);
    }
    const auto won = mTeams[0][1]->client->ReadMessage(NM_PVP, NM_PVP_WON);
    ASSERT_TRUE(won);
    EXPECT_EQ(RecordAt<MsgPvPResultHead>(*won)->kind, static_cast<std::uint8_t>(ePvPWinKind::TargetScore));
    EXPECT_TRUE(mTeams[1][0]->client->ReadMessage(NM_PVP, NM_PVP_LOST));
}

TEST_F(PvPFlagTest, EqualScoresAtTheEndGoToTheTeamThatPlantedFirst)
{
    ToFight();
    Plant(*mTeams[1][0], 1);
    Plant(*mTeams[0][0], 0);
    Step(300'000); // the first phase's end
    Step(900'000); // the fight's end
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(mMatch->GetState(), PVP_MATCH_RESULT);
        EXPECT_EQ(mMatch->Team(0).score, 1u);
        EXPECT_EQ(mMatch->Team(1).score, 1u);
    }
    const auto won = mTeams[1][1]->client->ReadMessage(NM_PVP, NM_PVP_WON);
    ASSERT_TRUE(won);
    EXPECT_EQ(RecordAt<MsgPvPResultHead>(*won)->kind, static_cast<std::uint8_t>(ePvPWinKind::FirstCapture));
}

TEST_F(PvPFlagTest, EachTeamRaisesItsTotemsAtItsStartForTheFightAndShowsItsHoistsWithItsFlag)
{
    ToFight(6000.0f, 2100.0f); // all four by team 0's start
    Speaker& a = *mTeams[0][0];
    Speaker& b = *mTeams[1][0];
    std::vector<std::uint32_t> ids;
    {
        cCSLock lock(mGame->Lock());
        ids = mMatch->Totems();
        ASSERT_EQ(ids.size(), 4u);
        const std::uint32_t traps[] = {1001, 1002, 1001, 1002};
        const float ys[] = {2000.0f, 2000.0f, 10000.0f, 10000.0f};
        for (std::size_t k = 0; k < ids.size(); ++k)
        {
            SCOPED_TRACE(k);
            auto* totem = static_cast<cTotem*>(OBJECTMANAGER->GetObject(eOBJECTTYPE_TOTEM, ids[k]));
            ASSERT_NE(totem, nullptr);
            EXPECT_EQ(totem->GetMapIndex(), 1) << "on its match's instance";
            EXPECT_EQ(totem->GetSide(), static_cast<std::int32_t>(k / 2));
            EXPECT_EQ(totem->GetX(), 6000.0f);
            EXPECT_EQ(totem->GetY(), ys[k]);
            MsgTotemAppear appear;
            totem->BuildAppear(NM_TOTEM_APPEAR, appear);
            EXPECT_EQ(appear.trapId, traps[k]);
            EXPECT_EQ(totem->GetEndTime() - (totem->GetNextActionTime() - 1'000),
                      mPvP->GetArena()->mMatchMinutes * 60'000u) << "as long as the fight";
        }
        // Team 0's ward reaches its own members, its bane the other team's.
        for (std::size_t k = 0; k < 2; ++k)
        {
            auto* totem = static_cast<cTotem*>(OBJECTMANAGER->GetObject(eOBJECTTYPE_TOTEM, ids[k]));
            totem->Update(0, totem->GetNextActionTime() + 1);
        }
    }
    EXPECT_TRUE(Bears(a, WARD));
    EXPECT_FALSE(Bears(a, BANE));
    EXPECT_TRUE(Bears(b, BANE));
    EXPECT_FALSE(Bears(b, WARD));
    // In their order: the totems placed, the hoists placed, the ward's pulse.
    EXPECT_TRUE(a.client->ReadMessage(NM_TOTEM, NM_TOTEM_APPEAR));
    const auto hoist = a.client->ReadMessage(NM_GATHERING, NM_GATHERING_APPEAR_FLAG);
    ASSERT_TRUE(hoist);
    ASSERT_EQ(hoist->payload.size(), sizeof(MsgGatheringAppearFlag));
    EXPECT_EQ(RecordAt<MsgGatheringAppearFlag>(*hoist)->flag, 0) << "team 0's hoist";
    const auto pulse = a.client->ReadMessage(NM_SKILL, NM_SKILL_INFLUENCE_ADD_LIST);
    ASSERT_TRUE(pulse);
    EXPECT_EQ(RecordAt<MsgInfluenceApplyListHead>(*pulse)->count, 2) << "both members of team 0";

    cCSLock lock(mGame->Lock());
    mMatch->EndAllMembers();
    EXPECT_TRUE(mMatch->Totems().empty());
    OBJECTMANAGER->Process(0, mGame->GetAccumTime()); // well before their end
    for (std::uint32_t id : ids)
        EXPECT_EQ(OBJECTMANAGER->GetObject(eOBJECTTYPE_TOTEM, id), nullptr) << id;
}

TEST_F(PvPFlagTest, AMemberComingIntoSightSeesTheRaisedHoistsWithTheirTeamAndTheFlagPlainly)
{
    ToFight();
    Speaker& b = *mTeams[1][0];
    std::uint32_t hoists[2] = {};
    const std::uint32_t flag = Flag0();
    {
        cCSLock lock(mGame->Lock());
        hoists[0] = mMatch->Hoists(0)[0].id;
        hoists[1] = mMatch->Hoists(0)[1].id;
        // Between team 0's hoists (y 2500) and the flags (y 6000), both in his sight; team 1's (y 9500) are not.
        ASSERT_TRUE(GRIDMANAGER->RemovePlayer(b.player));
        b.player->SetPosition(6000.0f, 4000.0f);
        ASSERT_TRUE(GRIDMANAGER->AddPlayer(b.player));
    }
    std::map<std::uint32_t, std::vector<char>> shown;
    while (shown.size() < 3)
    {
        const auto frame = b.client->Read();
        ASSERT_TRUE(frame) << "seen " << shown.size();
        if (IsMessage(frame->payload, NM_GATHERING, NM_GATHERING_SIGHT) ||
            IsMessage(frame->payload, NM_GATHERING, NM_GATHERING_SIGHT_STATE))
        {
            const std::uint32_t id = RecordAt<MsgGatheringAppear>(*frame)->objectId;
            shown[id] = frame->payload;
        }
    }
    for (const std::uint32_t hoist : hoists)
    {
        SCOPED_TRACE(hoist);
        ASSERT_TRUE(shown.contains(hoist));
        ASSERT_EQ(shown[hoist].size(), sizeof(MsgGatheringAppearFlag));
        EXPECT_EQ(shown[hoist][1], NM_GATHERING_SIGHT_STATE);
        EXPECT_EQ(shown[hoist].back(), 0) << "team 0's";
    }
    ASSERT_TRUE(shown.contains(flag));
    EXPECT_EQ(shown[flag].size(), sizeof(MsgGatheringAppear));
    EXPECT_EQ(shown[flag][1], NM_GATHERING_SIGHT);
}
} // namespace
