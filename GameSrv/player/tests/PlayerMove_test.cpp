// Move and stop requests against the server's position: the tolerance, walls, detours, positions that are not
// numbers, and what the mover and the players in sight are told by the next frame.
#include <cmath>
#include <limits>

#include "GameSrv/player/tests/PlayerMoveWorld.h"

namespace
{
using Messages = std::vector<std::vector<std::uint8_t>>;

// Reads back what the test kit recorded as sent: key 41 is the mover's connection and key 42 the
// viewer's. Both helpers see everything sent since the last sends.sent.clear(), so a test clears
// the list before the step it measures, or relies on Place having done so.
class PlayerMove : public PlayerMoveTest
{
protected:
    // The position answer (protocol) to the mover, as {x, y}; none when there is none.
    std::vector<std::pair<float, float>> Answers(std::uint8_t protocol) const
    {
        std::vector<std::pair<float, float>> found;
        for (const auto& message : SentTo(41, NM_PLAYER, protocol))
        {
            const auto position = SentRecord<MsgPlayerPosition>(message);
            found.emplace_back(float{position.x}, float{position.y}); // copied: the record is packed
        }
        return found;
    }
    // Every NM_PLAYER message to the viewer.
    std::size_t ToViewer(std::uint8_t protocol) const { return SentTo(42, NM_PLAYER, protocol).size(); }
};
} // namespace

TEST_F(PlayerMove, TheToleranceDecidesBetweenAnAnswerToTheMoverAndANoticeToTheOthers)
{
    struct Case
    {
        const char* name;
        float offset; // of the reported position, east of the server's
        bool accepted;
    } cases[] = {
        {"300 units off", 300.0f, true},
        {"301 units off", 301.0f, false},
    };
    // Place is called once for both cases, so the end of the loop has to restore the start by
    // hand.
    Place(10000.0f, 10000.0f);
    for (const Case& c : cases)
    {
        sends.sent.clear();
        // The server has the mover at x = 10,000, so the reported positions are 300 and 301 units
        // away from it. The pair pins the tolerance to the unit: exactly 300 is still accepted.
        Move(10000.0f + c.offset, 10000.0f, 10000.0f, 11000.0f);
        now += 16;
        player.Update(16, now);
        if (c.accepted)
        {
            EXPECT_TRUE(Answers(NM_PLAYER_MOVE_REFUSED).empty()) << c.name;
            const auto notices = SentTo(42, NM_PLAYER, NM_PLAYER_MOVE);
            ASSERT_EQ(notices.size(), 1u) << c.name;
            const auto notice = SentRecord<MsgPlayerMove>(notices[0]);
            EXPECT_EQ(notice.objectId, 7u);
            // The notice carries the destination of the walk, (10000, 11000), and not the position
            // the client reported.
            EXPECT_EQ(notice.x, 10000.0f);
            EXPECT_EQ(notice.y, 11000.0f);
            EXPECT_EQ(notice.moveSpeed, 500);
            EXPECT_TRUE(SentTo(41, NM_PLAYER, NM_PLAYER_MOVE).empty()) << "the mover is not told his own move";
        }
        else
        {
            // The refusal hands the client the position the server holds, so that he can be set
            // back to it. It is compared with the player after the frame, because that is where
            // the server has him now.
            EXPECT_EQ(Answers(NM_PLAYER_MOVE_REFUSED), (std::vector<std::pair<float, float>>{{player.GetX(),
                                                                                              player.GetY()}}));
            EXPECT_EQ(ToViewer(NM_PLAYER_MOVE), 0u) << c.name;
        }
        // Back to where the server had him, standing.
        player.Movement().MoveStopAt(player.GetX(), player.GetY(), 0, NM_PLAYER_STOP_REQ);
        player.SetPosition(10000.0f, 10000.0f);
        player.Update(0, now);
    }
}

