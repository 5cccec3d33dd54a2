#pragma once
// The monster's actions: every monster holds one object of each, and exactly one is current. Each frame the
// current action's Action runs and answers an AI event (AIEvents.h); ActionInit runs when an action becomes
// current. Every due time is on the 64-bit game clock.
#include <cstdint>

#include "GameSrv/world/monster/AIEvents.h"

class cBaseObject;
class cMonster;

// The attack slot of a monster that has chosen none.
inline constexpr std::uint32_t NO_ATTACK = 5;
// A monster's move speeds as it sends them: walking, running.
inline constexpr std::uint8_t MOVE_WALK = 1;
inline constexpr std::uint8_t MOVE_RUN = 2;

class cAction
{
public:
    explicit cAction(std::uint32_t type) : mType(type) {}
    virtual ~cAction() = default;
    cAction(const cAction&) = delete;
    cAction& operator=(const cAction&) = delete;

    std::uint32_t GetType() const { return mType; }
    // When the action becomes current.
    virtual void ActionInit(cMonster*, std::uint64_t /*now*/) {}
    // One frame of the action: the AI event.
    virtual std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) = 0;

private:
    std::uint32_t mType;
};

// Wandering, and the scan for a player to attack.
class cActionMove : public cAction
{
public:
    cActionMove() : cAction(eMONSTER_ACTION_MOVE) {}
    void ActionInit(cMonster* monster, std::uint64_t now) override;
    std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) override;

    // Stand (speed 0), walk (move kind 1) or run (move kind 2), by the record's weights.
    static void ChooseWanderMode(cMonster* monster, std::uint32_t& speed, std::uint8_t& moveKind);
    // The first player of the monster's view it may attack within range of it; null when none.
    static cBaseObject* FindAggroTarget(cMonster* monster, float range);
    std::uint64_t GetAggroHoldOff() const { return mAggroHoldOffTime; }

private:
    std::uint64_t mNextDecisionTime = 0;
    std::uint64_t mNextAggroScanTime = 0;
    std::uint64_t mInitTime = 0;
    std::uint64_t mAggroHoldOffTime = 0;
    std::uint32_t mFailedPaths = 0;
    std::uint8_t mStandNoticePending = 0;
    std::uint64_t mStandNoticeDeadline = 0;
    std::uint8_t mMoved = 0;
};

// The chase of the current target.
class cActionFollow : public cAction
{
public:
    cActionFollow() : cAction(eMONSTER_ACTION_FOLLOW) {}
    void ActionInit(cMonster* monster, std::uint64_t now) override;
    std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) override;

    // As Move's scan, but a hidden player with threat on the monster is found too.
    static cBaseObject* FindAggroTarget(cMonster* monster, float range);

private:
    // Steps 8 and 9 of the chase: new paths toward the chase point as the target moves.
    std::uint32_t Chase(cMonster* monster, std::uint32_t elapsed, std::uint64_t now, float x, float y, float range);
    void RememberTarget(cMonster* monster);

    float mTargetX = 0.0f;
    float mTargetY = 0.0f;
    std::uint8_t mPathPending = 0;
    std::uint64_t mRepathTime = 0;
    std::uint64_t mNextChasePathTime = 0;
    std::uint8_t mStuck = 0;
    std::uint64_t mNextSkillChoiceTime = 0;
    std::uint8_t mChaseSpeechPending = 0;
};

class cActionAttack : public cAction
{
public:
    cActionAttack() : cAction(eMONSTER_ACTION_ATTACK) {}
    void ActionInit(cMonster* monster, std::uint64_t now) override;
    std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) override;
};

class cActionIdle : public cAction
{
public:
    cActionIdle() : cAction(eMONSTER_ACTION_IDLE) {}
    void ActionInit(cMonster* monster, std::uint64_t now) override;
    std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) override;
};

// Flight: at most 10 s, in one or two legs, then back to the chase.
class cActionEscape : public cAction
{
public:
    cActionEscape() : cAction(eMONSTER_ACTION_ESCAPE) {}
    void ActionInit(cMonster* monster, std::uint64_t now) override;
    std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) override;

    // A walkable point between near and far units from (x, y) that a path reaches.
    bool FindEscapePoint(cMonster* monster, std::uint32_t nearDistance, std::uint32_t farDistance, float x, float y);

private:
    std::uint64_t mStartTime = 0;
    std::uint8_t mSecondLegPending = 0;
    std::uint8_t mEscapePathSet = 0;
};

class cActionDie : public cAction
{
public:
    cActionDie() : cAction(eMONSTER_ACTION_DIE) {}
    void ActionInit(cMonster* monster, std::uint64_t now) override;
    std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) override;

private:
    std::uint8_t mFirstStepPending = 0;
    std::uint64_t mEndTime = 0;
};

class cActionPushPull : public cAction
{
public:
    cActionPushPull() : cAction(eMONSTER_ACTION_PUSHPULL) {}
    std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) override;
};
