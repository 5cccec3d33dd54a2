#pragma once
// Skill-use objects, learned skills and cool times, and influences.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include <cstdint>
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
};

#define SKILLMANAGER cSkillManager::GetInstance()
