// The doors and portals of an instance on the sample stone arena (map 101): its closed doors, their list and the
// way they bar, the
// portals opened inside it and their lists, and a portal taken from near, from too far and before any opened.
#include "GameSrv/world/InstanceGates.h"

#include <gtest/gtest.h>

#include <vector>

#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/InstanceGateProtocol.h"
#include "GameSrv/world/tests/AIWorld.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

namespace
{
constexpr std::uint16_t ARENA = 101;
constexpr std::uint32_t WEST_PORTAL = 121011; // at (2600, 6000), range 60, to the middle (6000, 6000)
constexpr std::uint32_t EAST_PORTAL = 121012;
constexpr std::uint32_t WEST_START = 210101;  // an arrival point, no portal

class InstanceGatesTest : public AIWorld
{
protected:
    void SetUp() override
    {
        Start("");
        // The ground of the sample field maps: the landing is tested on the ground of the player's own map, which
        // the test puts on map 1 (open at the arena's points) or on the arena, whose ground it does not load.
        mFieldAI = std::make_unique<cChannelAI>(1);
        ASSERT_TRUE(mFieldAI->Init(0, 0));
        player = mObjects->AddPlayer(70, 7, u"Aria", 0, 0, "127.0.0.1");
        ASSERT_NE(player, nullptr);
        player->Character().SetLoginPosition(ARENA, 2600.0f, 6000.0f);
        gates.LoadDoors(ARENA);
    }
    void TearDown() override
    {
        mFieldAI.reset();
        AIWorld::TearDown();
    }

    // The ids of an id list message (u8 n, n x u32) of that category and protocol.
    static std::vector<std::uint32_t> Ids(const std::vector<std::uint8_t>& payload, std::uint8_t category,
                                          std::uint8_t protocol)
    {
        EXPECT_GE(payload.size(), 3u);
        EXPECT_EQ(payload[0], category);
        EXPECT_EQ(payload[1], protocol);
        EXPECT_EQ(payload.size(), 3u + 4u * payload[2]);
        std::vector<std::uint32_t> ids(payload[2]);
        std::memcpy(ids.data(), payload.data() + 3, ids.size() * 4);
        return ids;
    }

