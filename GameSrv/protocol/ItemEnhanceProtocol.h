#pragma once
// Item enhancement (NM_ITEM 13 to 21): an item of the bag raised one level with a material and an optional
// protection after a 5 s wait; its reset (NM_PLAYEREXT 16) and enhanced change (NM_NPC 55) at their NPCs; a game
// master's items made at a chosen level with chosen cards (NM_CHEAT 70). Shared by the server, its tests and the
// test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"

// Refusals of the start (NM_ITEM 14) and failures at its end (NM_ITEM 16).
enum class eEnhanceResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // bad slot, wrong item kind, level 10, a request pending, the state, dead at the end, the post
    InDuel = 2,
    Sealed = 3,
    ProtectionLevel = 4, // the protection does not serve the item's level
    MaterialLevel = 5,   // the material does not serve the item's level
    OtherKey = 6,        // the item carries another material's enhancement key
    NoPart = 7,          // the material's values have no entry for the item's part
};

// What the draw came to (NM_ITEM 17); 4: the enhancement ended without an outcome.
enum class eEnhanceOutcome : std::uint8_t
{
    Success = 0,
    Down = 1,
    Destroyed = 2,
    Failure = 3,
    Stopped = 4,
};

// Refusals of the enhancement reset (NM_PLAYEREXT 17).
enum class eEnhanceResetResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
    NotEnhanced = 2,
    NpcRefused = 3,
    Sealed = 4,
    Locked = 5,  // the item password
    NotArmour = 6, // the item's define type is not 1
};

// Refusals of the enhanced change (NM_NPC 56).
enum class eEnhancedChangeResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
    Locked = 2, // the item password
    Sealed = 3,
    Changed = 4, // the item's extra word is set
    NoPart = 5,
    NpcRefused = 6,
};

#pragma pack(push, 1)
// NM_ITEM 13.
struct MsgEnhanceReq
{
    MsgHead head;
    std::uint16_t itemSlot;
    std::uint16_t materialSlot;
    std::uint16_t protectionSlot; // 0: none
};
static_assert(sizeof(MsgEnhanceReq) == 8);

// NM_ITEM 17: the outcome, to the others in sight.
struct MsgEnhanceOutcome
{
    MsgHead head;
    std::uint32_t outcome;
    std::uint32_t objectId;
};
static_assert(sizeof(MsgEnhanceOutcome) == 10);

// NM_ITEM 15 and 20: whose enhancement began or ended, to the others in sight.
struct MsgEnhanceSeen
{
    MsgHead head;
    std::uint32_t objectId;
};
static_assert(sizeof(MsgEnhanceSeen) == 6);

// NM_PLAYEREXT 16.
struct MsgEnhancedResetReq
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint16_t slot;
};
static_assert(sizeof(MsgEnhancedResetReq) == 8);

// NM_NPC 55: the item takes the enhancement key of the material kind; no material is held or used.
struct MsgEnhancedChangeReq
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint16_t slot;
    std::uint32_t materialItem;
};
static_assert(sizeof(MsgEnhancedChangeReq) == 12);

// NM_PLAYEREXT 17 and NM_NPC 56 once stored: 0 and the item's record.
struct MsgEnhancedItem
{
    MsgHead head;
    std::uint32_t result;
    ItemWireRecord item;
};
static_assert(sizeof(MsgEnhancedItem) == 49);

// NM_CHEAT 70: `count` entries follow.
struct MsgCheatEnhancedItemReq
{
    MsgHead head;
    std::uint8_t count;
};
static_assert(sizeof(MsgCheatEnhancedItemReq) == 3);

struct CheatEnhancedItemEntry
{
    std::uint32_t itemId;
    std::uint16_t count;
    std::uint8_t enhanced;
    std::int32_t cards[5];
};
static_assert(sizeof(CheatEnhancedItemEntry) == 27);
#pragma pack(pop)
