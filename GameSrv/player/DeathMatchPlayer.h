#pragma once
// A character's part in a death match, over the player: leaving the match, its end, and the result's rewards.
#include <cstdint>

class cPlayer;

class cDeathMatchPlayer
{
public:
    explicit cDeathMatchPlayer(cPlayer& player) : mPlayer(player) {}

    // Out of the match: no match index, the match's influences ended, HP and MP full.
    void Out();
    // Out, and told the match ended for him (NM_PVP 23); his sub-state waits for the move back.
    void End();
    // Every debuff ends.
    void ClearDebuffs();
    // The flag carrier's influence left him by other means than his match's steps: the flags his match names him
    // the holder of fall where he stands, and his gathering (at a hoist) stops.
    void CarrierInfluenceLost();
    static constexpr std::uint32_t CARRIER_INFLUENCE = 100009;
    // The result's gains (each when not 0), the winner's or loser's influence and the force points, saved.
    void Reward(std::uint32_t exp, std::uint32_t sxp, std::uint32_t money, std::uint32_t forcePoints,
                std::uint32_t influence);

private:
    cPlayer& mPlayer;
};
