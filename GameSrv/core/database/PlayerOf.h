#pragma once
// The player of a character on this server; null when he is not here or the world is not up.
#include <cstdint>

#include "GameSrv/world/ObjectManager.h"

inline cPlayer* PlayerOf(std::uint32_t characterIdx)
{
    return OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(characterIdx) : nullptr;
}
