#pragma once
// Parties of this server and their mirroring to the other world servers.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include <cstdint>

#include "common/SingleInstance.h"

class cPartyManager : public cSingleInstance<cPartyManager>
{
public:
    cPartyManager() = default;
    virtual ~cPartyManager() = default;

    bool Init(std::uint32_t serverType);
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
};

#define PARTYMANAGER cPartyManager::GetInstance()
