// The flag-mode death match of the sample flag arena (channel 102) in a game process whose match clock the test
// steps, its players on real sockets: the fight places the hoists and the first flag; a member gathers the flag and
// plants it on his own team's hoist for a point, never on the other team's nor without a flag; a carrier killed drops
// the flag where he fell, for the other team to take; the target score ends the match, and equal scores go to the team
// that planted first.
#include <memory>
#include <vector>

#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/data/PvPScript.h"
#include "GameSrv/protocol/GatheringProtocol.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/social/DeathMatch2Object.h"
#include "GameSrv/social/DeathMatchObject.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PVPManager.h"

namespace
{
constexpr std::uint16_t FLAG_CHANNEL = 102;
constexpr std::uint32_t REFUSED = static_cast<std::uint32_t>(eGatheringResult::Refused);

// The match moves on only when a test calls Process, so waits of minutes cost no real time. The
// helpers take the game lock themselves and let it go before they talk over a socket, so a test
// calls them without holding it.
class PvPFlagTest : public PlayerResultTest
{
protected:
    PvPFlagTest() { mChannel = FLAG_CHANNEL; }
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        cCSLock lock(mGame->Lock());
        // An AI manager the world already has is used as it is; only one made here is kept in
        // mOwnAI and released in TearDown.
        if (!AIMANAGER)
        {
            mOwnAI = std::make_unique<cAIManager>();
            ASSERT_TRUE(mOwnAI->Init(_E_ST_ID_PVP_));
        }
        mPvP = std::make_unique<cPVPManager>();
        mPvP->UseMatchFactory(MakeDeathMatch);
        ASSERT_TRUE(mPvP->Init(_E_ST_ID_PVP_, FLAG_CHANNEL)) << mPvP->GetLoadError();
    }
    void TearDown() override
    {
        {
            // The inner block gives the game lock back before the base fixture takes the game
            // down. Within it the match manager goes first and the AI manager last, the reverse of
            // SetUp.
            cCSLock lock(mGame->Lock());
            mPvP->Release();
            mPvP.reset();
            mOwnAI.reset();
        }
        PlayerResultTest::TearDown();
    }

