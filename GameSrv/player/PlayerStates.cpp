// The player's state machine: which changes are allowed, what leaving and entering a state tidies up, the
// request-rejection kind and the locked busy state, and the twenty condition states with their reactions.

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerRules.h"
#include "GameSrv/player/Tarot.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/PlayerPort.h"
#include "GameSrv/world/SkillUsePort.h"

namespace
{
// Added to the time of death: dying at 100,000 gives a pause that ends at 109,700.
constexpr std::uint32_t DEATH_PAUSE_MS = 9'700;

// A state whose change is allowed even while an attack or cast motion runs.
bool IgnoresBusy(std::uint8_t next)
{
    return next == eOBJECT_STATE_IDLE || next == eOBJECT_STATE_MOVE || next == eOBJECT_STATE_DIE ||
           next == ePLAYER_STATE_PUSHPULL || next == ePLAYER_STATE_RUSH;
}

// The casting condition kind a cancelled cast carries, by condition index.
void CancelCast(cPlayer& player, std::uint8_t kind)
{
    // Only the attack state has a cast to break off; without a skill port the cancel is skipped.
    if (player.States().GetState() == eOBJECT_STATE_ATTACK)
        if (cSkillUsePort* skills = SKILLUSEPORT)
            skills->CastSkillCancel(player.GetObjectKey(), 0, kind);
}
} // namespace

// Two gates: the busy check by target state, then the table by current state. `arg` opens changes
// that are otherwise closed: 1 lets the dead go to IDLE, 2 lets a rush turn into an attack.
// Nothing is modified, so it can be asked ahead, as StallVisit does.
bool cPlayerStates::IsChangeState(std::uint8_t next, std::uint8_t arg) const
{
    const bool busyExempt = IgnoresBusy(next) || (next == eOBJECT_STATE_STOP && mExr.stopState == eSTOP_BUSY);
    if (!busyExempt && IsBusy(PlayerNow()))
        return false;
    switch (mExr.state)
    {
    // From these four any target passes once the busy check is over, even the current state again.
    case eOBJECT_STATE_IDLE:
    case eOBJECT_STATE_MOVE:
    case ePLAYER_STATE_SITDOWN:
    case ePLAYER_STATE_ITEMPICK: return true;
    // Other activities are reached only by way of IDLE: a change from STOP straight to MOVE is
    // refused.
    case eOBJECT_STATE_ATTACK:
    case eOBJECT_STATE_STOP:
        return next == eOBJECT_STATE_IDLE || next == eOBJECT_STATE_DIE || next == ePLAYER_STATE_PUSHPULL;
    // A second death while dead is refused too, so the steps of dying run once per death.
    case eOBJECT_STATE_DIE: return next == eOBJECT_STATE_IDLE && arg == 1;
    case ePLAYER_STATE_PUSHPULL: return next == eOBJECT_STATE_IDLE || next == eOBJECT_STATE_DIE;
    case ePLAYER_STATE_GATHERING:
        return next == eOBJECT_STATE_IDLE || next == eOBJECT_STATE_DIE || next == ePLAYER_STATE_PUSHPULL ||
               next == ePLAYER_STATE_ITEMPICK;
    case ePLAYER_STATE_RUSH:
        return next == eOBJECT_STATE_IDLE || next == eOBJECT_STATE_DIE || next == ePLAYER_STATE_PUSHPULL ||
               (next == eOBJECT_STATE_ATTACK && arg == 2);
    default: return false;
    }
}

void cPlayerStates::NoteLifeChange()
{
    if (cPlayerPort* players = PLAYERPORT)
        players->NoteLifeChange();
}

// The leaving steps run first, then the entering steps, and the new state is stored last. Code
// called from either, such as the log line in EndVehicle, therefore still reads the old state.
// Storing it earlier would make LeaveState tidy up the wrong one.
bool cPlayerStates::ChangeState(std::uint8_t next, std::uint8_t arg)
{
    // The flag speaks of the latest attempt only, so it is cleared even when the change is then
    // refused.
    mVehicleEnded = false;
    if (!IsChangeState(next, arg))
        return false;
    LeaveState(next);
    if (next != eOBJECT_STATE_MOVE && next != ePLAYER_STATE_PUSHPULL && next != ePLAYER_STATE_RUSH)
        mPlayer.mMovement.SaveLastPosition();
    EnterState(next);
    // True for a change into or out of death, but not between two living states.
    if ((mExr.state == eOBJECT_STATE_DIE) != (next == eOBJECT_STATE_DIE))
        NoteLifeChange();
    mExr.state = next;
    return true;
}

