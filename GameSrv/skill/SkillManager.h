#pragma once
// Skill-use objects, learned skills and cool times, and influences.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include <cstdint>

#include "GameSrv/world/ObjectKey.h"
#include "common/SingleInstance.h"

class cSkillManager : public cSingleInstance<cSkillManager>
{
public:
    cSkillManager() = default;
    virtual ~cSkillManager() = default;

    bool Init();
    void Release();
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);

    // A monster's attack with its skill of this attack type on the target: false when it did not start (no
    // monster attacks start yet).
    bool MonsterAttack(std::uint32_t monsterId, std::uint32_t attackType, ObjectKey target);
    // Whether a user (3: a monster) is using a skill (none yet).
    bool IsUsingSkill(std::uint8_t userType, std::uint32_t userId) const;
};

#define SKILLMANAGER cSkillManager::GetInstance()
