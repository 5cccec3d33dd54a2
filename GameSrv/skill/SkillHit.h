#pragma once
// One hit of a damaging skill on one target: from the attacker's rolled damage through immunity, the target's
// guards, resistance with its flat reduction, reflection, drains and the share mana takes, to the hit's result.
#include <cstdint>
#include <functional>

#include "GameSrv/skill/BaseSkillObject.h"

inline constexpr std::uint8_t SKILL_HIT = 1;
inline constexpr std::uint8_t SKILL_HIT_CRITICAL = 2;
inline constexpr std::uint8_t SKILL_HIT_MP = 3;
inline constexpr std::uint8_t SKILL_HIT_MP_CRITICAL = 4;
inline constexpr std::uint8_t SKILL_HIT_NONE = 5;

// What the target sets against the attacker's hits (the same for every hit of one use).
struct SkillHitDefence
{
    std::int32_t resist = 0;      // percent
    std::int32_t extraResist = 0; // percent, ranged physical hits only
    std::int32_t flat = 0;        // taken off after resistance
    std::int32_t reflect = 0;     // percent turned back on the attacker
    bool immune = false;          // to this attribute
    bool onePoint = false;        // every landed hit does exactly 1
};

struct SkillHitRoll
{
    bool landed = false; // alive, hit, and the attacker not dead late in the wait
    bool critical = false;
    std::uint32_t base = 0; // the attacker's rolled damage of the whole use
    float rate = 1.0f;      // this hit's share
    std::int32_t hpDrain = 0; // percent
    std::int32_t mpDrain = 0;
    bool toHP = true; // an HP skill (false: a mana skill)
};

// The target's guards: the damage they leave (0: all absorbed).
using SkillGuard = std::function<std::uint32_t(std::uint32_t damage)>;
// The share of the damage hit points take (the rest goes to mana).
using SkillSplit = std::function<std::uint32_t(std::uint32_t damage)>;

// The target's own guards and mana absorbers against hits of that attribute type, of an HP skill (`toHP`) or a
// mana skill.
SkillGuard GuardOf(cBaseObject& target, std::uint32_t attributeType);
SkillSplit SplitOf(cBaseObject& target, std::uint32_t attributeType, bool toHP);

struct SkillHitResult
{
    SkillHitDetail detail; // as the application deals it
    std::uint32_t shown = 0; // the damage the message tells
};

SkillHitResult ComputeSkillHit(const SkillHitRoll& roll, const SkillHitDefence& defence, const SkillGuard& guard,
                               const SkillSplit& split);