// `next` matters only on leaving STOP. Death or a push ends a stall, a visit or a tarot place
// here, while a return to IDLE leaves that to the request behind it, such as StallClose or
// StallLeave.
void cPlayerStates::LeaveState(std::uint8_t next)
{
    switch (mExr.state)
    {
    case eOBJECT_STATE_MOVE:
        mPlayer.mMovement.ClearSlowDown();
        break;
    case eOBJECT_STATE_ATTACK: mAttackTarget = ObjectKey{}; break;
    case eOBJECT_STATE_DIE:
        ClearResurrectionInfluence();
        mAttackTarget = ObjectKey{};
        // Regeneration is due one standing interval from now, so the time spent dead does not
        // count towards it.
        mPlayer.Vitals().SetNextRegenTime(PlayerNow() + REGEN_STANDING_MS);
        break;
    case eOBJECT_STATE_STOP:
        // A crafting still running is broken off (its own ends have cleared it first).
        if (mExr.stopState == eSTOP_MIX)
            mPlayer.Crafting().Interrupted();
        if (next == eOBJECT_STATE_DIE || next == ePLAYER_STATE_PUSHPULL)
        {
            switch (mExr.stopState)
            {
            case eSTOP_TAROT_READER:
            case eSTOP_TAROT_OPEN:
            case eSTOP_TAROT_WAIT:
            case eSTOP_TAROT_READ: cTarot(mPlayer).LeaveStall(); break;
            case eSTOP_STALL_OPEN: mPlayer.Trade().CloseStall(); break;
            case eSTOP_STALL_VISIT: mPlayer.Trade().LeaveStall(); break;
            default: break;
            }
        }
        // Cleared last, because the steps above choose by it.
        mExr.stopState = eSTOP_NONE;
        break;
    case ePLAYER_STATE_SITDOWN: mPlayer.Vitals().SetNextRegenTime(PlayerNow() + REGEN_STANDING_MS); break;
    default: break;
    }
}

void cPlayerStates::EnterState(std::uint8_t next)
{
    switch (next)
    {
    case eOBJECT_STATE_ATTACK:
    case ePLAYER_STATE_RUSH:
        mExr.stance = 0;
        if (mExr.vehicleIdx != 0)
        {
            EndVehicle("eOBJECT_STATE_ATTACK");
            // Raised for attack and rush only; sitting down, picking up and gathering end the ride
            // without it.
            mVehicleEnded = true;
        }
        break;
    case eOBJECT_STATE_DIE:
        mPlayer.CloseNpcWindow();
        // The clock is read once and the end of the pause derived from it, so the pause is exactly
        // DEATH_PAUSE_MS long.
        mDeathTime = PlayerNow();
        mDeathPauseEnd = mDeathTime + DEATH_PAUSE_MS;
        mPlayer.Vitals().ReleaseSurroundSlots();
        mPlayer.Influences().ReleaseDieInfluence();
        mPlayer.Threats().ForgetEngagedMonsters();
        mPlayer.Character().SetGatheringIdx(0);
        mPlayer.Trade().CancelItemExchange(0);
        mPlayer.CancelRequest(); // a duel, exchange, invitation or room entry asked of or by the dead
        break;
    case eOBJECT_STATE_STOP: mPlayer.Trade().CancelItemExchange(1); break;
    case ePLAYER_STATE_PUSHPULL:
        mPlayer.mNpcIdx = 0;
        mPlayer.Character().SetGatheringIdx(0);
        mPlayer.Trade().CancelItemExchange(0);
        break;
    case ePLAYER_STATE_SITDOWN:
        // The seated interval replaces the due time set before; LeaveState sets the standing one
        // again on getting up.
        mPlayer.Vitals().SetNextRegenTime(PlayerNow() + REGEN_SEATED_MS);
        if (mExr.vehicleIdx != 0)
            EndVehicle("ePLAYER_STATE_SITDOWN");
        break;
    case ePLAYER_STATE_ITEMPICK:
        if (mExr.vehicleIdx != 0)
            EndVehicle("ePLAYER_STATE_ITEMPICK");
        break;
    case ePLAYER_STATE_GATHERING:
        if (mExr.vehicleIdx != 0)
            EndVehicle("ePLAYER_STATE_GATHERING");
        break;
    default: break;
    }
}

// The log line comes before VehicleOff so that it still shows the vehicle being ended.
void cPlayerStates::EndVehicle(const char* stateName)
{
    cServerLog::WriteLog("cPlayer::ChangeState %s mPlayerExrInfo.mVehicleIdx[%d,%d][%d] != 0", stateName,
                           mPlayer.GetObjectId(), mExr.state, mExr.vehicleIdx);
    mPlayer.mLooks.VehicleOff();
}

