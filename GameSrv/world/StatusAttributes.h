#pragma once
#include <cstdint>

// The attribute numbers under which derived values are stored (and read by the combat rolls).
enum eStatusAttribute : std::uint32_t
{
    ATTR_PHY_DEFENCE = 2,
    ATTR_MAG_DEFENCE = 4,
    ATTR_PHY_CRITICAL = 5,
    ATTR_MAG_CRITICAL = 6,
    ATTR_MAX_HP = 7,
    ATTR_MAX_MP = 8,
    ATTR_HP_REGEN = 9,
    ATTR_MP_REGEN = 10,
    ATTR_PHY_HIT = 11,
    ATTR_MAG_HIT = 12,
    ATTR_PHY_DODGE = 13,
    ATTR_CARRY_LIMIT = 14,
    ATTR_ATTACK_SPEED = 15,
    ATTR_MOVE_SPEED = 19,
    ATTR_HEAL_POWER = 20,
    ATTR_MAG_DODGE = 22,
    ATTR_PHY_CRITICAL_RESIST = 23,
    ATTR_MAG_CRITICAL_RESIST = 24,
    ATTR_MELEE_MIN = 45,
    ATTR_MELEE_MAX = 46,
    ATTR_RANGED_MIN = 47,
    ATTR_RANGED_MAX = 48,
    ATTR_MAGIC_MIN = 49,
    ATTR_MAGIC_MAX = 50,
};
