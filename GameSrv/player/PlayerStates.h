#pragma once
// The player's state machine (PlayerStates.cpp): which changes are allowed and what leaving and entering a state
// tidies up, the request-rejection kind and the locked busy state, death's times, the revival a skill left pending,
// the posture requests (PlayerPosture.cpp) and the stop sub-states' frame step (PlayerUpdate.cpp).
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/PlayerProtocol.h"

class cPlayer;

class cPlayerStates
{
public:
    cPlayerStates(cPlayer& player, PlayerExrInfo& exr) : mPlayer(player), mExr(exr) {}

    std::uint8_t GetState() const { return mExr.state; }
    std::uint8_t GetStopState() const { return mExr.stopState; }
    std::uint8_t GetStateStop() const { return mExr.stopState; }
    void SetStopState(std::uint8_t stopState)
    {
        mExr.stopState = stopState;
        mSummoned = eSummonedService::None;
    }
    // A summoning item's service opened: sub-state 17, with the service it summoned.
    void SetSummonedService(eSummonedService service)
    {
        mExr.stopState = eSTOP_SUMMON_PAPER;
        mSummoned = service;
    }
    eSummonedService GetSummonedService() const
    {
        return mExr.stopState == eSTOP_SUMMON_PAPER ? mSummoned : eSummonedService::None;
    }
    // Whether the state may change to `next`; `arg` 1 revives, 2 is the strike at the end of a rush.
    bool IsChangeState(std::uint8_t next, std::uint8_t arg) const;
    // Leaves the current state (tidying up what it held) and enters `next`; false, nothing changed, when refused.
    bool ChangeState(std::uint8_t next, std::uint8_t arg = 0);
    // A request whose database post failed puts back the state it had changed.
    void RestoreState(std::uint8_t state, std::uint8_t stopState)
    {
        NoteLifeChange();
        mExr.state = state;
        mExr.stopState = stopState;
    }
    // The busy-until time of an attack or cast motion.
    void SetBusyUntil(std::uint32_t time) { mBusyUntil = time; }
    std::uint32_t GetBusyUntil() const { return mBusyUntil; }
    // A motion still runs at `now` (the difference is signed so that the clock may wrap).
    bool IsBusy(std::uint32_t now) const { return static_cast<std::int32_t>(mBusyUntil - now) > 0; }
    // The last state change ended a ridden vehicle; a new request forgets it even when it changes no state.
    bool IsVehicleEnded() const { return mVehicleEnded; }
    void ClearVehicleEnded() { mVehicleEnded = false; }
    std::uint32_t GetRequestRejection() const { return mRejection; }
    void StartRequestRejection(std::uint32_t kind);
    bool IsRequestRejection() const { return mRejection != eREJECTION_NONE; }
    void EndRequestRejection(std::uint32_t kind);
    // A withdrawn request ends its rejection without the state change EndRequestRejection makes.
    void ClearRequestRejection() { mRejection = eREJECTION_NONE; }
    // Rejection kind 1, STOP and sub-state 9.
    bool IsLockedState() const;
    bool IsGameFinish() const { return IsLockedState(); }
    // Closes an open stall and leaves a tarot stall, changes to STOP when allowed and takes sub-state 9 in any case.
    void EnterBusyState(bool shutdown = false);
    // Leaves a visited stall first, then the same.
    void LeaveStallAndEnterBusyState();
    // At shutdown: the locked busy state without any check.
    void ShutdownChangeState();
    // The time of death and the end of the death pause.
    std::uint32_t GetDeathTime() const { return mDeathTime; }
    std::uint32_t GetDeathPauseEnd() const { return mDeathPauseEnd; }
    // The revival a skill left pending: set 1 with the HP (value 1) and MP (value 2) it gives.
    void SetResurrectionInfluence(std::uint8_t set, std::uint32_t value);
    void SetResurrectionInfluenceValue(std::uint32_t value);
    std::uint8_t GetResurrectionInfluence() const { return mResurrectionSet; }
    std::uint32_t GetResurrectionInfluenceHP() const { return mResurrectionValue1; }
    std::uint32_t GetResurrectionInfluenceValue() const { return mResurrectionValue2; }
    void ClearResurrectionInfluence();
    void SetAttackTarget(const ObjectKey& key) { mAttackTarget = key; }
    const ObjectKey& GetAttackTarget() const { return mAttackTarget; }
    // A game master's timed stop (sub-state 14) ends at this time.
    void SetGMStopEnd(std::uint32_t end) { mGMStopEnd = end; }
    // A new character: no pending revival and no request rejection.
    void ResetForCharacter();
    // The world entry: no pending revival, motion, death or game master's stop.
    void EnterWorld();
    // The frame update's steps: back to IDLE (a refusal is logged), and the stop sub-states' step.
    void ChangeToIdle();
    void StepStop(std::uint32_t now);

    // ---- Posture requests (PlayerPosture.cpp) ----
    // The stance byte, told to the others in sight.
    void SetStance(std::uint8_t value);
    // Sit (true) or stand: the answer to the character, the notice to the others when done; true when done.
    bool SitOrStand(bool sit);
    // The lock into the busy state: 0 locked, 1 refused (a rejection set, a trial, or not IDLE nor ITEMPICK).
    std::uint32_t LockRequest();
    // A plain motion: the notice to everyone in sight and the busy time, or the refusal to the character.
    bool Motion();
    // The job's motion time from the status table (called when the job is loaded or changes).
    void SetJobStatusBase();

private:
    // A death or revival, or a state put back: what the monsters read of their targets' lives is read again.
    static void NoteLifeChange();
    // Leaving the state in `ChangeState`, then entering `next`.
    void LeaveState(std::uint8_t next);
    void EnterState(std::uint8_t next);
    // Ends a ridden vehicle at a state change, with the log line naming the state.
    void EndVehicle(const char* stateName);

    cPlayer& mPlayer;
    PlayerExrInfo& mExr;
    eSummonedService mSummoned = eSummonedService::None;
    std::uint32_t mBusyUntil = 0;
    std::uint32_t mJobMotionTime = 0;
    std::uint8_t mResurrectionSet = 0;
    std::uint32_t mResurrectionValue1 = 0;
    std::uint32_t mResurrectionValue2 = 0;
    std::uint32_t mRejection = eREJECTION_NONE;
    ObjectKey mAttackTarget{};
    bool mVehicleEnded = false;
    std::uint32_t mDeathTime = 0;
    std::uint32_t mDeathPauseEnd = 0;
    std::uint32_t mGMStopEnd = 0;
};