void cPlayer::CloseNpcWindow()
{
    SetNpcIdx(0);
}

// There is one rejection at a time, without nesting. Starting a second is logged, and its kind
// replaces the first.
void cPlayerStates::StartRequestRejection(std::uint32_t kind)
{
    if (mRejection != eREJECTION_NONE)
        cServerLog::WriteLog("cPlayer::StartRequestRejection[%d,%d,%d] member[%d] input[%d]", mExr.state,
                               mExr.stopState, mPlayer.GetObjectId(), mRejection, kind);
    mRejection = kind;
}

// A kind other than the one held is logged but ends the rejection all the same. Ending the lock in
// the busy stop also returns the character to IDLE, if that change is allowed.
void cPlayerStates::EndRequestRejection(std::uint32_t kind)
{
    if (mRejection != kind)
        cServerLog::WriteLog("cPlayer::EndRequestRejection[%d,%d,%d] member[%d] input[%d]", mExr.state,
                               mExr.stopState, mPlayer.GetObjectId(), mRejection, kind);
    if (mExr.state == eOBJECT_STATE_STOP && mExr.stopState == eSTOP_BUSY && kind == eREJECTION_LOCK)
    {
        // Reset by hand as ChangeState would do, because this path does not go through it.
        mVehicleEnded = false;
        if (IsChangeState(eOBJECT_STATE_IDLE, 0))
        {
            // Leaving the busy stop: nothing of another activity is running, so only the sub-state goes.
            mExr.state = eOBJECT_STATE_IDLE;
            mPlayer.mMovement.SaveLastPosition();
        }
    }
    mExr.stopState = eSTOP_NONE;
    mRejection = eREJECTION_NONE;
}

// The three must hold together: a busy stop without the lock, or the lock in another sub-state,
// does not count.
bool cPlayerStates::IsLockedState() const
{
    return mRejection == eREJECTION_LOCK && mExr.state == eOBJECT_STATE_STOP && mExr.stopState == eSTOP_BUSY;
}

// A character already in STOP does not pass through LeaveState here, so his stall and tarot place
// are ended by hand before the sub-state that names them is overwritten. The unnamed parameter has
// no effect.
void cPlayerStates::EnterBusyState(bool)
{
    if (mExr.state == eOBJECT_STATE_STOP && mExr.stopState == eSTOP_STALL_OPEN)
        mPlayer.Trade().CloseStall();
    cTarot(mPlayer).LeaveStall();
    // The same steps in the same order as ChangeState, but mVehicleEnded is left alone. If STOP is
    // refused, the main state stays and only the sub-state becomes busy.
    if (mExr.state != eOBJECT_STATE_STOP && IsChangeState(eOBJECT_STATE_STOP, 0))
    {
        LeaveState(eOBJECT_STATE_STOP);
        mPlayer.mMovement.SaveLastPosition();
        EnterState(eOBJECT_STATE_STOP);
        mExr.state = eOBJECT_STATE_STOP;
    }
    mExr.stopState = eSTOP_BUSY;
}

// EnterBusyState closes the character's own stall but does not end a visit. The visitor must be
// taken off the owner's list first, while the sub-state still says he is visiting.
void cPlayerStates::LeaveStallAndEnterBusyState()
{
    if (mExr.state == eOBJECT_STATE_STOP && mExr.stopState == eSTOP_STALL_VISIT)
        mPlayer.Trade().LeaveStall();
    EnterBusyState();
}

// Forces the locked state without asking IsChangeState and without the leaving and entering steps,
// so it takes hold from any state, death included. A second call finds the lock in place and
// returns without logging.
void cPlayerStates::ShutdownChangeState()
{
    if (IsLockedState())
        return;
    cServerLog::WriteLog("cPlayer::ShutdownChangeState( %d[%d,%d,%d] )", mPlayer.GetObjectId(), mExr.state,
                           mExr.stopState, mRejection);
    mExr.state = eOBJECT_STATE_STOP;
    mExr.stopState = eSTOP_BUSY;
    mRejection = eREJECTION_LOCK;
}

// A set of 0 means no influence and clears the second value too; any other set leaves the second
// value as it was.
void cPlayerStates::SetResurrectionInfluence(std::uint8_t set, std::uint32_t value)
{
    mResurrectionSet = set;
    mResurrectionValue1 = value;
    if (set == 0)
        mResurrectionValue2 = 0;
}

