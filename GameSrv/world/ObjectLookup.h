#pragma once
// The registered player or monster of an id: null when there is none, or no object manager.
#include <cstdint>

#include "GameSrv/world/ObjectManager.h"

inline cPlayer* RegisteredPlayer(std::uint32_t id)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return objects != nullptr ? objects->GetPlayer(id) : nullptr;
}

// The registered player as a world object, for the floors beneath the player.
inline cBaseObject* RegisteredPlayerObject(std::uint32_t id)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return objects != nullptr ? objects->GetObject(eOBJECTTYPE_PLAYER, id) : nullptr;
}

inline cMonster* RegisteredMonster(std::uint32_t id)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return objects != nullptr ? objects->GetMonster(id) : nullptr;
}