    std::unique_ptr<cChannelAI> mFieldAI;
    cPlayer* player = nullptr;
    cInstanceGates gates{"cInstanceGatesTest"};
    cSendRecorder sends;
};

TEST_F(InstanceGatesTest, TheMapsFlaggedDoorsStandClosedAndAreListedAtEntry)
{
    EXPECT_EQ(gates.DoorIds(), (std::set<std::uint32_t>{101, 102})) << "door 103 is flagged 0, door 1 is on map 2";
    EXPECT_FALSE(gates.AddDoor(101));
    EXPECT_TRUE(gates.RemoveDoor(101));
    EXPECT_FALSE(gates.RemoveDoor(101));
    EXPECT_FALSE(gates.HasDoor(101));
    EXPECT_TRUE(gates.AddDoor(103));
    gates.SendObstructionList(*player);
    ASSERT_EQ(sends.sent.size(), 1u);
    EXPECT_EQ(Ids(sends.sent[0].payload, NM_OBSTRUCTION, NM_OBSTRUCTION_LIST), (std::vector<std::uint32_t>{102, 103}));
}

TEST_F(InstanceGatesTest, AClosedDoorBarsTheWayThroughItsArea)
{
    // The west gate's area spans x 2900 to 3100, y 5800 to 6200.
    EXPECT_FALSE(gates.IsPassable(2000.0f, 6000.0f, 4000.0f, 6000.0f));
    EXPECT_FALSE(gates.IsPassable(3000.0f, 6000.0f, 3000.0f, 6100.0f)) << "inside the area";
    EXPECT_TRUE(gates.IsPassable(2000.0f, 7000.0f, 4000.0f, 7000.0f)) << "past its end";
    gates.RemoveDoor(101);
    EXPECT_TRUE(gates.IsPassable(2000.0f, 6000.0f, 4000.0f, 6000.0f));
}

TEST_F(InstanceGatesTest, ALongDoorListIsCutAt255)
{
    for (std::uint32_t door = 1000; door < 1300; ++door)
        gates.AddDoor(door);
    gates.SendObstructionList(*player);
    ASSERT_EQ(sends.sent.size(), 1u);
    EXPECT_EQ(Ids(sends.sent[0].payload, NM_OBSTRUCTION, NM_OBSTRUCTION_LIST).size(), 255u);
}

TEST_F(InstanceGatesTest, PortalsOpenOnceAndAreListedByKind)
{
    EXPECT_TRUE(gates.AddTeleport(WEST_PORTAL));
    EXPECT_FALSE(gates.AddTeleport(WEST_PORTAL)) << "already open";
    EXPECT_FALSE(gates.AddTeleport(999999)) << "no such record";
    EXPECT_TRUE(gates.AddHiddenCall(EAST_PORTAL));
    EXPECT_FALSE(gates.AddHiddenCall(EAST_PORTAL));
    EXPECT_EQ(gates.TeleportIds(), (std::set<std::uint32_t>{WEST_PORTAL}));
    EXPECT_EQ(gates.HiddenCallIds(), (std::set<std::uint32_t>{EAST_PORTAL}));
    gates.SendPortalLists(*player);
    ASSERT_EQ(sends.sent.size(), 2u);
    EXPECT_EQ(Ids(sends.sent[0].payload, NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_LIST),
              (std::vector<std::uint32_t>{WEST_PORTAL}));
    EXPECT_EQ(Ids(sends.sent[1].payload, NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_CALL_LIST),
              (std::vector<std::uint32_t>{EAST_PORTAL}));
}

TEST_F(InstanceGatesTest, APortalTakesOnlyAFreePlayerWithinReachToItsTarget)
{
    using R = eTeleportPortalResult;
    EXPECT_EQ(gates.UseTeleportPortal(*player, WEST_PORTAL), static_cast<std::uint32_t>(R::Closed));
    ASSERT_TRUE(gates.AddTeleport(WEST_PORTAL));
    ASSERT_TRUE(gates.AddTeleport(WEST_START));
    // The reach: the portal's range, the player's radius and 300.
    const float reach = 60.0f + player->GetObjectRadius() + 300.0f;
    struct Case
    {
        std::uint32_t entry;
        float x;
        bool rejecting;
        R result;
    } cases[] = {
        {EAST_PORTAL, 9400.0f, false, R::NoEntry},            // a portal of the map not opened
        {999999, 2600.0f, false, R::NoEntry},                 // no such record
        {WEST_PORTAL, 2600.0f, true, R::NotReady},            // the player rejects requests
        {WEST_PORTAL, 2600.0f + reach + 1.0f, false, R::OutOfReach},
        {WEST_START, 2000.0f, false, R::NoEntry},             // an arrival point leads nowhere
        {WEST_PORTAL, 2600.0f + reach - 1.0f, false, R::Done},
    };
    for (const Case& c : cases)
    {
        player->Character().SetLoginPosition(1, c.x, 6000.0f);
        if (c.rejecting)
            player->States().StartRequestRejection(eREJECTION_LOCK);
        else
            player->States().ClearRequestRejection();
        EXPECT_EQ(gates.UseTeleportPortal(*player, c.entry), static_cast<std::uint32_t>(c.result)) << c.entry << " " << c.x;
        const bool moved = c.result == R::Done;
        EXPECT_FLOAT_EQ(player->GetX(), moved ? 6000.0f : c.x) << "a middle of range 4 lands on its point";
        EXPECT_FLOAT_EQ(player->GetY(), 6000.0f);
    }
}

TEST_F(InstanceGatesTest, ALandingOffTheGroundIsRefused)
{
    ASSERT_TRUE(gates.AddTeleport(WEST_PORTAL));
    EXPECT_EQ(gates.UseTeleportPortal(*player, WEST_PORTAL), static_cast<std::uint32_t>(eTeleportPortalResult::NoEntry));
    EXPECT_FLOAT_EQ(player->GetX(), 2600.0f);
}

TEST_F(InstanceGatesTest, APortalOfAnotherMapIsRefused)
{
    cInstanceGates keep{"cInstanceGatesTest"};
    keep.LoadDoors(200);
    ASSERT_TRUE(keep.AddTeleport(WEST_PORTAL));
    EXPECT_EQ(keep.UseTeleportPortal(*player, WEST_PORTAL), static_cast<std::uint32_t>(eTeleportPortalResult::OtherMap));
}
} // namespace
