#pragma once
// What the drop object's parts share about the world: the server kinds they tell apart and the player lookup.
#include <cstddef>
#include <cstdint>

#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/ServerKinds.h"

inline constexpr std::uint32_t DROP_PARTY_SLOTS = 18;

// The bonus values of a player's derived status that a kill reads: extra value 4, the money bonus (percent), and
// extra value 6, the item-drop bonus (bonus rolls in hundredths, never below 0).
inline constexpr std::size_t EXTRA_MONEY_BONUS = 4;
inline constexpr std::size_t EXTRA_ITEM_DROP_BONUS = 6;

inline float PlayerMoneyBonus(const cPlayer& player)
{
    return player.Combat().Status().Extra(EXTRA_MONEY_BONUS);
}

inline std::uint32_t PlayerItemDropBonus(const cPlayer& player)
{
    const float bonus = player.Combat().Status().Extra(EXTRA_ITEM_DROP_BONUS);
    return bonus > 0.0f ? static_cast<std::uint32_t>(bonus) : 0;
}

// A player connected here, or null.
inline cPlayer* FindDropPlayer(std::uint32_t id)
{
    cObjectManager* objects = OBJECTMANAGER;
    return objects ? objects->GetPlayer(id) : nullptr;
}
