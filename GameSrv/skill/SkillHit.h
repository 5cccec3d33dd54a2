#pragma once
// One hit of a damaging skill on one target: from the attacker's rolled damage through immunity, the target's
// guards, resistance with its flat reduction, reflection, drains and the share mana takes, to the hit's result.
// Before the hits, what one target makes of the use: the apply codes and the attacker's item bonuses by the
// target's monster kind and grade, the target's defences with a player's own reductions, the one-point rule, and
// whether the target withstands the use's hit reaction.
#include <cstddef>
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

// What the steps before the hits read of the attacker or of a target beside its condition values.
struct SkillSide
{
    bool player = false;      // a player, in his own form or a monster's
    bool monsterForm = false; // a player in a monster's form
    bool hasRecord = false;   // a monster record: a monster's own, or the one of a player's form
    std::uint8_t kind = 0;    // that record's monster kind
    std::uint8_t grade = 0;   // and its second class byte
    bool onePoint = false;    // a monster whose every landed hit deals or takes exactly 1
    // A player's derived adds by calculation index; empty for a monster.
    std::function<float(std::size_t)> flatAdd;
    std::function<float(std::size_t)> percentAdd;
    // Whether the object withstands a hit reaction of that code (an item-skill code a player holds, a monster's
    // immunity); empty: never.
    std::function<bool(std::uint16_t)> resists;
};

SkillSide SideOf(cBaseObject& object);

// What the apply codes, the attacker's conditions and items set for the rolls against one target (slot 1 sets,
// slot 2 adds).
struct SkillWorking
{
    std::int32_t hitA = 0, hitB = 0, critA = 0, critB = 0;
    std::int32_t attackPercent = 0, attackFlat = 0;
    std::int32_t hpDrain = 0, mpDrain = 0;
    bool ignoreDefence = false;
    float damageFactor = 1.0f;
    float damageAdd = 0.0f;
    std::uint16_t effectCode = 0; // the hit reaction due, 0 none
    std::uint32_t effectValue = 0;
};

// One apply code of slot 1 (`first`) or 2 against the target; false for a code the damage steps do not know.
bool ApplySkillCode(SkillWorking& w, bool first, std::uint16_t code, std::uint32_t value, const SkillSide& attacker,
                    const SkillSide& target);
// A player attacker's bonuses against the target's monster kind (a player in his own form counting as kind 9) and
// grade, flat and percent.
void AddItemBonuses(SkillWorking& w, const SkillSide& attacker, const SkillSide& target);

// The target's guards: the damage they leave (0: all absorbed).
using SkillGuard = std::function<std::uint32_t(std::uint32_t damage)>;
// The share of the damage hit points take (the rest goes to mana).
using SkillSplit = std::function<std::uint32_t(std::uint32_t damage)>;

// The target's own guards and mana absorbers against hits of that attribute type, of an HP skill (`toHP`) or a
// mana skill.
SkillGuard GuardOf(cBaseObject& target, std::uint32_t attributeType);
SkillSplit SplitOf(cBaseObject& target, std::uint32_t attributeType, bool toHP);

// The target's resistance, reflection and immunity against hits of that attribute (ranged physical hits also face
// its ranged resistance), a player target's own percent and flat reduction, and the one-point rule.
SkillHitDefence TargetDefence(cBaseObject& target, const SkillSide& attacker, const SkillSide& side, bool physical,
                              bool ranged);

// The hit reaction a target keeps for the hits to come: none when no hit landed on it; none when it withstands the
// code, which answers true (the target's entry then tells it resisted).
bool SettleHitReaction(SkillTargetInfo& info, const SkillWorking& w, bool hit, const SkillSide& side);

struct SkillHitResult
{
    SkillHitDetail detail; // as the application deals it
    std::uint32_t shown = 0; // the damage the message tells
};

SkillHitResult ComputeSkillHit(const SkillHitRoll& roll, const SkillHitDefence& defence, const SkillGuard& guard,
                               const SkillSplit& split);