// Ignored while no set is in place, so it has to follow SetResurrectionInfluence.
void cPlayerStates::SetResurrectionInfluenceValue(std::uint32_t value)
{
    if (mResurrectionSet != 0)
        mResurrectionValue2 = value;
}

void cPlayerStates::ClearResurrectionInfluence()
{
    mResurrectionSet = 0;
    mResurrectionValue1 = mResurrectionValue2 = 0;
}

void cPlayerStates::ResetForCharacter()
{
    ClearResurrectionInfluence();
    mRejection = eREJECTION_NONE;
}

// Clears the time marks left from before. Unlike ResetForCharacter, it leaves a request rejection
// in force.
void cPlayerStates::EnterWorld()
{
    ClearResurrectionInfluence();
    mBusyUntil = 0;
    mDeathTime = mDeathPauseEnd = 0;
    mGMStopEnd = 0;
}

// Takes the whole table but reacts only to entries that differ, so the same table twice does
// nothing the second time. Values are compared, not just on and off: going from 5 to 7 repeats the
// reaction with `set` 1.
void cPlayer::SetConditionState(const std::uint32_t (&conditions)[CONDITION_COUNT])
{
    for (std::uint32_t index = 0; index < CONDITION_COUNT; ++index)
    {
        if (conditions[index] == mConditions[index])
            continue;
        // Stored before the reaction, so code called from it already sees this condition, while
        // later entries still hold their old values.
        mConditions[index] = conditions[index];
        const std::uint8_t set = conditions[index] != 0 ? 1 : 0;
        switch (index)
        {
        case 0: {
            // The position is saved only when the hold begins, but those around are told of its
            // start and its end.
            if (set)
                mMovement.SaveLastPosition();
            const MsgPlayerCondition message{{NM_PLAYER, NM_PLAYER_CONDITION_HOLD}, GetObjectId(), GetX(), GetY(),
                                             set};
            SendAround(&message, sizeof(message));
            break;
        }
        // These two bar casting, as IsConditionBlocked reads them. Only the player himself is
        // told, and the index doubles as the kind of the cancelled cast.
        case 1:
        case 2: {
            const MsgPlayerCastCondition message{{NM_PLAYER, NM_PLAYER_CONDITION_CAST},
                                                 static_cast<std::uint8_t>(index), set};
            SendSelf(&message, sizeof(message));
            if (set)
                CancelCast(*this, static_cast<std::uint8_t>(index));
            break;
        }
        // Both halt the character by making his present place the destination. Enhancing, crafting
        // and a cast are broken off only when the condition begins; its end just sends the
        // message.
        case 3:
        case 4: {
            if (set)
                mMovement.SetDestination(GetX(), GetY());
            const std::uint8_t protocol = index == 3 ? NM_PLAYER_CONDITION_STUN : NM_PLAYER_CONDITION_SLEEP;
            const MsgPlayerCondition message{{NM_PLAYER, protocol}, GetObjectId(), GetX(), GetY(), set};
            SendAround(&message, sizeof(message));
            if (!set)
                break;
            if (mExr.state == eOBJECT_STATE_STOP && mExr.stopState == eSTOP_ENCHANT)
                mEnhance.Stop();
            if (mExr.state == eOBJECT_STATE_STOP && mExr.stopState == eSTOP_MIX)
                mCrafting.Stop();
            CancelCast(*this, 0);
            break;
        }
        case 18: {
            const MsgCondition18 message{{NM_PLAYEREXT, NM_PLAYEREXT_CONDITION18}, {}, set};
            SendSelf(&message, sizeof(message));
            break;
        }
        // The other conditions are stored without a reaction and can be read through
        // GetConditionState.
        default: break;
        }
    }
}

// An index past the table reads as 0, the same as a condition that is not set.
std::uint32_t cPlayer::GetConditionState(std::uint32_t index)
{
    return index < CONDITION_COUNT ? mConditions[index] : 0;
}

// The numbers cross: kind 1 is barred by condition 2, any other kind by condition 1. Conditions 3
// and 4 bar both.
bool cPlayer::IsConditionBlocked(std::uint32_t kind)
{
    const std::uint32_t cast = kind == 1 ? mConditions[2] : mConditions[1];
    return cast != 0 || mConditions[3] != 0 || mConditions[4] != 0;
}

// Conditions 1 and 2 are left out, since they bar casting without stopping the character.
bool cPlayer::IsStopped()
{
    return mConditions[0] != 0 || mConditions[3] != 0 || mConditions[4] != 0;
}
