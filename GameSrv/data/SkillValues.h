#pragma once
// Values of the skill tables' columns that the player's, the monster's and the influences' code all read, each
// named once here.
#include <cstdint>

// A hit's damage attribute (a monster skill's column 6, the attack a player takes).
inline constexpr std::uint32_t ATTRIBUTE_PHYSICAL = 1;
inline constexpr std::uint32_t ATTRIBUTE_MAGIC = 2;
// A hit from afar (a monster skill's column 7): the ranged resistance applies.
inline constexpr std::uint32_t RANGE_RANGED = 2;
// A use that is cast before it takes effect (the shot type: a player skill's column 12, a monster skill's 18).
inline constexpr std::uint32_t SHOT_TYPE_CASTING = 2;
// A monster skill's effect kind (column 15).
inline constexpr std::uint32_t MONSTER_EFFECT_DAMAGE = 1;
inline constexpr std::uint32_t MONSTER_EFFECT_HEAL = 3;
inline constexpr std::uint32_t MONSTER_EFFECT_MP_DAMAGE = 4;
// The effect codes of a skill step that move its target: pushed, pulled, knocked back.
inline constexpr std::uint16_t EFFECT_CODE_PUSH = 405;
inline constexpr std::uint16_t EFFECT_CODE_PULL = 406;
inline constexpr std::uint16_t EFFECT_CODE_KNOCK = 414;
// A player skill's type (column 10) of a skill that is never used, only held.
inline constexpr std::uint32_t SKILL_TYPE_PASSIVE = 1;
