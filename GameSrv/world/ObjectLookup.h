#pragma once
// The registered player or monster of an id: null when there is none, or no object manager.
#include <cstdint>

#include "GameSrv/world/ObjectManager.h"

inline cPlayer* RegisteredPlayer(std::uint32_t id)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return objects != nullptr ? objects->GetPlayer(id) : nullptr;
}

inline cMonster* RegisteredMonster(std::uint32_t id)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return objects != nullptr ? objects->GetMonster(id) : nullptr;
}
