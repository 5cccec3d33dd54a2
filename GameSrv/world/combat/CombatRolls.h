#pragma once
// The random parts of a fight around the formulas: the hit and critical roll against a chance, an attack between
// its minimum and maximum, the spreads of a defence (80 to 100 %) and of a heal (90 to 110 %), and the mana guards
// that take damage on mana instead of hit points.
#include <cstdint>
#include <span>

#include "GameSrv/world/combat/CombatRandom.h"

// A roll of 1 to 100 succeeds at or below the chance: 35 hits for rolls 1 to 35, 0 never.
bool RollUnder(std::int32_t chance, cCombatRandom& random);
// The defence a hit meets: defence x (80 + r mod 21) / 100, in whole numbers.
std::uint32_t DefenceSpread(std::uint32_t defence, cCombatRandom& random);
// A heal's power: heal x (90 + r mod 21) / 100, in whole numbers.
std::uint32_t HealSpread(std::uint32_t heal, cCombatRandom& random);

// One mana guard of the character: which attacks it takes (1 physical, 2 magic, 3 both) and the share of the
// maximum mana it may spend; set `ended` when the guard is used up.
struct ManaGuard
{
    std::uint8_t subType = 0;
    float guardPercent = 0.0f;
    bool ended = false;
};

// The part of `damage` left for hit points after the guards took what they may on `mana` (lowered in place).
// `toHitPoints` 0 only ends the guards whose floor the damage would reach, and leaves the damage whole.
std::uint32_t SplitDamageOnMana(std::span<ManaGuard> guards, std::uint8_t attributeType, std::uint32_t damage,
                                std::uint32_t& mana, std::uint32_t maxMana, bool toHitPoints);
