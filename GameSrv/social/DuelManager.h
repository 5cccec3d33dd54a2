#pragma once
// Duels between two players.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include "common/SingleInstance.h"

class cDuelManager : public cSingleInstance<cDuelManager>
{
public:
    cDuelManager() = default;
    virtual ~cDuelManager() = default;

    bool Init();
    void Release();
};

#define DUELMANAGER cDuelManager::GetInstance()
