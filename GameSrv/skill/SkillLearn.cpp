/*
 * Decides whether a learner may have a skill's step by running the table's rules in a fixed order
 * and answering with the first one that fails. Neither check changes anything; they only read the
 * table and the learner, and CheckSkillLearn also the held skills. An unknown skill or a step out
 * of range is also logged.
 */
#include "GameSrv/skill/SkillLearn.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/skill/PlayerHaveSkills.h"
#include "GameSrv/services/ServerLog.h"

bool CharacterTypeAllowed(std::uint8_t mask, std::uint8_t characterType)
{
    // The mask is a list of cases, not bit flags: 1 to 3 admit one type, 4 to 6 a pair, and any
    // other value, 0 included, admits every type.
    switch (mask)
    {
    case 1: return characterType == 0;
    case 2: return characterType == 1;
    case 3: return characterType == 2;
    case 4: return characterType == 0 || characterType == 1;
    case 5: return characterType == 0 || characterType == 2;
    case 6: return characterType == 1 || characterType == 2;
    default: return true;
    }
}

eSkillLearnCode CheckSkillLearn(const cSkillLearnTable& table, const SkillLearner& learner,
                                const cPlayerHaveSkills* held, std::uint32_t skillIdx, std::uint8_t step)
{
    const sPlayerSkill* skill = table.Skill(skillIdx);
    if (!skill)
    {
        cServerLog::WriteLog("AddPlayerHaveSkill - skillIdx[%d]", skillIdx);
        return eSkillLearnCode::NO_SKILL;
    }
    // Steps count from 0. Passing this test also guarantees that step 0, read further down,
    // exists.
    if (step >= skill->mStepCount || !skill->mSteps)
    {
        cServerLog::WriteLog("AddPlayerHaveSkill - skillStep[%d]", step);
        return eSkillLearnCode::STEP;
    }
    // Must precede the mask test, whose default case would admit a type beyond 2.
    if (learner.characterType > 2)
        return eSkillLearnCode::NO_SKILL;
    if (!CharacterTypeAllowed(SkillCharacterTypeMask(*skill), learner.characterType))
        return eSkillLearnCode::CHARACTER_TYPE;
    for (const bool second : {false, true})
    {
        const SkillPrerequisite need = SkillStepPrerequisite(skill->mSteps[step], second);
        if (need.skillIdx == 0)
            continue;
        // A null list counts as nothing learned, which refuses only skills that have a
        // prerequisite.
        const cHaveSkillObject* learned = held ? held->Find(need.skillIdx) : nullptr;
        if (!learned)
            return eSkillLearnCode::PREREQUISITE;
        // Held steps count from 0 and required ones from 1: a required 3 is met by a held step of
        // 2.
        if (learned->GetStep() + 1 < need.step)
            return eSkillLearnCode::PREREQUISITE_STEP;
    }
    // Job and level are read from step 0 whichever step is asked for, unlike the prerequisites. A
    // class key of 0 means no job limit.
    const sSkillStep& first = skill->mSteps[0];
    if (SkillStepClassKey(first) != 0 && !table.IsClassSkill(SkillStepClassKey(first), learner.job))
        return eSkillLearnCode::JOB;
    if (SkillStepLevel(first) > learner.level)
        return eSkillLearnCode::LEVEL;
    return eSkillLearnCode::DONE;
}

eSkillCheatCode CheckSkillCheat(const cSkillLearnTable& table, const SkillLearner& learner, std::uint32_t skillIdx,
                                std::uint8_t step)
{
    const sPlayerSkill* skill = table.Skill(skillIdx);
    if (!skill)
    {
        cServerLog::WriteLog("AddPlayerHaveSkillByCheat - skillIdx[%d]", skillIdx);
        return eSkillCheatCode::NO_SKILL;
    }
    if (step >= skill->mStepCount || !skill->mSteps)
    {
        cServerLog::WriteLog("AddPlayerHaveSkillByCheat - skillStep[%d]", step);
        return eSkillCheatCode::STEP;
    }
    if (learner.characterType > 2)
        return eSkillCheatCode::NO_SKILL;
    if (!CharacterTypeAllowed(SkillCharacterTypeMask(*skill), learner.characterType))
        return eSkillCheatCode::CHARACTER_TYPE;
    // As in the learn check, step 0 carries the job limit for every step.
    const sSkillStep& first = skill->mSteps[0];
    if (SkillStepClassKey(first) != 0 && !table.IsClassSkill(SkillStepClassKey(first), learner.job))
        return eSkillCheatCode::JOB;
    return eSkillCheatCode::DONE;
}
