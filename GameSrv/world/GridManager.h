#pragma once
// The world grid: cells, sight windows and the recipient lists of the broadcasts.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include <cstdint>

#include "common/SingleInstance.h"

class cGridManager : public cSingleInstance<cGridManager>
{
public:
    cGridManager() = default;
    virtual ~cGridManager() = default;

    bool Init(int sightCode, std::uint32_t serverType);
    void Release();
};

#define GRIDMANAGER cGridManager::GetInstance()
