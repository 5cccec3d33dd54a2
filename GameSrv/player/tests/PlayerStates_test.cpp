// The player's states: which changes each state allows (with and without a running motion), what leaving and
// entering a state tidies up, the request-rejection kinds and the locked busy state, and the condition notices.
#include "GameSrv/player/PlayerWorldPort.h"
#include "GameSrv/player/tests/PlayerTestKit.h"

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/world/GridManager.h"

namespace
{
constexpr std::uint8_t IDLE = eOBJECT_STATE_IDLE, MOVE = eOBJECT_STATE_MOVE, ATTACK = eOBJECT_STATE_ATTACK,
                       DIE = eOBJECT_STATE_DIE, STOP = eOBJECT_STATE_STOP, PUSH = ePLAYER_STATE_PUSHPULL,
                       SIT = ePLAYER_STATE_SITDOWN, PICK = ePLAYER_STATE_ITEMPICK, GATHER = ePLAYER_STATE_GATHERING,
                       RUSH = ePLAYER_STATE_RUSH;

// Fixture with one player, character 7 under key 41, at (5000, 5000) on map 1. He is not in a
// grid; the condition test builds its own.
class PlayerStates : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        player.Init(41, 7, 0, 0, "account");
        player.SetConnectionHandle(41); // the member index: the recorder sees one number for the player
        player.Character().SetLoginPosition(1, 5000.0f, 5000.0f);
    }
    // Puts the player into a state through IDLE, which allows every change.
    void Enter(std::uint8_t state, std::uint8_t stopState = 0)
    {
        // The argument 1 for IDLE counts as a resurrection, so this also works from DIE, where a
        // plain change to IDLE is refused. The sub-state is set after the change, which can clear
        // it.
        ASSERT_TRUE(player.States().ChangeState(state, state == IDLE ? 1 : 0));
        player.States().SetStopState(stopState);
    }

    cPlayer player;
};

// One attempted change. The argument matters in two places: 1 lets a dead player return to IDLE,
// and 2 lets a rush end in an attack.
struct ChangeCase
{
    std::uint8_t from;
    std::uint8_t stopState;
    std::uint8_t next;
    std::uint8_t arg;
    bool busy; // an attack or cast motion runs
    bool allowed;
};

// In the notes below, 5 is PUSH and 9 is RUSH. The rows with a running motion start from IDLE,
// which by itself allows everything, so a refusal there is due to the motion alone.
const ChangeCase CHANGE_CASES[] = {
    // The free states allow everything.
    {IDLE, 0, ATTACK, 0, false, true},
    {MOVE, 0, GATHER, 0, false, true},
    {SIT, 0, STOP, 0, false, true},
    {PICK, 0, RUSH, 0, false, true},
    // ATTACK and STOP: only IDLE, DIE and 5.
    {ATTACK, 0, IDLE, 0, false, true},
    {ATTACK, 0, DIE, 0, false, true},
    {ATTACK, 0, PUSH, 0, false, true},
    {ATTACK, 0, MOVE, 0, false, false},
    {ATTACK, 0, SIT, 0, false, false},
    {STOP, 8, IDLE, 0, false, true},
    {STOP, 8, MOVE, 0, false, false},
    {STOP, 8, ATTACK, 0, false, false},
    // DIE: only a resurrection.
    {DIE, 0, IDLE, 1, false, true},
    {DIE, 0, IDLE, 0, false, false},
    {DIE, 0, MOVE, 0, false, false},
    {DIE, 0, DIE, 0, false, false},
    // Pushed or pulled: IDLE and DIE.
    {PUSH, 0, IDLE, 0, false, true},
    {PUSH, 0, DIE, 0, false, true},
    {PUSH, 0, MOVE, 0, false, false},
    // Gathering: IDLE, DIE, 5 and ITEMPICK.
    {GATHER, 0, PICK, 0, false, true},
    {GATHER, 0, PUSH, 0, false, true},
    {GATHER, 0, MOVE, 0, false, false},
    // Rushing: the strike at its end only with arg 2.
    {RUSH, 0, ATTACK, 2, false, true},
    {RUSH, 0, ATTACK, 0, false, false},
    {RUSH, 0, IDLE, 0, false, true},
    {RUSH, 0, SIT, 0, false, false},
    // While a motion runs: IDLE, MOVE, DIE, 5 and 9 still go, the others wait...
    {IDLE, 0, IDLE, 0, true, true},
    {IDLE, 0, MOVE, 0, true, true},
    {IDLE, 0, DIE, 0, true, true},
    {IDLE, 0, PUSH, 0, true, true},
    {IDLE, 0, RUSH, 0, true, true},
    {IDLE, 0, ATTACK, 0, true, false},
    {IDLE, 0, STOP, 0, true, false},
    {IDLE, 0, SIT, 0, true, false},
    {IDLE, 0, PICK, 0, true, false},
    {IDLE, 0, GATHER, 0, true, false},
    // ... but STOP is allowed when the sub-state already is the busy one.
    {IDLE, eSTOP_BUSY, STOP, 0, true, true},
};
} // namespace

