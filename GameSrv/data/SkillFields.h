#pragma once
// The player skill row's and its step rows' columns by what they give (the rows keep them in column order).
#include <cstdint>

#include "GameSrv/data/SkillScript.h"

// Which character types may learn the skill (column 4): 0 any; 1, 2, 3 only type 0, 1, 2; 4 types 0 and 1; 5 types
// 0 and 2; 6 types 1 and 2.
inline std::uint8_t SkillCharacterTypeMask(const sPlayerSkill& skill)
{
    return skill.mSlotType;
}

// What a use of the skill needs and whom it reaches (columns 7 to 16).
// Weapon or armour requirement code, 0 to 15 (column 7).
inline std::uint8_t SkillNeedWeapon(const sPlayerSkill& skill) { return skill.mValue7; }
// Which caster condition the step's use value tests, 1 to 6; 0 none (column 8).
inline std::uint8_t SkillUseState(const sPlayerSkill& skill) { return skill.mValue8; }
// The item a use consumes (column 9).
inline std::uint32_t SkillNeedItem(const sPlayerSkill& skill) { return skill.mValue9; }
// 1 passive; 2 damage, 3 apply, 4 heal, 5 mana damage, 6 party apply, 7 portal (column 10).
inline std::uint32_t SkillType(const sPlayerSkill& skill) { return skill.mKindA; }
// A party apply lays its step's influence on the caster's party, whatever target its record names.
inline constexpr std::uint32_t SKILL_TYPE_PARTY_APPLY = 6;
// A portal skill's steps name the portal's stage position where others name an influence.
inline constexpr std::uint32_t SKILL_TYPE_PORTAL = 7;
// Which of the caster's blocking conditions forbid the skill (column 11).
inline std::uint32_t SkillKind(const sPlayerSkill& skill) { return skill.mValue11; }
// 2 casting, 3 channelling, 5 and 8 blink, 6 and 7 rush; else instant (column 12).
inline std::uint32_t SkillShotType(const sPlayerSkill& skill) { return skill.mKindB; }
// 0, 1, 3 an object; 2 the caster; 4, 5 a ground point (column 13).
inline std::uint32_t SkillBoundType(const sPlayerSkill& skill) { return skill.mValueC; }
// Whom the skill may affect: 1, 1001, 1002 the caster; 2, 1003, 1004 enemies; 3 players; 4, 1005, 1006 the party;
// 5 the dead (column 14).
inline std::uint32_t SkillApplyValueType(const sPlayerSkill& skill) { return skill.mValue14; }
// The influence apply types 1001 to 1006 require; 0 none (column 15).
inline std::uint16_t SkillNeedInfluence(const sPlayerSkill& skill) { return skill.mValue15; }
// Which range bonuses of the caster apply (column 16).
inline std::uint32_t SkillRangeType(const sPlayerSkill& skill) { return skill.mValue16; }
// A guild skill (kinds 1 and 2 of the guild skill table): its steps give the needed guild level and the guild
// points as a player skill's give the character level and the skill points (column 17).
inline bool SkillIsGuildSkill(const sPlayerSkill& skill) { return skill.mFlag == 1; }

// The skill's step, or none past its steps.
inline const sSkillStep* SkillStepAt(const sPlayerSkill& skill, std::uint32_t step)
{
    return skill.mSteps && step < skill.mStepCount ? &skill.mSteps[step] : nullptr;
}
// Skill points a step costs (column 4).
inline std::uint16_t SkillStepPoints(const sSkillStep& step)
{
    return step.mValue4;
}
// The SkillList_Class.txt row naming the jobs that may learn the step (column 5; 0: any job).
inline std::uint32_t SkillStepClassKey(const sSkillStep& step)
{
    return step.mValue5;
}
// The character level the step needs (column 6).
inline std::uint8_t SkillStepLevel(const sSkillStep& step)
{
    return step.mValue6;
}
// A guild skill's step: the value stored with it (column 7).
inline std::uint32_t SkillStepGuildValue(const sSkillStep& step)
{
    return step.mValue7;
}
// The passive step's two status-plus entries (kind, value): columns 26 and 27, then 28 and 29.
inline std::uint16_t SkillStepStatusKind(const sSkillStep& step, bool second)
{
    return second ? step.mCodeE : step.mCodeD;
}
inline std::int32_t SkillStepStatusValue(const sSkillStep& step, bool second)
{
    return static_cast<std::int32_t>(second ? step.mValueE : step.mValueD);
}

// A skill that must be learned first, at least at the step before `step` (skill 0: none).
struct SkillPrerequisite
{
    std::uint32_t skillIdx;
    std::uint8_t step;
};
// The step's two prerequisites: columns 7 and 8, then 9 and 10.
inline SkillPrerequisite SkillStepPrerequisite(const sSkillStep& step, bool second)
{
    return second ? SkillPrerequisite{step.mValue9, step.mValue10} : SkillPrerequisite{step.mValue7, step.mValue8};
}
// The threshold the skill's use state tests (column 12).
inline std::uint16_t SkillStepUseValue(const sSkillStep& step) { return step.mValue12; }
// Mana cost: flat (column 13) and in percent of the caster's reference mana (column 14).
inline std::uint32_t SkillStepNeedMP(const sSkillStep& step) { return step.mValue13; }
inline std::uint32_t SkillStepNeedMPRate(const sSkillStep& step) { return step.mValue14; }
// Hit-point cost (column 15).
inline std::uint32_t SkillStepNeedHP(const sSkillStep& step) { return step.mValue15; }
// Count of the skill's item a use consumes; 0 none (column 16).
inline std::uint8_t SkillStepNeedItemCount(const sSkillStep& step) { return step.mValue16; }
// Reach (column 17).
inline float SkillStepTargetDist(const sSkillStep& step) { return step.mValue17; }
// Cast (or channel) time in ms (column 18).
inline std::uint32_t SkillStepCastTime(const sSkillStep& step) { return step.mValue18; }
// The area: a circle's radius or a rectangle's width (column 20) and a rectangle's length, 0 for a circle (21).
inline std::uint16_t SkillStepAreaRange(const sSkillStep& step) { return step.mValue20; }
inline std::uint16_t SkillStepAreaLength(const sSkillStep& step) { return step.mValue21; }
// Most targets one use takes (column 22).
inline std::uint8_t SkillStepMaxTarget(const sSkillStep& step) { return step.mValue22; }
// The two damage values (columns 23 and 24).
inline std::uint16_t SkillStepDamage(const sSkillStep& step, bool second)
{
    return second ? step.mValue24 : step.mValue23;
}
// Threat added with each hit (column 25).
inline std::uint32_t SkillStepThreat(const sSkillStep& step) { return step.mValue25; }
// The skill whose act-triggered influences a use starts; 0 none (column 31).
inline std::uint32_t SkillStepActInfluence(const sSkillStep& step) { return step.mValue31; }
// The step's cool time in ms (column 19).
inline std::uint32_t SkillStepCoolTime(const sSkillStep& step)
{
    return step.mValue19;
}
