#pragma once
// The timing of one skill as its drama file gives it: when the blow lands, whether a projectile flies and how fast,
// and at which moments which share of the damage lands.
#include <cstdint>
#include <vector>

// One hit of a skill: its time after the result and its share of the damage.
struct DramaDamage
{
    std::uint32_t time;
    float rate;
};

struct DramaState
{
    std::vector<DramaDamage> hits; // ascending in time
    std::uint32_t activeTime = 0;  // ms from the end of the cast to the blow
    std::uint8_t bullet = 0;
    float bulletSpeed = 0.0f; // units per second
};
