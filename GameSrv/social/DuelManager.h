#pragma once
// Duels between two players.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include <cstdint>
#include "common/SingleInstance.h"

class cDuelManager : public cSingleInstance<cDuelManager>
{
public:
    cDuelManager() = default;
    virtual ~cDuelManager() = default;

    bool Init();
    void Release();
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
};

#define DUELMANAGER cDuelManager::GetInstance()
