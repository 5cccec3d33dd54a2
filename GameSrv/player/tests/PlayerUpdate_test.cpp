// The frame update's duties: the played hour, the periodic save's clock and the ends of timed states.
#include "GameSrv/player/tests/PlayerTestKit.h"

namespace
{
// Runs the player's frame update with chosen elapsed times and checks what it does to counters,
// deadlines and states. The fixture places the player on the grid first, then each test sets up
// one duty and calls Update with the elapsed milliseconds and the current time. Tests of deadlines
// move the shared clock value themselves, so no real time passes.
class PlayerUpdate : public PlayerOnGridTest
{
protected:
    void SetUp() override
    {
        PlayerOnGridTest::SetUp();
        ASSERT_TRUE(grid.AddPlayer(&player));
    }
};
} // namespace

// The hour is taken off only once the counter is above it: 3,599,900 + 100 stays at 3,600,000, and
// the next 100 gives 3,600,100 - 3,600,000 = 100.
TEST_F(PlayerUpdate, ThePlayedHourKeepsWhatItRunsOver)
{
    player.Duties().SetPlayCounters(0, 3'599'900);
    player.Update(100, now);
    EXPECT_EQ(player.Duties().GetPlayedMs(), 3'600'000u) << "not above the hour yet";
    player.Update(100, now);
    EXPECT_EQ(player.Duties().GetPlayedMs(), 100u);
}

TEST_F(PlayerUpdate, ThePeriodicSaveComesDueEvery900Seconds)
{
    const std::uint32_t due = player.Save().GetNextSaveTime();
    EXPECT_EQ(due, now + 900'000);
    // The save is due at the exact millisecond, not one later.
    now = due;
    // Without a game process nothing is posted, but the next save is scheduled all the same.
    player.Update(16, now);
    EXPECT_EQ(player.Save().GetNextSaveTime(), now + 900'000);
}

// State, kind of stop and end time are set separately. The stop holds while the end lies ahead and
// is over when the clock equals it; the kind is cleared together with the state.
TEST_F(PlayerUpdate, AGameMastersTimedStopEndsInIdle)
{
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_STOP, 0));
    player.States().SetStopState(eSTOP_GM_STOP);
    player.States().SetGMStopEnd(now + 1'000);
    player.Update(16, now);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_STOP);
    now += 1'000;
    player.Update(16, now);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
    EXPECT_EQ(player.States().GetStopState(), eSTOP_NONE);
}

TEST_F(PlayerUpdate, AnAttackWithoutARunningSkillReturnsToIdle)
{
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_ATTACK, 0));
    player.Update(16, now);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
}

// 100 ms at 2,000 units a second is a step of 200: from 5000 to 5200. The next step would reach
// 5400, so it is cut at the destination, and arriving ends the state.
TEST_F(PlayerUpdate, APushedCharacterTravels2000UnitsASecondAndStopsOnThePoint)
{
    ASSERT_TRUE(player.States().ChangeState(ePLAYER_STATE_PUSHPULL, 0));
    player.Movement().SetDestination(5300.0f, 5000.0f);
    player.Update(100, now);
    EXPECT_EQ(player.GetX(), 5200.0f);
    EXPECT_EQ(player.States().GetState(), ePLAYER_STATE_PUSHPULL);
    player.Update(100, now);
    EXPECT_EQ(player.GetX(), 5300.0f);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
}

TEST_F(PlayerUpdate, TheCafeKindFollowsTheBillingAndOnlyABilledSessionCountsItsMinutesAndHearsOfTheGift)
{
    cPlayerDuties& duties = player.Duties();
    duties.SetPcItemNotice();
    EXPECT_FALSE(duties.TakePcItemNotice()) << "no billed cafe session";
    duties.StartCafePremium(false);
    EXPECT_EQ(duties.GetCafeKind(), cPlayerDuties::CAFE_PREMIUM);
    player.Update(60'001, now);
    EXPECT_EQ(duties.GetCafeMinutes(), 0u) << "the first list alone counts nothing";

    duties.StartCafePremium(true);
    player.Update(60'001, now);
    // One minute, not two: the 60,001 ms spent before the billed start are not counted afterwards.
    EXPECT_EQ(duties.GetCafeMinutes(), 1u);
    // No second SetPcItemNotice call is needed, although the take before the session was refused.
    EXPECT_TRUE(duties.TakePcItemNotice());
    EXPECT_FALSE(duties.TakePcItemNotice()) << "told once";

    const struct
    {
        std::int32_t result;
        std::uint32_t kind;
    } ends[] = {{0, cPlayerDuties::CAFE_SESSION}, {-2, cPlayerDuties::CAFE_SESSION}, {1, cPlayerDuties::CAFE_PREMIUM},
                {-3, cPlayerDuties::CAFE_PREMIUM}};
    for (const auto& end : ends)
    {
        // Billing is started again for each result, so an earlier end can't decide the kind seen
        // here.
        duties.StartCafePremium(true);
        duties.EndCafePremium(end.result);
        EXPECT_EQ(duties.GetCafeKind(), end.kind) << end.result;
    }
    duties.ClearCafePremium();
    EXPECT_EQ(duties.GetCafeKind(), 0u);
}