TEST_F(PlayerMove, PositionsThatAreNotNumbersAreRefused)
{
    Place(10000.0f, 10000.0f);
    // Any comparison with NaN is false, so a check written as "distance greater than the limit"
    // would let a NaN position pass. The three cases put the bad value in the reported x, the
    // destination x and the destination y.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[][4] = {{nan, 10000.0f, 10000.0f, 11000.0f},
                               {10000.0f, 10000.0f, inf, 11000.0f},
                               {10000.0f, 10000.0f, 10000.0f, -inf}};
    for (const auto& v : values)
    {
        sends.sent.clear();
        Move(v[0], v[1], v[2], v[3]);
        player.Update(16, now);
        EXPECT_EQ(Answers(NM_PLAYER_MOVE_REFUSED), (std::vector<std::pair<float, float>>{{10000.0f, 10000.0f}}));
        EXPECT_EQ(ToViewer(NM_PLAYER_MOVE), 0u);
        // A refused destination must not be kept either, since every later step computed from it
        // would be infinite or NaN as well.
        EXPECT_TRUE(std::isfinite(player.Movement().GetDestX()) && std::isfinite(player.Movement().GetDestY()));
    }
    sends.sent.clear();
    // A stop has its own answer, numbered one above the request. It too carries the server's
    // position and none of the client's values.
    player.Movement().MoveStopAt(nan, 10000.0f, 0, NM_PLAYER_STOP_REQ);
    player.Update(16, now);
    EXPECT_EQ(Answers(NM_PLAYER_STOP_REQ + 1), (std::vector<std::pair<float, float>>{{10000.0f, 10000.0f}}));
}

TEST_F(PlayerMove, AMoveThroughAWallFromAClientPositionBeyondItIsRefused)
{
    // The wall's points lie at x = 30,000 (from 29,950 to 30,049); the client claims to stand beyond it.
    Place(29900.0f, 10000.0f);
    // The claimed x of 30,060 is 160 units from the server's 29,900 and so within the tolerance of
    // 300; distance alone would accept it. What refuses the move is the wall between the two
    // positions, although the way from 30,060 on to 30,500 is open.
    Move(30060.0f, 10000.0f, 30500.0f, 10000.0f);
    player.Update(16, now);
    EXPECT_EQ(Answers(NM_PLAYER_MOVE_REFUSED), (std::vector<std::pair<float, float>>{{29900.0f, 10000.0f}}));
    // The refused request must not start a walk toward either point.
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
    EXPECT_EQ(ToViewer(NM_PLAYER_MOVE), 0u);
}

TEST_F(PlayerMove, ABlockedLineWalksByTheClientPositionAndTurnsOnceTheWayOpens)
{
    // Just south of the wall's northern end: the straight line to the destination cuts the wall's end, the client
    // position north of it is in the open.
    Place(29800.0f, 41900.0f);
    // The client reports a point 250 units north of the server's (29800, 41900), within the
    // tolerance and past the wall's end at y = 42,000.
    Move(29800.0f, 42150.0f, 30300.0f, 42150.0f);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_MOVE);
    // The first leg leads to the client's position, so the current destination is y = 42,150,
    // while the requested end at x = 30,300 is held as the waypoint for the second leg.
    EXPECT_EQ(player.Movement().GetDestY(), 42150.0f);
    EXPECT_EQ(player.Movement().GetWaypointX(), 30300.0f);
    // The longest way is 250 units north and 500 east, 750 in all. At 500 units a second that
    // takes 1.5 s, about 94 frames of 16 ms, so 400 is a bound against an endless walk and not the
    // expected count.
    RunFrames(400);
    EXPECT_TRUE(Answers(NM_PLAYER_MOVE_REFUSED).empty());
    const auto notices = SentTo(42, NM_PLAYER, NM_PLAYER_MOVE);
    ASSERT_EQ(notices.size(), 2u) << "the first leg, then the turn";
    // The second notice tells the viewer the final destination; without it his client would let
    // the walker end at the first leg's point.
    EXPECT_EQ(SentRecord<MsgPlayerMove>(notices[1]).x, 30300.0f);
    EXPECT_EQ(SentRecord<MsgPlayerMove>(notices[1]).y, 42150.0f);
    EXPECT_EQ(player.GetX(), 30300.0f);
    EXPECT_EQ(player.GetY(), 42150.0f);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
}

