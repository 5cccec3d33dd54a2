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
// The step's cool time in ms (column 19).
inline std::uint32_t SkillStepCoolTime(const sSkillStep& step)
{
    return step.mValue19;
}
