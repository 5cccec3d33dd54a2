// A door shutting on a character throws him 350 units toward the point he faces, or as far by tenths as the room
// lets him; a character outside the door, dead or already thrown stays as he is.
#include <cmath>
#include <optional>
#include <utility>

#include "GameSrv/data/StageScript.h"
#include "GameSrv/player/DoorKnockBack.h"
#include "GameSrv/player/tests/PlayerTestKit.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"

namespace
{
class DoorKnockBack : public PlayerWithViewerTest
{
protected:
    void SetUp() override
    {
        PlayerWithViewerTest::SetUp();
        // A door 200 units square around him; he faces north.
        door.mArea[0] = {4900.0f, 4900.0f};
        door.mArea[1] = {5100.0f, 4900.0f};
        door.mArea[2] = {5100.0f, 5100.0f};
        door.mArea[3] = {4900.0f, 5100.0f};
        player.Movement().SetDirection(5000.0f, 6000.0f);
    }
    // The point of the one push notice each of the two was sent; none when they were not both told.
    std::optional<std::pair<float, float>> PushTold() const
    {
        const auto toHim = SentTo(41, NM_PLAYEREXT, NM_PLAYEREXT_DOOR_PUSH);
        const auto toViewer = SentTo(42, NM_PLAYEREXT, NM_PLAYEREXT_DOOR_PUSH);
        if (toHim.size() != 1 || toViewer.size() != 1 || toHim[0] != toViewer[0] ||
            toHim[0].size() != sizeof(MsgObjectPush))
            return std::nullopt;
        MsgObjectPush push;
        std::memcpy(&push, toHim[0].data(), sizeof(push));
        // Copies: the packed record's fields are not aligned.
        const std::uint32_t id = push.key.id;
        EXPECT_EQ(id, player.GetObjectId());
        const float x = push.x;
        const float y = push.y;
        return std::pair{x, y};
    }

    DoorPosRecord door{};
};
} // namespace

TEST_F(DoorKnockBack, HeIsThrownAsFarAsTheRoomLetsHimTowardWhereHeFaces)
{
    struct Case
    {
        float passableUpTo; // the longest step the room allows
        float landsAtY;
    };
    const Case cases[] = {{350.0f, 5350.0f}, {220.0f, 5210.0f}, {0.0f, 5000.0f}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_IDLE, 0));
        player.SetPosition(5000.0f, 5000.0f);
        player.Movement().SetDirection(5000.0f, 6000.0f);
        sends.sent.clear();
        const auto passable = [&](float x0, float y0, float x1, float y1) {
            return std::hypot(x1 - x0, y1 - y0) <= c.passableUpTo + 0.01f;
        };
        ASSERT_TRUE(cDoorKnockBack(player).OutOf(door, passable)) << c.passableUpTo;
        EXPECT_EQ(player.States().GetState(), ePLAYER_STATE_PUSHPULL) << "a wall still throws him";
        const auto told = PushTold();
        ASSERT_TRUE(told) << c.passableUpTo;
        EXPECT_NEAR(told->first, 5000.0f, 0.01f);
        EXPECT_NEAR(told->second, c.landsAtY, 0.01f) << c.passableUpTo;
        // The frame update carries him there at 2,000 units a second and stands him up.
        now += 200;
        player.Update(200, now);
        EXPECT_NEAR(player.GetY(), c.landsAtY, 0.01f);
        EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
    }
}

TEST_F(DoorKnockBack, OnlyALivingCharacterInTheDoorNotThrownYetIsThrown)
{
    const auto anywhere = [](float, float, float, float) { return true; };
    player.SetPosition(5200.0f, 5000.0f);
    EXPECT_FALSE(cDoorKnockBack(player).OutOf(door, anywhere)) << "outside the door";
    player.SetPosition(5000.0f, 5000.0f);
    ASSERT_TRUE(cDoorKnockBack(player).OutOf(door, anywhere));
    sends.sent.clear();
    EXPECT_FALSE(cDoorKnockBack(player).OutOf(door, anywhere)) << "already thrown";
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_DIE, 0));
    EXPECT_FALSE(cDoorKnockBack(player).OutOf(door, anywhere)) << "dead";
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_DIE);
    EXPECT_TRUE(SentTo(42, NM_PLAYEREXT, NM_PLAYEREXT_DOOR_PUSH).empty());
}
