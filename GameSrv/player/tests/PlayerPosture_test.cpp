// Stance, sitting and standing, the lock request and the plain motion: answers to the character and notices to
// the others in sight.
#include "GameSrv/player/tests/PlayerTestKit.h"

#include "GameSrv/protocol/ClientProtocol.h"

namespace
{
using PlayerPosture = PlayerWithViewerTest;
} // namespace

TEST_F(PlayerPosture, StanceIsToldToTheOthersOnly)
{
    player.States().SetStance(3);
    EXPECT_EQ(player.Character().GetExrInfo().stance, 3);
    // The bytes are the category, the protocol 64, the object id 7 in four bytes with the lowest
    // first, and the new stance.
    EXPECT_EQ(SentTo(42, NM_PLAYER, NM_PLAYER_STANCE_NOTICE), (Messages{{NM_PLAYER, 64, 7, 0, 0, 0, 3}}));
    EXPECT_TRUE(SentTo(41, NM_PLAYER, NM_PLAYER_STANCE_NOTICE).empty());
}

TEST_F(PlayerPosture, SittingAndStandingAnswerAndTell)
{
    struct Case
    {
        const char* name;
        bool sit;
        bool stunned;
        bool done;
        std::uint8_t stateAfter;
    } cases[] = {
        {"stand while standing", false, false, false, eOBJECT_STATE_IDLE},
        {"sit while stunned", true, true, false, eOBJECT_STATE_IDLE},
        {"sit", true, false, true, ePLAYER_STATE_SITDOWN},
        {"stand", false, false, true, eOBJECT_STATE_IDLE},
    };
    // The cases share one character and build on each other: "stand" succeeds because "sit" just
    // before it left him seated.
    for (const Case& c : cases)
    {
        std::uint32_t conditions[CONDITION_COUNT] = {};
        // Set anew each time, so the stun of the second case is lifted before the third.
        conditions[3] = c.stunned ? 1 : 0;
        player.SetConditionState(conditions);
        sends.sent.clear();
        EXPECT_EQ(player.States().SitOrStand(c.sit), c.done) << c.name;
        EXPECT_EQ(player.States().GetState(), c.stateAfter) << c.name;
        const std::uint8_t seated = c.stateAfter == ePLAYER_STATE_SITDOWN ? 1 : 0;
        // The third byte is 0 for done and 1 for refused; the last tells the posture after the
        // request. Sitting down while stunned thus answers 1 and 0, refused and still standing.
        EXPECT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_SIT_RESULT),
                  (Messages{{NM_PLAYER, 66, std::uint8_t(c.done ? 0 : 1), 0, 0, 0, seated}}))
            << c.name;
        // A refusal concerns the one who asked, so the others hear nothing of it.
        const Messages told = c.done ? Messages{{NM_PLAYER, 67, 7, 0, 0, 0, seated}} : Messages{};
        EXPECT_EQ(SentTo(42, NM_PLAYER, NM_PLAYER_SIT_NOTICE), told) << c.name;
    }
}

TEST_F(PlayerPosture, LockIsRefusedWhileRejectingOrBusy)
{
    player.States().StartRequestRejection(eREJECTION_PARTY);
    EXPECT_EQ(player.States().LockRequest(), 1u);
    player.States().EndRequestRejection(eREJECTION_PARTY);
    // With the rejection gone, walking alone is enough to refuse the lock; picking up an item,
    // below, is not.
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_MOVE, 0));
    EXPECT_EQ(player.States().LockRequest(), 1u);
    ASSERT_TRUE(player.States().ChangeState(ePLAYER_STATE_ITEMPICK, 0));
    EXPECT_EQ(player.States().LockRequest(), 0u);
    EXPECT_TRUE(player.States().IsLockedState());
    // The unlock returns to IDLE.
    player.States().EndRequestRejection(eREJECTION_LOCK);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
    EXPECT_FALSE(player.States().IsRequestRejection());
    // While a motion runs the stop is refused, the lock is taken all the same.
    player.States().SetBusyUntil(now + 500);
    EXPECT_EQ(player.States().LockRequest(), 0u);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
    EXPECT_EQ(player.States().GetStopState(), eSTOP_BUSY);
    // Equality, not a bit test: the lock is the one rejection set, and the party rejection ended
    // above has not come back.
    EXPECT_EQ(player.States().GetRequestRejection(), std::uint32_t{eREJECTION_LOCK});
}

TEST_F(PlayerPosture, MotionTellsEveryoneAndHoldsTheCharacter)
{
    // Starting seated shows that the motion first brings the character to IDLE.
    ASSERT_TRUE(player.States().ChangeState(ePLAYER_STATE_SITDOWN, 0));
    sends.sent.clear();
    EXPECT_TRUE(player.States().Motion());
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
    // A motion puts the next regeneration ten seconds off.
    EXPECT_EQ(player.Vitals().GetNextRegenTime(), now + 10'000);
    // Unlike the stance notice, this one goes to the character himself as well.
    for (std::uint32_t key : {41u, 42u})
        EXPECT_EQ(SentTo(key, NM_PLAYER, NM_PLAYER_MOTION), (Messages{{NM_PLAYER, 113, 7, 0, 0, 0}})) << key;
    // Without the status table the job's motion time is 0: the motion holds nothing.
    EXPECT_EQ(player.States().GetBusyUntil(), now);
    // A transformed character is held 800 ms, and a second motion meanwhile is refused.
    player.Character().SetChgMonsterIdx(3001);
    EXPECT_TRUE(player.States().Motion());
    EXPECT_EQ(player.States().GetBusyUntil(), now + 800);
    sends.sent.clear();
    EXPECT_FALSE(player.States().Motion());
    // The refusal is the bare two-byte head, sent to the one who asked.
    EXPECT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_MOTION_REFUSED), (Messages{{NM_PLAYER, 112}}));
    EXPECT_TRUE(SentTo(42, NM_PLAYER, NM_PLAYER_MOTION).empty());
}

TEST_F(PlayerPosture, MotionWhileWalkingSlowsDownByWhatTheCharacterIs)
{
    struct Case
    {
        const char* name;
        std::uint8_t classGroup;
        std::uint32_t vehicle;
        std::uint32_t transformed;
        // Being transformed or riding takes the place of the class group's value: both of those
        // cases have class group 0, yet slow down for 134 and 167 ms instead of 67.
        std::uint32_t slowDown;
    } cases[] = {
        {"class group 0", 0, 0, 0, 67},
        {"class group 1", 1, 0, 0, 134},
        {"class group 2", 2, 0, 0, 134},
        {"transformed", 0, 0, 3001, 134},
        {"riding", 0, 900, 0, 167},
    };
    for (const Case& c : cases)
    {
        player.Character().SetClass(c.classGroup, 0);
        player.Character().SetVehicleIdx(c.vehicle);
        player.Character().SetChgMonsterIdx(c.transformed);
        // Ends any hold left by an earlier motion, which would refuse this one.
        player.States().SetBusyUntil(now);
        ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_MOVE, 0));
        EXPECT_TRUE(player.States().Motion()) << c.name;
        EXPECT_EQ(player.Movement().GetSlowDownEnd(), now + c.slowDown) << c.name;
        // The walk goes on under the motion, whereas a seated character is taken to IDLE.
        EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_MOVE);
        // Moves the clock past the slow-down of this case, at most 167 ms, before the next begins.
        now += 1'000;
    }
    // In another state the motion is refused.
    player.States().SetBusyUntil(now);
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_ATTACK, 0));
    EXPECT_FALSE(player.States().Motion());
}
