// Player portals: who may step through, their 30-second life, what those around see, and the map change through
// one.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GameSrv/player/Player.h"
#include "GameSrv/social/tests/PartyTestHost.h"
#include "GameSrv/world/UserPortal.h"
#include "GameSrv/world/tests/SampleWorldTest.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

namespace
{
// The sample stage position on map 1 at (6000, 6000) with a spread radius of 200.
constexpr std::uint32_t DESTINATION = 200101;
// The portal and the login spots of all three players lie 1000 short of the destination on each
// axis, so an arrival cannot be mistaken for staying put.
constexpr float X = 5000.0f;
constexpr float Y = 5000.0f;
constexpr std::uint32_t OWNER = 7;
constexpr std::uint32_t FRIEND = 8;
constexpr std::uint32_t STRANGER = 9;

// OWNER and FRIEND share party 500 and STRANGER has none, so the three cover the cases of owner,
// party member and outsider. The recorder is a member and lives from before SetUp, so a test
// clears it before it counts messages.
class UserPortalTest : public tSampleWorldTest<>
{
protected:
    void SetUp() override
    {
        tSampleWorldTest::SetUp();
        for (std::uint32_t character : {OWNER, FRIEND, STRANGER})
        {
            host.Add(character, character == OWNER ? u"Owner" : character == FRIEND ? u"Friend" : u"Stranger");
            // The keys are 47, 48 and 49 for characters 7, 8 and 9.
            cPlayer* player = objects.AddPlayer(40 + character, character,
                                                character == OWNER ? u"Owner" : character == FRIEND ? u"Friend"
                                                                                                    : u"Stranger",
                                                0, 0, "");
            // A fatal failure in SetUp keeps the test body from running, so Player() may
            // dereference its lookup unchecked.
            ASSERT_NE(player, nullptr);
            player->SetConnectionHandle(40 + character); // the member index: the recorder sees one number
            player->Character().SetLoginPosition(1, X, Y);
            players.push_back(player);
        }
        parties.SetHost(&host);
        ASSERT_TRUE(parties.Init(0));
        PartyUserInfo owner{}, member{};
        owner.characterIdx = OWNER;
        member.characterIdx = FRIEND;
        parties.PartyCreated(500, ePARTY_TYPE_UNION, owner, member);
        // The portal is registered with the objects but not yet placed in the grid; a test that
        // needs it there adds it itself.
        portal = objects.AddUserPortal(DESTINATION, OWNER, 1, X, Y);
        ASSERT_NE(portal, nullptr);
    }
    cPlayer& Player(std::uint32_t character) { return *objects.GetPlayer(character); }

    FakeHost host;
    cPartyManager parties;
    cSendRecorder sends;
    std::vector<cPlayer*> players;
    cUserPortal* portal = nullptr;
};
} // namespace

TEST_F(UserPortalTest, TheOwnerAndHisPartyGroupMayUseIt)
{
    EXPECT_TRUE(portal->CanUse(OWNER));
    EXPECT_TRUE(portal->CanUse(FRIEND));
    // STRANGER is in no party at all, so nothing links him to the owner.
    EXPECT_FALSE(portal->CanUse(STRANGER));
    // The friend moves to the union's second group of six.
    ASSERT_EQ(parties.MoveUser(OWNER, 1, 6), PARTY_DONE);
    // Slots 0 to 5 form the first group and 6 to 11 the second, so moving from slot 1 to 6 parts
    // FRIEND from OWNER though both stay in one party.
    EXPECT_FALSE(portal->CanUse(FRIEND));
    // Without a party only the owner may.
    cUserPortal lone;
    // CanUse is asked of a portal that neither the objects nor the grid know, so there is nothing
    // to take out afterwards.
    lone.Init(90, STRANGER, DESTINATION, 1, X, Y);
    EXPECT_TRUE(lone.CanUse(STRANGER));
    EXPECT_FALSE(lone.CanUse(OWNER));
}

