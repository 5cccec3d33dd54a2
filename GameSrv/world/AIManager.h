#pragma once
// Monster AI: navigation fields, monster regeneration, families and summons.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include <cstdint>

#include "common/SingleInstance.h"

class cAIManager : public cSingleInstance<cAIManager>
{
public:
    cAIManager() = default;
    virtual ~cAIManager() = default;

    bool Init(std::uint32_t serverType);
    void Release();
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
};

#define AIMANAGER cAIManager::GetInstance()