TEST_F(PlayerMove, AStepBeyondTheDestinationEndsOnItInIdle)
{
    Place(10000.0f, 10000.0f);
    Move(10000.0f, 10000.0f, 10060.0f, 10000.0f);
    // 200 ms at 500 units a second: 100 units toward a destination 60 units away.
    now += 200;
    player.Update(200, now);
    // A step that was not cut at the destination would end at x = 10,100.
    EXPECT_EQ(player.GetX(), 10060.0f);
    EXPECT_EQ(player.GetY(), 10000.0f);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
}

TEST_F(PlayerMove, AStunnedWalkerKeepsHisPlaceAndSkipsTheFramesDuties)
{
    Place(10000.0f, 10000.0f);
    Move(10000.0f, 10000.0f, 11000.0f, 10000.0f);
    std::uint32_t conditions[CONDITION_COUNT] = {};
    // Index 3 is the condition these tests use for the stun.
    conditions[3] = 1;
    player.SetConditionState(conditions);
    // The stun sets the destination to the position; put it ahead again as a move answered before it would.
    player.Movement().SetDestination(11000.0f, 10000.0f);
    const std::uint32_t regen = player.Vitals().GetNextRegenTime();
    // One millisecond past the due time, so an ordinary frame would have a regeneration to do and
    // would move the next one on. An unchanged due time therefore shows that the frame left it
    // out.
    now = regen + 1;
    player.Update(16, now);
    EXPECT_EQ(player.GetX(), 10000.0f);
    EXPECT_EQ(player.Vitals().GetNextRegenTime(), regen) << "no regeneration while held";
}

TEST_F(PlayerMove, ARefusedMoveWhileWalkingPutsTheWalkerBackForEveryone)
{
    Place(10000.0f, 10000.0f);
    Move(10000.0f, 10000.0f, 11000.0f, 10000.0f);
    // Ten frames are 160 ms, or 80 units, so the mover is near x = 10,080 and still has most of
    // the 1,000 units ahead of him when the next request comes.
    RunFrames(10);
    sends.sent.clear();
    // The claimed 12,000 is some 1,900 units ahead of the server's position, far beyond the
    // tolerance.
    Move(12000.0f, 10000.0f, 13000.0f, 10000.0f);
    player.Update(16, now);
    ASSERT_EQ(Answers(NM_PLAYER_MOVE_REFUSED).size(), 1u);
    // The viewer was told of the walk earlier and still shows it, so he needs a notice of his own
    // to put the walker back. The mover learns the same from the refusal and gets no second
    // message.
    const auto back = SentTo(42, NM_PLAYER, NM_PLAYER_MOVE_BACK);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(SentRecord<MsgPlayerStand>(back[0]).objectId, 7u);
    EXPECT_TRUE(SentTo(41, NM_PLAYER, NM_PLAYER_MOVE_BACK).empty());
}