    // Four drawn players of level 20, two a team, in match 1 up to its fight's first step.
    void ToFight()
    {
        const char16_t* names[] = {u"Ann", u"Bob", u"Cid", u"Dan"};
        for (std::uint32_t k = 0; k < 4; ++k)
        {
            Speaker& speaker = Join(860 + k, 60 + k, names[k]);
            cCSLock lock(mGame->Lock());
            // On the arena's map, where its flags and hoists stand.
            ASSERT_TRUE(GRIDMANAGER->RemovePlayer(speaker.player));
            // His position changes while he is off the grid, so AddPlayer enters him at the new
            // place.
            speaker.player->Character().SetLoginPosition(FLAG_CHANNEL, 6000.0f, 6000.0f);
            ASSERT_TRUE(GRIDMANAGER->AddPlayer(speaker.player));
            speaker.player->Character().SetLevel(20);
            float x = 0.0f;
            float y = 0.0f;
            // Match 1 is expected for all four. The x and y passed in are not used afterwards,
            // since Gather puts a speaker beside each point itself.
            ASSERT_EQ(mPvP->JoinDeathMatch(*speaker.player, x, y), 1);
            // The match index and the finished join are set by hand here, in place of a client's
            // own join.
            speaker.player->Attack().SetPvPDMIdx(1);
            GetClientInfo(speaker.connection).complete.pvpJoin = 1;
            // The side is read back from the character instead of being assumed from the order of
            // joining. The tests need two members in each list.
            mTeams[speaker.player->Character().GetExrInfo().pvpTeam].push_back(&speaker);
        }
        cCSLock lock(mGame->Lock());
        // The cast gives null if the channel made a match of another mode, which the next line
        // catches before mMatch is used.
        mMatch = dynamic_cast<cDeathMatch2Object*>(mPvP->GetPvPObject(1));
        ASSERT_NE(mMatch, nullptr);
        // Each call ends one phase, so the waiting room and the countdown to the fight are stepped
        // separately.
        mPvP->Process(150'000, 0); // the waiting room's end
        mPvP->Process(30'000, 0);  // the fight's start
        ASSERT_EQ(mMatch->GetState(), PVP_MATCH_FIGHT);
        mPvP->Process(16, 0); // the hoists stand and the first flag appears
        // All three flag entries exist from the start, though only flag 0 is used by these tests;
        // each team has two hoists.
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
        // A missing point gives -2 without a request being sent, so it cannot pass for a success
        // (0) or for REFUSED.
        cGathering* point = nullptr;
        {
            cCSLock lock(mGame->Lock());
            point = OBJECTMANAGER->GetGathering(pointId);
            if (point == nullptr)
                return -2;
            // Standing 50 units off the point keeps distance from being the reason for a refusal.
            speaker.player->SetPosition(point->GetX(), point->GetY() + 50.0f);
        }
        Say(speaker, Bytes(MsgGatheringStartReq{{NM_GATHERING, NM_GATHERING_START_REQ}, pointId}));
        const std::int64_t answer = RefusalOf(speaker, NM_GATHERING, NM_GATHERING_START_RESULT);
        if (answer == 0)
        {
            cCSLock lock(mGame->Lock());
            // The largest possible time lies past the end of the gathering, so it completes in
            // this one call. A refused start never gets here, and the point stays as it was.
            point->Update(0, ~std::uint32_t{0});
        }
        return answer;
    }
    // Ask for this id again before each use: it is 0 while the flag is carried, and a dropped flag
    // lies on the ground under the id read then.
    std::uint32_t Flag0() const
    {
        cCSLock lock(mGame->Lock());
        return mMatch->Flags()[0].groundId;
    }
    // The id is 0 from the moment the hoist is used up until it stands again.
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
        // Without this wait a second Plant would find neither flag 0 nor the team's first hoist.
        Step(10'000);
    }
    static std::uint32_t Id(const Speaker& speaker) { return speaker.player->GetObjectId(); }

    std::unique_ptr<cPVPManager> mPvP;
    std::unique_ptr<cAIManager> mOwnAI; // when the world has none
    // Borrowed from mPvP, so it must not be used once TearDown has released the manager.
    cDeathMatch2Object* mMatch = nullptr;
    // Indexed by team; the members stand in the order they joined.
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
    // Hoists are numbered from 1 in the messages, so this is Hoists(0)[0]; flags are numbered from
    // 0.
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
    // The appearance is still unread on this client. It has to be taken first, or the next read
    // would return it instead of the message about the holder.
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
        // This holds a team's number, so 0 means team 0 planted first; it decides a draw.
        EXPECT_EQ(mMatch->GetFirstCapture(), 0u);
        EXPECT_EQ(mMatch->Flags()[0].holder, 0u);
        EXPECT_TRUE(mMatch->Flags()[0].pending) << "a new flag in 10 s";
        EXPECT_EQ(mMatch->Hoists(0)[0].id, 0u) << "the hoist is used up";
    }
    // The planter's own team gets the fuller record, with the planter's id beside the score; the
    // other team gets only the score.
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
    {
        cCSLock lock(mGame->Lock());
        // He is moved away from the flag's first place at 6000, 6000, so a flag put back there
        // would not pass for one dropped where he fell.
        a.player->SetPosition(6500.0f, 6200.0f);
        // The kill is reported straight to match 1, killer first and victim second, with no blow
        // struck.
        mPvP->MatchKill(1, *b.player, *a.player);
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
    // No time is stepped before this: a dropped flag can be taken at once, unlike a planted one,
    // which needs 10 s to return.
    ASSERT_EQ(Gather(b, Flag0()), 0);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(mMatch->Flags()[0].holder, Id(b));
    EXPECT_EQ(mMatch->Flags()[0].holderTeam, 1u);
}

TEST_F(PvPFlagTest, TheTargetScoreEndsTheMatch)
{
    ToFight();
    // The two members take turns: 0, 1, 0. The third Plant still steps 10 s after the score has
    // reached 3, so the match must remain in its result state through that time.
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
    // Team 1 plants first and team 0 last, so a draw given to the lower team number or to the
    // latest planter would fail the test.
    Plant(*mTeams[1][0], 1);
    Plant(*mTeams[0][0], 0);
    // The two Plants have used 20 s of the first phase, so 300 s is enough to end it. The second
    // phase gets a step of its own.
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
} // namespace