TEST_F(PlayerStates, EachStateAllowsItsChanges)
{
    for (const ChangeCase& c : CHANGE_CASES)
    {
        cPlayer subject;
        subject.Init(41, 7, 0, 0, "account");
        // A fresh Init leaves the player in IDLE, so every starting state can be reached directly
        // with argument 0.
        ASSERT_TRUE(subject.States().ChangeState(c.from, 0));
        subject.States().SetStopState(c.stopState);
        // Set after the starting state is reached, because a running motion would refuse ATTACK or
        // STOP. An end equal to the current time counts as no motion.
        subject.States().SetBusyUntil(c.busy ? now + 500 : now);
        EXPECT_EQ(subject.States().IsChangeState(c.next, c.arg), c.allowed)
            << int(c.from) << "/" << int(c.stopState) << " -> " << int(c.next) << " arg " << int(c.arg) << " busy "
            << c.busy;
        // The query before this must not change anything, and ChangeState must agree with it. On a
        // refusal the old state stays.
        EXPECT_EQ(subject.States().ChangeState(c.next, c.arg), c.allowed);
        EXPECT_EQ(subject.States().GetState(), c.allowed ? c.next : c.from);
    }
}

TEST_F(PlayerStates, RecycledPlayerStartsIdleWithNothingOfThePrevious)
{
    // Dirties state, sub-state, pending request, duel, level and HP, so that a field Init leaves
    // out would show up below.
    Enter(STOP, eSTOP_NPC_TALK);
    player.States().StartRequestRejection(eREJECTION_PARTY);
    player.Attack().SetDuelIdx(3);
    player.Character().SetLevel(40);
    player.Vitals().SetHP(500);
    player.Init(42, 8, 10, 20, "other");
    EXPECT_EQ(player.States().GetState(), IDLE);
    EXPECT_EQ(player.States().GetStopState(), 0);
    EXPECT_FALSE(player.States().IsRequestRejection());
    EXPECT_EQ(player.Attack().GetDuelIdx(), 0u);
    EXPECT_EQ(player.Character().GetExrInfo().inDuel, 0);
    EXPECT_EQ(player.GetLevel(), 0);
    EXPECT_EQ(player.GetHP(), 0u);
    EXPECT_EQ(player.GetCharacterIdx(), 8u);
    EXPECT_EQ(player.GetConnectionKey(), 42u);
    EXPECT_EQ(player.GetKindByte(), 5);
    // The registration's reset value is all ones rather than zero, so clearing the object to zero
    // would not be enough.
    EXPECT_EQ(player.Attack().GetPvPRegistration(), 0xFFFFFFFFu);
}

TEST_F(PlayerStates, EveryChangeButMovementKeepsThePositionAsDestination)
{
    // The destination is far from the position (5000, 5000), which shows whether a change replaced
    // it. MOVE and PUSH leave 9000 in place; IDLE sets it back to where the player stands.
    player.Movement().SetDestination(9000.0f, 9000.0f);
    Enter(MOVE);
    EXPECT_EQ(player.Movement().GetDestX(), 9000.0f);
    ASSERT_TRUE(player.States().ChangeState(PUSH, 0));
    EXPECT_EQ(player.Movement().GetDestX(), 9000.0f);
    ASSERT_TRUE(player.States().ChangeState(IDLE, 0));
    EXPECT_EQ(player.Movement().GetDestX(), 5000.0f);
    EXPECT_EQ(player.Movement().GetDestY(), 5000.0f);
}

