#pragma once
// A game master's freeze of a character: stopped (sub-state 14) and invincible until a time or until released;
// the frame update's stop step ends it when the time comes.
#include <cstdint>

class cPlayer;

class cGMFreeze
{
public:
    explicit cGMFreeze(cPlayer& player) : mPlayer(player) {}

    // Frozen for `ms` of game time when the state machine lets the character stop: NM_CHEAT 54 u32 0 to him and 56
    // with his id to everyone in his sight; else 54 u32 1. True when frozen.
    bool Freeze(std::uint32_t ms);
    // Only a frozen character: back to IDLE, not invincible; NM_CHEAT 58 u32 0 to him and 60 with his id to everyone
    // in his sight. False when he was not frozen.
    bool Release();

private:
    cPlayer& mPlayer;
};
