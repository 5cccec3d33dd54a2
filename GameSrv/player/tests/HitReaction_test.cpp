// A hit's push-off, pull-in and knock-back on sample map 1: where each sends the character from the attacker 200
// units east of him, how a wall shortens the throw, and the characters a hit does not move.
#include <cmath>
#include <cstring>
#include <optional>

#include "GameSrv/player/HitReaction.h"
#include "GameSrv/player/tests/PlayerMoveWorld.h"
#include "GameSrv/protocol/SkillProtocol.h"

namespace
{
class HitReactionTest : public PlayerMoveTest
{
protected:
    // The point told to the viewer, once.
    std::optional<float> ToldX() const
    {
        const auto told = SentTo(42, NM_SKILL, NM_SKILL_PUSH);
        if (told.size() != 1 || told[0].size() != sizeof(MsgObjectPush))
            return std::nullopt;
        MsgObjectPush push;
        std::memcpy(&push, told[0].data(), sizeof(push));
        const float x = push.x;
        return x;
    }
};
} // namespace

TEST_F(HitReactionTest, EachCodeThrowsHimToItsPoint)
{
    Place(5000.0f, 5000.0f);
    const float radii = player.GetObjectRadius() + viewer.GetObjectRadius();
    struct Case
    {
        const char* what;
        std::uint16_t code;
        std::uint32_t distance;
        float landsAtX;
    } cases[] = {
        {"push off within contact: to its edge", HIT_PUSH_OFF, 300, 5200.0f - (radii + 300.0f)},
        {"push off beyond contact: stays", HIT_PUSH_OFF, 50, 5000.0f},
        {"pull in from beyond contact: to its edge", HIT_PULL_IN, 0, 5200.0f - radii},
        {"pull in within contact: stays", HIT_PULL_IN, 300, 5000.0f},
        {"knock back by the distance", HIT_KNOCK_BACK, 150, 4850.0f},
        {"another code: stays", 999, 150, 5000.0f},
    };
    for (const Case& c : cases)
    {
        player.SetPosition(5000.0f, 5000.0f);
        ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_IDLE, 0)) << c.what;
        sends.sent.clear();
        player.OnHitReaction(c.code, viewer, c.distance);
        EXPECT_EQ(player.States().GetState(), ePLAYER_STATE_PUSHPULL) << c.what;
        const std::optional<float> told = ToldX();
        ASSERT_TRUE(told) << c.what;
        EXPECT_NEAR(*told, c.landsAtX, 0.01f) << c.what;
        now += 500;
        player.Update(500, now);
        EXPECT_NEAR(player.GetX(), c.landsAtX, 0.01f) << c.what;
        EXPECT_NEAR(player.GetY(), 5000.0f, 0.01f) << c.what;
    }
}

TEST_F(HitReactionTest, AWallShortensTheThrowByTenths)
{
    // The wall stands at x = 30,000: a knock-back of 200 west from 30,100 stops short of it.
    Place(30'100.0f, 5000.0f);
    player.OnHitReaction(HIT_KNOCK_BACK, viewer, 200);
    const std::optional<float> told = ToldX();
    ASSERT_TRUE(told);
    EXPECT_GT(*told, 30'000.0f);
    EXPECT_LT(*told, 30'100.0f);
    // A whole number of tenths of the step.
    const float tenths = (30'100.0f - *told) / 20.0f;
    EXPECT_NEAR(tenths, std::round(tenths), 0.01f);
}

TEST_F(HitReactionTest, NoCodeADeadOrThrownCharacterIsNotMoved)
{
    Place(5000.0f, 5000.0f);
    player.OnHitReaction(0, viewer, 150);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
    player.OnHitReaction(HIT_KNOCK_BACK, viewer, 150);
    ASSERT_EQ(player.States().GetState(), ePLAYER_STATE_PUSHPULL);
    sends.sent.clear();
    player.OnHitReaction(HIT_KNOCK_BACK, viewer, 150);
    EXPECT_TRUE(SentTo(42, NM_SKILL, NM_SKILL_PUSH).empty()) << "already thrown";
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_DIE, 0));
    player.OnHitReaction(HIT_KNOCK_BACK, viewer, 150);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_DIE);
    EXPECT_TRUE(SentTo(42, NM_SKILL, NM_SKILL_PUSH).empty());
}