TEST_F(PlayerMove, AStopTooFarOffIsAnsweredWithTheServerPositionAndStillTold)
{
    Place(10000.0f, 10000.0f);
    struct Case
    {
        // Offsets of 350 lie beyond the tolerance of 300, those of 10 and 0 within it. `refused`
        // concerns the position alone: the character comes to a halt in all four cases.
        std::uint8_t protocol;
        float offset;
        bool refused;
    } cases[] = {{NM_PLAYER_STOP_REQ, 350.0f, true},
                 {NM_PLAYER_STOP2_REQ, 10.0f, false},
                 {NM_PLAYER_STOP3_REQ, 350.0f, true},
                 {NM_PLAYER_STOP4_REQ, 0.0f, false}};
    for (const Case& c : cases)
    {
        sends.sent.clear();
        Move(10000.0f, 10000.0f, 11000.0f, 10000.0f);
        // A frame of 0 ms lets the walk begin without covering ground, so the server's x is still
        // 10,000 when the stop arrives.
        player.Update(0, now);
        player.Movement().MoveStopAt(10000.0f + c.offset, 10000.0f, 0, c.protocol);
        // The state changes within the stop request itself, before the next frame.
        EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
        player.Update(16, now);
        // For each of these four requests the answer to the mover is the request's number plus 1
        // and the notice to the others its number plus 2.
        const auto answers = Answers(static_cast<std::uint8_t>(c.protocol + 1));
        EXPECT_EQ(answers.size(), c.refused ? 1u : 0u) << int(c.protocol);
        const auto told = SentTo(42, NM_PLAYER, static_cast<std::uint8_t>(c.protocol + 2));
        ASSERT_EQ(told.size(), 1u) << int(c.protocol);
        // The others are given the server's position even when the stop is accepted: with the
        // offset of 10 they are told 10,000 and not the reported 10,010.
        EXPECT_EQ(SentRecord<MsgPlayerStand>(told[0]).x, 10000.0f);
    }
}

TEST_F(PlayerMove, TheClientsStepCountsSaturateTheDifferenceInsteadOfOverflowingIt)
{
    using Limits = std::numeric_limits<std::int32_t>;
    // Stops one after the other against a server count of 0, each adding 0 less the client's count.
    struct Step
    {
        std::uint32_t clientCount;
        std::int32_t difference;
    } steps[] = {{0x80000000u, Limits::min()}, {0x80000000u, Limits::min()}, {0x80000001u, -1},
                 {0x80000001u, Limits::max() - 1}, {0x80000001u, Limits::max()}, {1u, Limits::max() - 1}};
    Place(10000.0f, 10000.0f);
    // Taking the count from 0 wraps in 32 bits and is read as signed: 0x80000000 gives the
    // minimum, 0x80000001 the maximum, 1 gives -1. The sums run 0 + min = min, min + min held at
    // min, min + max = -1, -1 + max = max - 1, then held at max, then max - 1. The order of the
    // steps matters, as each builds on the one before.
    for (const Step& step : steps)
    {
        player.Movement().MoveStopAt(10000.0f, 10000.0f, step.clientCount, NM_PLAYER_STOP_REQ);
        EXPECT_EQ(player.Movement().GetMoveTimeDifference(), step.difference) << step.clientCount;
    }
}

TEST_F(PlayerMove, AHiddenGameMasterMovesUnseen)
{
    Place(10000.0f, 10000.0f);
    // The viewer stands 200 units away and would be told of the move and the stop, so the two zero
    // counts below come from the hiding.
    player.Sight().SetGMHide(true);
    Move(10000.0f, 10000.0f, 11000.0f, 10000.0f);
    player.Update(16, now);
    player.Movement().MoveStopAt(player.GetX(), player.GetY(), 0, NM_PLAYER_STOP_REQ);
    player.Update(16, now);
    EXPECT_EQ(ToViewer(NM_PLAYER_MOVE), 0u);
    EXPECT_EQ(ToViewer(NM_PLAYER_STOP_REQ + 2), 0u);
}

TEST_F(PlayerMove, MovesAreRefusedInStatesThatHoldTheCharacter)
{
    Place(10000.0f, 10000.0f);
    ASSERT_TRUE(player.States().ChangeState(ePLAYER_STATE_RUSH, 0));
    Move(10000.0f, 10000.0f, 11000.0f, 10000.0f);
    player.Update(0, now);
    EXPECT_EQ(Answers(NM_PLAYER_MOVE_REFUSED).size(), 1u);
    // The rush is left through IDLE before the character sits down, so the second half starts from
    // a plain seated state.
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_IDLE, 0));
    ASSERT_TRUE(player.States().ChangeState(ePLAYER_STATE_SITDOWN, 0));
    Move(10000.0f, 10000.0f, 11000.0f, 10000.0f);
    // No frame is run first: the request itself takes the character from sitting to walking.
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_MOVE) << "a seated character stands up to walk";
}

