// A field server's part of the PvP event through the dispatcher and the link: registering is refused until a PvP
// server's notice and open status reached this server; a registration the database took puts the player on the ready
// list, one it refused does not; the closing tells the ready list; the team message moves the drawn player of this
// channel to the PvP server 10 ms after the one before him and tells the one left out; a portal taken on a field
// server leads nowhere. On a PvP server a match member's portal, kick vote and leave reach his match.
#include <functional>
#include <memory>

#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/db/PvPRecords.h"
#include "GameSrv/protocol/InstanceGateProtocol.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/social/DeathMatchObject.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/PVPManager.h"
#include "common/net/ServerMessages.h"

namespace
{
// The stone-mode PvP server of server 1.
constexpr std::uint16_t PVP_CHANNEL = 101;
constexpr std::uint32_t PVP_ORIGIN = (1u << 16) | PVP_CHANNEL;

class PvPRequestsTest : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        cCSLock lock(mGame->Lock());
        mPvP = std::make_unique<cPVPManager>();
        ASSERT_TRUE(mPvP->Init(_E_ST_ID_FIELD_, 1)) << mPvP->GetLoadError();
    }
    void TearDown() override
    {
        {
            cCSLock lock(mGame->Lock());
            mPvP->Release();
            mPvP.reset();
        }
        PlayerResultTest::TearDown();
    }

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
    void Link(const std::function<void(cWorldLink&)>& message)
    {
        cCSLock lock(mGame->Lock());
        message(mGame->Link());
    }

    std::unique_ptr<cPVPManager> mPvP;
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

// The stone channel's manager with one match of the drawn players.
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
        ASSERT_TRUE(mPvP->Init(_E_ST_ID_PVP_, PVP_CHANNEL)) << mPvP->GetLoadError();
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
} // namespace
