#pragma once
// The state of a character (a player, or a monster where it shares them): exactly one at a time.
#include <cstdint>

enum eObjectState : std::uint8_t
{
    eOBJECT_STATE_IDLE = 0,
    eOBJECT_STATE_MOVE = 1,
    eOBJECT_STATE_ATTACK = 2,
    eOBJECT_STATE_DIE = 3,
    eOBJECT_STATE_STOP = 4, // held by an activity: see the stop sub-state
    ePLAYER_STATE_PUSHPULL = 5,
    ePLAYER_STATE_SITDOWN = 6,
    ePLAYER_STATE_ITEMPICK = 7,
    ePLAYER_STATE_GATHERING = 8,
    ePLAYER_STATE_RUSH = 9,
};
