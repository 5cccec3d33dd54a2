#pragma once
// The seven actions of a monster's behaviour. Every monster embeds one object of each; exactly one is current.
// `Action` runs each frame and answers the AI event that the object manager feeds into the transition table.
#include <cstdint>

class cMonster;

// Action types; a monster's current action is always one of these.
enum eMonsterAction : std::uint32_t
{
    eMONSTER_ACTION_MOVE = 3,
    eMONSTER_ACTION_FOLLOW = 4,
    eMONSTER_ACTION_ATTACK = 5,
    eMONSTER_ACTION_IDLE = 6,
    eMONSTER_ACTION_ESCAPE = 7,
    eMONSTER_ACTION_DIE = 8,
    eMONSTER_ACTION_PUSHPULL = 9,
};

// AI events.
inline constexpr std::uint32_t AI_EVENT_STAY = 1;
inline constexpr std::uint32_t AI_EVENT_NO_MONSTER = 10;

class cAction
{
public:
    explicit cAction(std::uint32_t type) : mType(type) {}
    virtual ~cAction() = default;
    cAction(const cAction&) = delete;
    cAction& operator=(const cAction&) = delete;

    std::uint32_t GetType() const { return mType; }
    // When the action becomes current; `now` is the 64-bit game clock (ms).
    virtual void ActionInit(cMonster*, std::uint64_t /*now*/) {}
    // One frame of the action: the AI event.
    virtual std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) = 0;

private:
    std::uint32_t mType;
};

class cActionMove : public cAction
{
public:
    cActionMove() : cAction(eMONSTER_ACTION_MOVE) {}
    void ActionInit(cMonster* monster, std::uint64_t now) override;
    std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) override;
};

class cActionFollow : public cAction
{
public:
    cActionFollow() : cAction(eMONSTER_ACTION_FOLLOW) {}
    void ActionInit(cMonster* monster, std::uint64_t now) override;
    std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) override;
};

class cActionAttack : public cAction
{
public:
    cActionAttack() : cAction(eMONSTER_ACTION_ATTACK) {}
    std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) override;
};

class cActionIdle : public cAction
{
public:
    cActionIdle() : cAction(eMONSTER_ACTION_IDLE) {}
    std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) override;
};

class cActionEscape : public cAction
{
public:
    cActionEscape() : cAction(eMONSTER_ACTION_ESCAPE) {}
    void ActionInit(cMonster* monster, std::uint64_t now) override;
    std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) override;
};

class cActionDie : public cAction
{
public:
    cActionDie() : cAction(eMONSTER_ACTION_DIE) {}
    void ActionInit(cMonster* monster, std::uint64_t now) override;
    std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) override;
};

class cActionPushPull : public cAction
{
public:
    cActionPushPull() : cAction(eMONSTER_ACTION_PUSHPULL) {}
    std::uint32_t Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now) override;
};
