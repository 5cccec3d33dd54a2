#pragma once
// The world objects of this server: their pools, ids, registry and per-frame update.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include <cstdint>

#include "common/SingleInstance.h"

class cObjectManager : public cSingleInstance<cObjectManager>
{
public:
    cObjectManager() = default;
    virtual ~cObjectManager() = default;

    bool Init(std::uint32_t serverType);
    void Release();
};

#define OBJECTMANAGER cObjectManager::GetInstance()
