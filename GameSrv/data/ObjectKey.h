#pragma once
// The key that names one world object anywhere: in client messages, targets, threat and party lists, log records.
#include <cstdint>

enum eOBJECTTYPE : std::uint8_t
{
    eOBJECTTYPE_NONE = 0,
    eOBJECTTYPE_PLAYER_OLD = 1, // no object is created with it, but lookups take it for a player
    eOBJECTTYPE_PLAYER = 2,
    eOBJECTTYPE_MONSTER = 3,
    eOBJECTTYPE_NPC = 4,
    eOBJECTTYPE_ITEM = 5,
    eOBJECTTYPE_TOTEM = 6,
    eOBJECTTYPE_GATHERING = 7,
    eOBJECTTYPE_USERPORTAL = 9,
};

inline bool IsPlayerType(std::uint8_t type)
{
    return type == eOBJECTTYPE_PLAYER_OLD || type == eOBJECTTYPE_PLAYER;
}

#pragma pack(push, 1)
// Type first, then the id within the type, no padding between them.
struct ObjectKey
{
    std::uint8_t type;
    std::uint32_t id;

    bool operator==(const ObjectKey&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(ObjectKey) == 5);