TEST_F(UserPortalTest, ThoseAroundSeeItOpenComeIntoSightAndClose)
{
    cPlayer& viewer = Player(STRANGER);
    // The viewer has to be in the grid before the portal, or nobody would be around to receive its
    // opening message.
    ASSERT_TRUE(grid.AddPlayer(&viewer));
    sends.sent.clear();
    ASSERT_TRUE(grid.AddUserPortal(portal));
    ASSERT_EQ(sends.sent.size(), 1u);
    const auto opened = SentRecord<MsgUserPortalAppear>(sends.sent[0].payload);
    // SentRecord fills a short payload up with zeros, so the exact length is checked apart from
    // the fields.
    EXPECT_EQ(sends.sent[0].payload.size(), 22u);
    EXPECT_EQ(opened.head.category, NM_USERPORTAL);
    EXPECT_EQ(opened.head.protocol, NM_USERPORTAL_APPEAR);
    EXPECT_EQ(opened.objectId, portal->GetObjectId());
    EXPECT_EQ(opened.destination, DESTINATION);
    EXPECT_EQ(opened.owner, OWNER);
    EXPECT_EQ(opened.x, X);

    sends.sent.clear();
    // With false the same 22 bytes go out under the sight protocol instead of the opening one.
    portal->SendAppearTo(viewer, false);
    ASSERT_EQ(sends.sent.size(), 1u);
    EXPECT_EQ(sends.sent[0].payload[1], NM_USERPORTAL_SIGHT);
    EXPECT_EQ(sends.sent[0].payload.size(), 22u);

    // Created at clock 0: still there at 30,000, queued and closed at 30,001.
    sends.sent.clear();
    // The id is copied while the portal exists, because the second Process takes it out of both
    // the grid and the objects.
    const std::uint32_t id = portal->GetObjectId();
    objects.Process(16, 30000);
    EXPECT_EQ(grid.GetUserPortal(id), portal);
    objects.Process(16, 30001);
    EXPECT_EQ(grid.GetUserPortal(id), nullptr);
    EXPECT_EQ(objects.GetUserPortal(id), nullptr);
    // Process may send other messages too, so the closing one is picked by its size of 6: two
    // header bytes and a four-byte id, low byte first. The expected bytes hold only for an id
    // below 256.
    std::vector<std::uint8_t> closed;
    for (const SentMessage& message : sends.sent)
        if (message.payload.size() == 6 && message.payload[0] == NM_USERPORTAL)
            closed = message.payload;
    EXPECT_EQ(closed, (std::vector<std::uint8_t>{NM_USERPORTAL, NM_USERPORTAL_REMOVE, static_cast<std::uint8_t>(id), 0,
                                                 0, 0}));
    EXPECT_EQ(viewer.MapChange().ItemMapChange(id), eUserPortalResult::NoPortal);
    EXPECT_TRUE(grid.RemovePlayer(&viewer));
}

TEST_F(UserPortalTest, StepsThroughLeadToItsDestinationOrAreRefused)
{
    ASSERT_TRUE(grid.AddUserPortal(portal));
    const std::uint32_t id = portal->GetObjectId();
    EXPECT_EQ(Player(OWNER).MapChange().ItemMapChange(id + 1), eUserPortalResult::NoPortal);
    EXPECT_EQ(Player(STRANGER).MapChange().ItemMapChange(id), eUserPortalResult::NotAdmitted);
    // Reach: the character's radius, the destination's spread radius 200 and 300 more.
    cPlayer& member = Player(FRIEND);
    // Only x is moved, so the distance is the x offset itself. With a radius of 50 the reach would
    // be 550: 551 away is too far and exactly 550 is admitted.
    const float reach = member.GetObjectRadius() + 200.0f + 300.0f;
    member.SetPosition(X + reach + 1.0f, Y);
    EXPECT_EQ(member.MapChange().ItemMapChange(id), eUserPortalResult::TooFar);
    // A refused step must leave no change under way, or the next attempt would be refused for that
    // reason.
    EXPECT_FALSE(member.MapChange().IsMapChange());
    member.SetPosition(X + reach, Y);
    ASSERT_EQ(member.MapChange().ItemMapChange(id), eUserPortalResult::Done);
    EXPECT_TRUE(member.MapChange().IsMapChange());
    const MapChangeTarget& target = member.MapChange().GetMapChangeTarget();
    EXPECT_EQ(target.map, 1);
    // The arrival point may vary within the spread, so x and y from 5800 to 6200 pass.
    EXPECT_LE(std::fabs(target.x - 6000.0f), 200.0f);
    EXPECT_LE(std::fabs(target.y - 6000.0f), 200.0f);
    EXPECT_EQ(member.MapChange().ItemMapChange(id), eUserPortalResult::Refused) << "a change under way";
    // Here the portal has not expired, so the test takes it out of the grid itself.
    EXPECT_TRUE(grid.RemoveUserPortal(portal));
}