TEST_F(PlayerMove, AMotionWhileWalkingCrawlsThroughBothSlowDownPhases)
{
    Place(10000.0f, 10000.0f);
    Move(10000.0f, 10000.0f, 20000.0f, 10000.0f);
    ASSERT_TRUE(player.States().Motion()); // phase 1 until now + 67 ms (class group 0), busy until now
    EXPECT_EQ(player.Movement().GetCurrentMoveSpeed(now), 10);
    EXPECT_EQ(player.Movement().GetCurrentMoveSpeed(now + 67), 10) << "phase 3 begins: 200 ms more for class group 0";
    // The end is exclusive. 67 ms of the first phase and 200 ms of the second make 267, so 266 is
    // the last millisecond at speed 10 and at 267 the full 500 is back.
    EXPECT_EQ(player.Movement().GetCurrentMoveSpeed(now + 266), 10);
    EXPECT_EQ(player.Movement().GetCurrentMoveSpeed(now + 267), 500);
}

TEST_F(PlayerMove, ATargetRangeBeyondWholeUnitsIsRefused)
{
    struct Case
    {
        // A signed 32-bit integer ends at 2,147,483,647: 1.0e9 fits, while 3.0e9 of either sign
        // does not, and converting a float outside the integer's range is undefined in C++. 5.0e37
        // is still a finite float, so a check for infinity would not catch it.
        float range;
        bool refused;
    } cases[] = {{1.0e9f, false}, {3.0e9f, true}, {-3.0e9f, true}, {5.0e37f, true}};
    Place(10000.0f, 10000.0f);
    for (const Case& c : cases)
    {
        sends.sent.clear();
        // The reported position equals the server's and the way is open, which leaves the range as
        // the deciding value.
        player.Movement().MoveRequest(NM_PLAYER_TARGET_MOVE_REQ, 10000.0f, 10000.0f, 11000.0f, 10000.0f, 0, c.range,
                           ObjectKey{}, 11000.0f, 10000.0f);
        player.Update(0, now);
        EXPECT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_TARGET_MOVE_REFUSED).size(), c.refused ? 1u : 0u) << c.range;
        // An accepted range may have set the mover walking, so he is halted and put back before
        // the next case.
        player.Movement().MoveStopAt(player.GetX(), player.GetY(), 0, NM_PLAYER_STOP_REQ);
        player.SetPosition(10000.0f, 10000.0f);
        player.Update(0, now);
    }
}

TEST_F(PlayerMove, AMoveToATargetStopsWithinItsRange)
{
    Place(10000.0f, 10000.0f);
    player.Movement().MoveRequest(NM_PLAYER_TARGET_MOVE_REQ, 10000.0f, 10000.0f, 11000.0f, 10000.0f, 0, 100.0f,
                                  ObjectKey{}, 11000.0f, 10000.0f);
    player.Update(0, now);
    const auto notices = SentTo(42, NM_PLAYER, NM_PLAYER_TARGET_MOVE);
    ASSERT_EQ(notices.size(), 1u);
    // The full size of the message on the wire is part of the protocol with the client, so a
    // changed record layout shows up here.
    EXPECT_EQ(notices[0].size(), 33u);
    EXPECT_EQ(SentRecord<MsgPlayerTargetMove>(notices[0]).range, 100.0f);
    RunFrames(400);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
    // Contact: the character's radius (20) and the range (100) from the point.
    EXPECT_NEAR(player.GetX(), 11000.0f - 120.0f, 10.0f);
}
