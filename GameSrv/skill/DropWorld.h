#pragma once
// What the drop object's parts share about the world: the server kinds they tell apart and the player lookup.
#include <cstdint>

#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

inline constexpr std::uint32_t SERVER_KIND_FIELD = 0;
inline constexpr std::uint32_t SERVER_KIND_THEME = 2;
inline constexpr std::uint32_t SERVER_KIND_WAVE = 4;
inline constexpr std::uint32_t DROP_PARTY_SLOTS = 18;

// A player connected here, or null.
inline cPlayer* FindDropPlayer(std::uint32_t id)
{
    cObjectManager* objects = OBJECTMANAGER;
    return objects ? objects->GetPlayer(id) : nullptr;
}
