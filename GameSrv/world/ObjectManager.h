#pragma once
// The world objects of this server: their pools, ids, registry and per-frame update.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include <cstdint>

#include "common/SingleInstance.h"

class cPlayer;

class cObjectManager : public cSingleInstance<cObjectManager>
{
public:
    cObjectManager() = default;
    virtual ~cObjectManager() = default;

    bool Init(std::uint32_t serverType);
    void Release();
    // The player with this character index, or null.
    cPlayer* GetPlayer(std::uint32_t characterIdx);
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
};

#define OBJECTMANAGER cObjectManager::GetInstance()
