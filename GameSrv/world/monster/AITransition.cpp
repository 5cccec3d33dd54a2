// The transition table of the monster's actions and the surround points around a target.
#include <cmath>

#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/monster/AIEvents.h"
#include "GameSrv/world/monster/Monster.h"

namespace
{
// A row reads: a monster whose current action is the first value and whose step reported the
// second goes on to the third.
struct Transition
{
    std::uint32_t action;
    std::uint32_t event;
    std::uint32_t next;
};

// Each pair of action and event stands here once, so the order of the rows does not matter. A pair
// without a row leaves the monster in its action.
constexpr Transition TRANSITIONS[] = {
    {eMONSTER_ACTION_MOVE, AI_EVENT_TARGET_FOUND, eMONSTER_ACTION_FOLLOW},
    {eMONSTER_ACTION_FOLLOW, AI_EVENT_CHASE_GIVEN_UP, eMONSTER_ACTION_MOVE},
    {eMONSTER_ACTION_FOLLOW, AI_EVENT_IN_REACH, eMONSTER_ACTION_ATTACK},
    {eMONSTER_ACTION_ATTACK, AI_EVENT_ATTACK_MOVE, eMONSTER_ACTION_MOVE},
    {eMONSTER_ACTION_ATTACK, AI_EVENT_OUT_OF_REACH, eMONSTER_ACTION_FOLLOW},
    {eMONSTER_ACTION_IDLE, AI_EVENT_IDLE_END, eMONSTER_ACTION_ATTACK},
    {eMONSTER_ACTION_ESCAPE, AI_EVENT_ESCAPE_BLOCKED, eMONSTER_ACTION_MOVE},
    {eMONSTER_ACTION_ESCAPE, AI_EVENT_ESCAPE_FREE, eMONSTER_ACTION_FOLLOW},
    {eMONSTER_ACTION_DIE, AI_EVENT_DIE_SUMMONS, eMONSTER_ACTION_IDLE},
    {eMONSTER_ACTION_PUSHPULL, AI_EVENT_PUSHPULL_ACT, eMONSTER_ACTION_ATTACK},
    {eMONSTER_ACTION_PUSHPULL, AI_EVENT_PUSHPULL_WAIT, eMONSTER_ACTION_IDLE},
};

// Keypad directions 0 to 8 around a point: (dx, dy).
constexpr float SURROUND_DIRECTIONS[9][2] = {{-1, 1}, {0, 1},   {1, 1},  {-1, 0}, {0, 0},
                                             {1, 0},  {-1, -1}, {0, -1}, {1, -1}};
constexpr float SURROUND_MAX_DISTANCE = 141.0f;
constexpr std::uint8_t SURROUND_CENTRE = 4;
} // namespace

std::uint32_t NextAction(std::uint32_t currentAction, std::uint32_t event)
{
    // Tested before the table, so fleeing can start from any action; SetAction still refuses it to
    // a monster in the Die action.
    if (event == AI_EVENT_ESCAPE)
        return eMONSTER_ACTION_ESCAPE;
    for (const Transition& row : TRANSITIONS)
        if (row.action == currentAction && row.event == event)
            return row.next;
    return 0;
}

void cObjectManager::ProcessMonsterAI(cMonster* monster, std::uint32_t actionType, std::uint32_t event)
{
    if (monster == nullptr)
        return;
    if (const std::uint32_t next = NextAction(actionType, event); next != 0)
        monster->ChangeState(next);
}

void cObjectManager::GetSurroundPoint(std::uint8_t direction, float& x, float& y, float distance)
{
    // The centre has the vector (0, 0), whose zero length would divide by zero below; from 9 on
    // the index leaves the table. In both cases x and y stay unchanged.
    if (direction >= 9 || direction == SURROUND_CENTRE)
        return;
    const float dx = SURROUND_DIRECTIONS[direction][0], dy = SURROUND_DIRECTIONS[direction][1];
    // Diagonals are longer than 1, so they are normalised: direction 2 at distance 100 adds about
    // 70.7 on each axis, and distance 200 is first cut to 141.
    const float length = std::sqrt(dx * dx + dy * dy);
    const float reach = std::fmin(distance, SURROUND_MAX_DISTANCE);
    x += dx / length * reach;
    y += dy / length * reach;
}
