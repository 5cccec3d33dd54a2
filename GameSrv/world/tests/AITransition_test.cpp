/*
 * Checks two monster AI helpers without building a world: NextAction, which turns an action and an
 * event into the next action, and cObjectManager::GetSurroundPoint, which shifts a point by a
 * bounded distance in a numbered direction. Both tests compare against literal tables and also
 * feed inputs that match no entry, so an extra transition or movement fails as surely as a missing
 * one. They share no state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/monster/AIEvents.h"

TEST(AITransition, EveryRowOfTheTableAndNothingElse)
{
    struct Row
    {
        std::uint32_t action, event, next;
    } rows[] = {
        {eMONSTER_ACTION_MOVE, 30, eMONSTER_ACTION_FOLLOW},   {eMONSTER_ACTION_FOLLOW, 40, eMONSTER_ACTION_MOVE},     {eMONSTER_ACTION_FOLLOW, 41, eMONSTER_ACTION_ATTACK},
        {eMONSTER_ACTION_ATTACK, 50, eMONSTER_ACTION_MOVE},   {eMONSTER_ACTION_ATTACK, 51, eMONSTER_ACTION_FOLLOW},   {eMONSTER_ACTION_IDLE, 60, eMONSTER_ACTION_ATTACK},
        {eMONSTER_ACTION_ESCAPE, 70, eMONSTER_ACTION_MOVE},   {eMONSTER_ACTION_ESCAPE, 71, eMONSTER_ACTION_FOLLOW},   {eMONSTER_ACTION_DIE, 80, eMONSTER_ACTION_IDLE},
        {eMONSTER_ACTION_PUSHPULL, 90, eMONSTER_ACTION_ATTACK}, {eMONSTER_ACTION_PUSHPULL, 91, eMONSTER_ACTION_IDLE},
    };
    // 1 and 10 stand in no row, so they must give 0 for each action.
    const std::uint32_t events[] = {1, 10, 30, 40, 41, 50, 51, 60, 70, 71, 80, 90, 91};
    for (std::uint32_t action = eMONSTER_ACTION_MOVE; action <= eMONSTER_ACTION_PUSHPULL; ++action)
    {
        EXPECT_EQ(NextAction(action, AI_EVENT_ESCAPE), eMONSTER_ACTION_ESCAPE) << action;
        for (std::uint32_t event : events)
        {
            // 0 is the refusal: a pair without a row must not change the action.
            std::uint32_t expected = 0;
            for (const Row& row : rows)
                if (row.action == action && row.event == event)
                    expected = row.next;
            EXPECT_EQ(NextAction(action, event), expected) << action << " " << event;
        }
    }
    // A Move event on Follow, and the stay event everywhere, are refused.
    EXPECT_EQ(NextAction(eMONSTER_ACTION_FOLLOW, AI_EVENT_TARGET_FOUND), 0u);
    EXPECT_EQ(NextAction(eMONSTER_ACTION_DIE, AI_EVENT_STAY), 0u);
}

// Direction 5 at distance 500 is cut to 141 and ends at x = 1141. The diagonals 2 and 6 split 141
// over both axes, about 99.7 each. Directions 4, 9 and 200 leave the point where it was.
TEST(AITransition, SurroundPointsFollowTheKeypadAndStopAt141)
{
    struct Case
    {
        std::uint8_t direction;
        float distance;
        float x, y;
    } cases[] = {
        {1, 100.0f, 1000.0f, 1100.0f},
        {5, 500.0f, 1141.0f, 1000.0f},
        {7, 50.0f, 1000.0f, 950.0f},
        {3, 141.0f, 859.0f, 1000.0f},
        {4, 100.0f, 1000.0f, 1000.0f},
        {9, 100.0f, 1000.0f, 1000.0f},
        {200, 100.0f, 1000.0f, 1000.0f},
        {2, 141.0f, 1000.0f + 141.0f / std::sqrt(2.0f), 1000.0f + 141.0f / std::sqrt(2.0f)},
        {6, 500.0f, 1000.0f - 141.0f / std::sqrt(2.0f), 1000.0f - 141.0f / std::sqrt(2.0f)},
    };
    for (const Case& c : cases)
    {
        // The call overwrites the point it is given, so each case starts again from (1000, 1000).
        float x = 1000.0f, y = 1000.0f;
        cObjectManager::GetSurroundPoint(c.direction, x, y, c.distance);
        EXPECT_NEAR(x, c.x, 0.01f) << int(c.direction);
        EXPECT_NEAR(y, c.y, 0.01f) << int(c.direction);
    }
}