TEST_F(PlayerStates, SittingAndStandingMoveTheRegeneration)
{
    Enter(SIT);
    EXPECT_EQ(player.Vitals().GetNextRegenTime(), now + 5'000);
    now += 1'000;
    ASSERT_TRUE(player.States().ChangeState(IDLE, 0));
    // Standing up starts a new wait of 10,000 from that moment; the 4,000 still left from sitting
    // down is dropped.
    EXPECT_EQ(player.Vitals().GetNextRegenTime(), now + 10'000);
}

TEST_F(PlayerStates, DeathFreesTheSurroundAndStartsThePause)
{
    player.SetNpcIdx(5);
    player.Character().SetGatheringIdx(12);
    // The first two requests get places 4 and 0. If death did not free them, the request after it
    // could not get 4 again.
    EXPECT_EQ(player.Vitals().GetSurroundSlot(SURROUND_NONE), 4);
    EXPECT_EQ(player.Vitals().GetSurroundSlot(SURROUND_NONE), 0);
    ASSERT_TRUE(player.States().ChangeState(DIE, 0));
    EXPECT_TRUE(player.GetStateDie());
    EXPECT_EQ(player.States().GetDeathTime(), now);
    // The pause ends 9,700 after the death, measured on the same clock as the death time.
    EXPECT_EQ(player.States().GetDeathPauseEnd(), now + 9'700);
    EXPECT_EQ(player.GetNpcIdx(), 0u);
    EXPECT_EQ(player.Character().GetGatheringIdx(), 0u);
    // All nine places are free again: the next monster takes the front.
    EXPECT_EQ(player.Vitals().GetSurroundSlot(SURROUND_NONE), 4);
    // A revival clears the resurrection record and re-arms the regeneration.
    player.States().SetResurrectionInfluence(1, 30);
    player.States().SetResurrectionInfluenceValue(70);
    EXPECT_EQ(player.States().GetResurrectionInfluenceValue(), 70u);
    // The clock moves on so that the regeneration time can be seen to count from the revival and
    // not from the death.
    now += 100;
    ASSERT_TRUE(player.States().ChangeState(IDLE, 1));
    EXPECT_EQ(player.States().GetResurrectionInfluenceValue(), 0u);
    EXPECT_EQ(player.Vitals().GetNextRegenTime(), now + 10'000);
}

TEST_F(PlayerStates, AMotionKeepsThePlayerBusyUntilItsEndAcrossTheClockWrap)
{
    player.States().SetBusyUntil(now + 500);
    EXPECT_TRUE(player.States().IsBusy(now));
    // The end itself is no longer busy: with an end at now + 500, the last busy moment is now +
    // 499.
    EXPECT_FALSE(player.States().IsBusy(now + 500));
    // The end lies past the wrap. From 0xFFFFFFF0 it is 21 steps to 5, so the motion still runs,
    // although a plain comparison would find the time larger than the end and call it over.
    player.States().SetBusyUntil(5);
    EXPECT_TRUE(player.States().IsBusy(0xFFFFFFF0u));
    EXPECT_FALSE(player.States().IsBusy(5));
}

TEST_F(PlayerStates, EnteringTheWorldForgetsTheMotionTheDeathAndThePendingRevival)
{
    ASSERT_TRUE(player.States().ChangeState(DIE, 0));
    player.States().SetResurrectionInfluence(1, 30);
    player.States().SetBusyUntil(now + 500);
    // InitGameIn clears these times itself, without a revival through ChangeState, and starts a
    // full regeneration wait of 10,000.
    player.InitGameIn();
    EXPECT_FALSE(player.States().IsBusy(now));
    EXPECT_EQ(player.States().GetDeathTime(), 0u);
    EXPECT_EQ(player.States().GetDeathPauseEnd(), 0u);
    EXPECT_EQ(player.States().GetResurrectionInfluence(), 0);
    EXPECT_EQ(player.Vitals().GetNextRegenTime(), now + 10'000);
}

TEST_F(PlayerStates, ResurrectionValueIsStoredOnlyWhileTheRecordIsSet)
{
    // No influence has been recorded for this player, so the 70 is dropped and the value reads 0.
    player.States().SetResurrectionInfluenceValue(70);
    EXPECT_EQ(player.States().GetResurrectionInfluenceValue(), 0u);
}

TEST_F(PlayerStates, AttackingOrSittingOnAVehicleEndsTheRide)
{
    player.Character().SetVehicleIdx(900);
    ASSERT_TRUE(player.States().ChangeState(ATTACK, 0));
    // The flag belongs to the last change: the attack raises it and the next change to IDLE takes
    // it down again.
    EXPECT_TRUE(player.States().IsVehicleEnded());
    EXPECT_TRUE(Logged("cPlayer::ChangeState eOBJECT_STATE_ATTACK mPlayerExrInfo.mVehicleIdx[7,0][900] != 0"));
    ASSERT_TRUE(player.States().ChangeState(IDLE, 0));
    EXPECT_FALSE(player.States().IsVehicleEnded());
    ASSERT_TRUE(player.States().ChangeState(SIT, 0));
    // Sitting down logs the vehicle as the attack does but does not raise the flag. The log still
    // shows 900, so the earlier attack did not clear the vehicle number.
    EXPECT_FALSE(player.States().IsVehicleEnded());
    EXPECT_TRUE(Logged("cPlayer::ChangeState ePLAYER_STATE_SITDOWN mPlayerExrInfo.mVehicleIdx[7,0][900] != 0"));
}

TEST_F(PlayerStates, LeavingStopClearsTheSubState)
{
    // If the sub-state survived the change, a leftover value could affect later checks, as a
    // leftover busy one does by letting STOP through during a motion.
    Enter(STOP, eSTOP_ENCHANT);
    ASSERT_TRUE(player.States().ChangeState(IDLE, 0));
    EXPECT_EQ(player.States().GetStopState(), 0);
}

struct RejectionCase
{
    std::uint32_t before; // kind already set
    std::uint32_t start;
    bool startLogged;
    std::uint32_t end;
    bool endLogged;
};

// Starting a kind logs when one is already set, even the same one, and still overwrites it. Ending
// logs when the given kind differs from the one set, and still clears it.
TEST_F(PlayerStates, RejectionKindsAreKeptAndOverwritesLogged)
{
    const RejectionCase cases[] = {
        {eREJECTION_NONE, eREJECTION_LOCK, false, eREJECTION_LOCK, false},
        {eREJECTION_NONE, eREJECTION_DUEL, false, eREJECTION_DUEL, false},
        {eREJECTION_NONE, eREJECTION_PARTY, false, eREJECTION_GUILD, true},
        {eREJECTION_DUEL, eREJECTION_GUILD, true, eREJECTION_GUILD, false},
        {eREJECTION_THEME, eREJECTION_THEME, true, eREJECTION_LOCK, true},
    };
    for (const RejectionCase& c : cases)
    {
        cPlayer subject;
        subject.Init(41, 7, 0, 0, "account");
        if (c.before != eREJECTION_NONE)
            subject.States().StartRequestRejection(c.before);
        // Cleared after the earlier kind is set, so the lookup below can find only what the second
        // start wrote.
        log.clear();
        subject.States().StartRequestRejection(c.start);
        EXPECT_TRUE(subject.States().IsRequestRejection());
        EXPECT_EQ(subject.States().GetRequestRejection(), c.start);
        EXPECT_EQ(Logged("cPlayer::StartRequestRejection[0,0,7] member[" + std::to_string(c.before) + "] input[" +
                         std::to_string(c.start) + "]"),
                  c.startLogged)
            << c.before << " " << c.start;
        log.clear();
        subject.States().EndRequestRejection(c.end);
        EXPECT_FALSE(subject.States().IsRequestRejection());
        EXPECT_EQ(Logged("cPlayer::EndRequestRejection[0,0,7] member[" + std::to_string(c.start) + "] input[" +
                         std::to_string(c.end) + "]"),
                  c.endLogged);
    }
}

// Kind 8 must survive a cancel, which marks the upper end of the range that CancelRequest clears.
TEST_F(PlayerStates, CancellingAPendingRequestClearsKindsOneToSevenOnly)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {eREJECTION_LOCK, eREJECTION_NONE},      {eREJECTION_DUEL, eREJECTION_NONE},
        {eREJECTION_IN_DUEL, eREJECTION_NONE}, {eREJECTION_EXCHANGE, eREJECTION_NONE},
        {eREJECTION_PARTY, eREJECTION_NONE},     {eREJECTION_GUILD, eREJECTION_NONE},
        {eREJECTION_THEME, eREJECTION_NONE},     {8, 8},
    };
    for (const auto& [kind, after] : cases)
    {
        cPlayer subject;
        subject.Init(41, 7, 0, 0, "account");
        subject.States().StartRequestRejection(kind);
        subject.CancelRequest();
        EXPECT_EQ(subject.States().GetRequestRejection(), after) << kind;
    }
}

TEST_F(PlayerStates, LockedBusyStateComesAndGoesWithKindOne)
{
    // The locked state needs both parts: the LOCK kind and the busy stop. The kind is set first,
    // and EnterBusyState adds the stop and its sub-state.
    player.States().StartRequestRejection(eREJECTION_LOCK);
    player.States().EnterBusyState();
    EXPECT_EQ(player.States().GetState(), STOP);
    EXPECT_EQ(player.States().GetStopState(), eSTOP_BUSY);
    EXPECT_TRUE(player.States().IsLockedState());
    EXPECT_TRUE(player.States().IsGameFinish());
    // Another kind leaves the character held.
    player.States().EndRequestRejection(eREJECTION_DUEL);
    EXPECT_EQ(player.States().GetState(), STOP);
    EXPECT_FALSE(player.States().IsLockedState());

    player.States().StartRequestRejection(eREJECTION_LOCK);
    player.States().SetStopState(eSTOP_BUSY);
    player.States().EndRequestRejection(eREJECTION_LOCK);
    EXPECT_EQ(player.States().GetState(), IDLE);
    EXPECT_EQ(player.States().GetStopState(), 0);
    EXPECT_FALSE(player.States().IsRequestRejection());
}

TEST_F(PlayerStates, BusyStateIsTakenEvenWhenTheStopIsRefused)
{
    // The motion makes IDLE refuse STOP, yet EnterBusyState still sets the busy sub-state. That
    // sub-state is the exception that lets the next attempt through while the motion runs.
    player.States().SetBusyUntil(now + 800);
    player.States().EnterBusyState();
    EXPECT_EQ(player.States().GetState(), IDLE);
    EXPECT_EQ(player.States().GetStopState(), eSTOP_BUSY);
    // With the busy sub-state in place the stop is allowed despite the motion.
    player.States().LeaveStallAndEnterBusyState();
    EXPECT_EQ(player.States().GetState(), STOP);
}

TEST_F(PlayerStates, ShutdownForcesTheLockedStateAndLogsOnlyAChange)
{
    // ATTACK does not allow a change to STOP, so the shutdown has to set the state by force
    // instead of asking.
    Enter(ATTACK);
    player.States().ShutdownChangeState();
    EXPECT_TRUE(Logged("cPlayer::ShutdownChangeState( 7[2,0,0] )"));
    EXPECT_TRUE(player.States().IsLockedState());
    log.clear();
    // The player is already locked, so the second call has nothing to change and must stay silent;
    // repeated calls do not fill the log.
    player.States().ShutdownChangeState();
    EXPECT_TRUE(log.empty());
}

TEST_F(PlayerStates, ConditionsAreToldAndBlockAsTheirIndexSays)
{
    cPlayerWorldPort playerPort;
    cGridManager grid;
    ASSERT_TRUE(grid.Init(2, 0));
    cPlayer viewer;
    viewer.Init(42, 8, 0, 0, "viewer");
    viewer.SetConnectionHandle(42);
    // The viewer stands 100 units away, near enough to receive what is told to those in sight.
    viewer.Character().SetLoginPosition(1, 5100.0f, 5000.0f);
    ASSERT_TRUE(grid.AddPlayer(&player));
    ASSERT_TRUE(grid.AddPlayer(&viewer));
    sends.sent.clear();
    // A destination away from the position makes it visible that the conditions stop the walk:
    // afterwards it is 5000 again.
    player.Movement().SetDestination(7000.0f, 7000.0f);

    std::uint32_t conditions[CONDITION_COUNT] = {};
    conditions[0] = 1;
    conditions[2] = 1;
    conditions[3] = 1;
    conditions[18] = 5;
    // The whole array is handed over and compared with the stored values, so entries that stay 0
    // produce no notice.
    player.SetConditionState(conditions);
    EXPECT_EQ(player.Movement().GetDestX(), 5000.0f);
    for (std::uint32_t key : {41u, 42u})
    {
        ASSERT_EQ(SentTo(key, NM_PLAYER, NM_PLAYER_CONDITION_HOLD).size(), 1u) << key;
        // Category and protocol, character number 7 in four bytes, then x and y as floats, and the
        // flag. 0, 0x40, 0x9C, 0x45 is 5000.0 with the low byte first, so the notice gives the
        // place where the player stopped.
        EXPECT_EQ(SentTo(key, NM_PLAYER, NM_PLAYER_CONDITION_HOLD)[0],
                  (std::vector<std::uint8_t>{NM_PLAYER, 84, 7, 0, 0, 0, 0, 0x40, 0x9C, 0x45, 0, 0x40, 0x9C, 0x45, 1}));
        EXPECT_EQ(SentTo(key, NM_PLAYER, NM_PLAYER_CONDITION_STUN).size(), 1u);
    }
    // The casting condition and condition 18 go to the character alone.
    EXPECT_EQ(SentTo(41, NM_PLAYER, NM_PLAYER_CONDITION_CAST), (std::vector<std::vector<std::uint8_t>>{{NM_PLAYER, 85, 2, 1}}));
    EXPECT_TRUE(SentTo(42, NM_PLAYER, NM_PLAYER_CONDITION_CAST).empty());
    // The notice ends in 1 although the condition was set to 5: it says on or off, while
    // GetConditionState below still returns the 5.
    EXPECT_EQ(SentTo(41, NM_PLAYEREXT, NM_PLAYEREXT_CONDITION18),
              (std::vector<std::vector<std::uint8_t>>{{NM_PLAYEREXT, 15, 0, 0, 0, 0, 1}}));
    EXPECT_TRUE(player.IsStopped());
    EXPECT_TRUE(player.IsConditionBlocked(1));
    EXPECT_TRUE(player.IsConditionBlocked(0));
    EXPECT_EQ(player.GetConditionState(18), 5u);
    EXPECT_EQ(player.GetConditionState(20), 0u);

    // An unchanged value says nothing; clearing says so.
    sends.sent.clear();
    // Conditions 2 and 18 keep their values. Because 2 stays set, no casting notice is sent and
    // IsConditionBlocked(1) remains true after the stop has ended.
    conditions[3] = 0;
    conditions[0] = 0;
    player.SetConditionState(conditions);
    EXPECT_EQ(SentTo(42, NM_PLAYER, NM_PLAYER_CONDITION_STUN)[0].back(), 0);
    EXPECT_EQ(SentTo(42, NM_PLAYER, NM_PLAYER_CONDITION_HOLD).size(), 1u);
    EXPECT_TRUE(SentTo(41, NM_PLAYER, NM_PLAYER_CONDITION_CAST).empty());
    EXPECT_FALSE(player.IsStopped());
    // Only the casting condition of the other kind is left.
    EXPECT_TRUE(player.IsConditionBlocked(1));
    EXPECT_FALSE(player.IsConditionBlocked(0));
    // The grid is local but the player belongs to the fixture and outlives it, so both leave
    // before the grid is destroyed.
    grid.RemovePlayer(&viewer);
    grid.RemovePlayer(&player);
}
