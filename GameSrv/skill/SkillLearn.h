#pragma once
// Whether a player may learn a skill's step: the skill table's rules for character types, prerequisites, jobs and
// levels. The step rule (step 0 of a new skill, otherwise exactly the next step) is the learned list's own.
#include <cstdint>

#include "GameSrv/player/SkillLearnPort.h"

struct sPlayerSkill;
class cPlayerHaveSkills;

// What the learn check reads of the skill tables.
class cSkillLearnTable
{
public:
    virtual ~cSkillLearnTable() = default;
    virtual const sPlayerSkill* Skill(std::uint32_t skillIdx) const = 0;
    // Whether the class row of that key lists the job or one of its ancestors.
    virtual bool IsClassSkill(std::uint32_t classKey, std::uint32_t job) const = 0;
};

// The learner as the check sees him.
struct SkillLearner
{
    std::uint8_t characterType; // 0, 1 or 2
    std::uint32_t job;
    std::uint8_t level;
};

// The answers of a game master's grant (NM_CHEAT 77 carries the refusals).
enum class eSkillCheatCode : std::uint8_t
{
    DONE = 0,
    BUSY = 1, // a skill write or a character save is in flight, or the write could not be posted
    NO_PLAYER = 2,
    NO_SKILL = 3, // no such skill, or a character type outside 0 to 2
    STEP = 4,
    CHARACTER_TYPE = 5,
    JOB = 6,
};

// Whether the character-type mask of a skill lets that type learn it.
bool CharacterTypeAllowed(std::uint8_t mask, std::uint8_t characterType);

// The checks before a learn, in their order: the skill, the step's range, the character type, both prerequisites
// (learned, at a step + 1 of at least the one required), the job and the level of step 0.
eSkillLearnCode CheckSkillLearn(const cSkillLearnTable& table, const SkillLearner& learner,
                                const cPlayerHaveSkills* held, std::uint32_t skillIdx, std::uint8_t step);

// The checks of a game master's grant, in their order: the skill, the step's range, the character type and the
// job of step 0; no prerequisites and no level.
eSkillCheatCode CheckSkillCheat(const cSkillLearnTable& table, const SkillLearner& learner, std::uint32_t skillIdx,
                                std::uint8_t step);
