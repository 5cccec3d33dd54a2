#pragma once
// The registered player or monster of an id: null when there is none, or no object manager.
#include <cstdint>

#include "GameSrv/world/ObjectManager.h"

// The typed form needs the player's definition where it is used.
template <class Player = cPlayer>
Player* RegisteredPlayer(std::uint32_t id)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return objects != nullptr ? objects->template GetPlayer<Player>(id) : nullptr;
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
