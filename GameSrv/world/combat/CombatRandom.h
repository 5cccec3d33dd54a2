#pragma once
// The one random source behind every combat roll (hit, critical, attack between minimum and maximum, defence and
// heal spreads). Seeding it makes a fight reproducible: the tests and the load driver set the seed.
#include <cstdint>
#include <random>

class cCombatRandom
{
public:
    explicit cCombatRandom(std::uint32_t seed) : mEngine(seed) {}

    void Seed(std::uint32_t seed) { mEngine.seed(seed); }
    // A fraction in [0, 1).
    double NextFraction();
    // A roll of 1 to 100 from the fraction: trunc(fraction x 100 + 1).
    std::uint32_t Percent();
    // An integer of 0 to 32,767.
    std::uint32_t Next15();
    // min + Next15 mod (max - min + 1) when min < max, else min.
    std::int32_t Between(std::int32_t min, std::int32_t max);

private:
    std::mt19937 mEngine;
};

// The game thread's source, seeded from the system at first use.
cCombatRandom& CombatRandom();
