#pragma once
// A hit that carries a displacing apply code moves the character: 405 pushes him off to the edge of contact with
// the attacker, 406 pulls him in to it, 414 knocks him back by the hit's distance. Whatever he was doing breaks
// off (an enhancement's wait too), those in sight are told (NM_SKILL 88) and the frame update carries him there.
#include <cstdint>

class cBaseObject;
class cPlayer;

inline constexpr std::uint16_t HIT_PUSH_OFF = 405;
inline constexpr std::uint16_t HIT_PULL_IN = 406;
inline constexpr std::uint16_t HIT_KNOCK_BACK = 414;

class cHitReaction
{
public:
    explicit cHitReaction(cPlayer& player) : mPlayer(player) {}

    // Nothing for code 0, a dead or already thrown character; another code stops him where he stands.
    void React(std::uint16_t applyCode, cBaseObject& attacker, std::uint32_t distance);

private:
    cPlayer& mPlayer;
};
