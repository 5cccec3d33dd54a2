#pragma once
// The active-influence table's columns by the names the action triggers read them under (the table keeps them in
// file order with plain names, columns 7 and 8 swapped): 2 the wait before a newly granted entry may fire, 3 the
// effect's name, 4 the trigger, 5 the chance per million, 6 the cool-down, 7 the area rule, 8 the target rule,
// 9 the range and 10 the influence.
#include <cstdint>
#include <string>

#include "GameSrv/data/SkillScript.h"

enum eActTrigger : std::uint32_t
{
    eACT_TRIGGER_USE = 1, // the player uses a skill or attacks
    eACT_TRIGGER_DIE = 3,
};

enum eActTarget : std::uint32_t
{
    eACT_TARGET_SELF = 1,
    eACT_TARGET_HOSTILE = 2,
    eACT_TARGET_FRIENDLY = 4,
};

enum eActArea : std::uint32_t
{
    eACT_AREA_SINGLE = 0,
    eACT_AREA_AROUND_PLAYER = 1,
    eACT_AREA_AROUND_TARGET = 3,
};

inline std::uint32_t ActGrantWait(const sActiveSkill& s) { return s.mValue2; }
// "None": no effect is shown.
inline const std::string& ActEffectName(const sActiveSkill& s) { return s.mName; }
inline std::uint32_t ActTrigger(const sActiveSkill& s) { return s.mValue4; }
inline std::uint32_t ActChance(const sActiveSkill& s) { return s.mValue5; }
inline std::uint32_t ActCoolDown(const sActiveSkill& s) { return s.mValue6; }
inline std::uint32_t ActArea(const sActiveSkill& s) { return s.mValue7; }
inline std::uint32_t ActTarget(const sActiveSkill& s) { return s.mValue8; }
inline float ActRange(const sActiveSkill& s) { return s.mValue9; }
inline std::uint32_t ActInfluenceIdx(const sActiveSkill& s) { return s.mValue10; }
