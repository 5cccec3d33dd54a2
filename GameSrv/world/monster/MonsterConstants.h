#pragma once
// The monster's limits and kinds that its components share.
#include <cstdint>

#include "GameSrv/protocol/MonsterProtocol.h"

inline constexpr std::uint32_t MONSTER_ACTION_DIE = eMONSTER_ACTION_DIE;
inline constexpr std::uint32_t MONSTER_PATH_POINTS = 128;
inline constexpr std::uint32_t MONSTER_STATUS_COUNT = 20;
inline constexpr std::uint32_t MONSTER_STATUS_MOVE_SPEED = 19;
inline constexpr std::uint32_t eMONSTERATTACK_MAX = 5;
inline constexpr std::uint32_t MONSTER_SPEECH_NONE = 15;
inline constexpr std::uint8_t SURROUND_SLOT_NONE = 9;
inline constexpr std::uint8_t PVP_TEAM_NONE = 2;
// The summon set of the death summons.
inline constexpr std::uint32_t DEATH_SUMMON_KEY = 9999999;
// A player carries monsters whose surround weights sum to at most this.
inline constexpr std::uint32_t SURROUND_CAPACITY = 100;
// Threat decays after this long without a hit.
inline constexpr std::uint32_t THREAT_DECAY_IDLE_MS = 8000;

// Kinds of AddTakeDamage.
enum eTakeDamageKind : std::uint8_t
{
    eTAKEDAMAGE_HIT = 1,      // damage and threat, the attacker's threat bonus applied
    eTAKEDAMAGE_HALF = 2,     // half the value as threat, bonus applied
    eTAKEDAMAGE_HALF_RAW = 3, // half the value as threat, no bonus
    eTAKEDAMAGE_TAUNT = 4,    // damage and threat, the attacker becomes the target at once
    eTAKEDAMAGE_NONE = 5,     // nothing
    eTAKEDAMAGE_THREAT = 6,   // threat only
};
