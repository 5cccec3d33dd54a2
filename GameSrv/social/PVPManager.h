#pragma once
// PvP death matches and their schedule.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include <cstdint>

#include "common/SingleInstance.h"

class cPVPManager : public cSingleInstance<cPVPManager>
{
public:
    cPVPManager() = default;
    virtual ~cPVPManager() = default;

    bool Init(std::uint32_t serverType, std::uint32_t instanceChannel);
    void Release();
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
};

#define PVPMANAGER cPVPManager::GetInstance()
