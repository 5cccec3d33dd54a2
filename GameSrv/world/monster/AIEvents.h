#pragma once
// The monster's seven actions, the events their frames answer, and the table that turns an (action, event) pair
// into the next action.
#include <cstdint>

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

// Path modes of a monster on a movement pattern: 2 while its family waits to set out together.
inline constexpr std::uint8_t PATH_MODE_RELEASED = 0;
inline constexpr std::uint8_t PATH_MODE_PATTERN = 1;
inline constexpr std::uint8_t PATH_MODE_WAIT_FAMILY = 2;

enum eAIEvent : std::uint32_t
{
    AI_EVENT_STAY = 1,
    AI_EVENT_NO_MONSTER = 10,      // no monster, or one without its monster record: nothing changes
    AI_EVENT_ESCAPE = 11,          // from any action
    AI_EVENT_TARGET_FOUND = 30,    // Move found a target
    AI_EVENT_CHASE_GIVEN_UP = 40,  // Follow gave up the chase
    AI_EVENT_IN_REACH = 41,        // Follow has its target in reach (or its attack started)
    AI_EVENT_ATTACK_MOVE = 50,     // Attack ends and the monster moves
    AI_EVENT_OUT_OF_REACH = 51,    // Attack: target out of reach, or no usable attack
    AI_EVENT_IDLE_END = 60,
    AI_EVENT_ESCAPE_BLOCKED = 70,  // Escape ends; the target's position is not walkable
    AI_EVENT_ESCAPE_FREE = 71,     // Escape ends; target gone, or its position is walkable
    AI_EVENT_DIE_SUMMONS = 80,     // Die ends and the corpse waits for its death summons
    AI_EVENT_PUSHPULL_ACT = 90,    // PushPull ends; the monster may act again
    AI_EVENT_PUSHPULL_WAIT = 91,   // PushPull ends; the monster must still wait
};

// The action an event leads to from the current one; 0 when the table has no row for the pair (no change).
std::uint32_t NextAction(std::uint32_t currentAction, std::uint32_t event);
