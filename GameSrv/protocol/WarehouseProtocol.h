#pragma once
// NM_NPC 5 and 6: items between the warehouse and the rest of the character's slots, at a warehouse NPC or a
// summoned warehouse. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"

// NM_NPC 6: done (the records follow once stored), refused, not at a warehouse (NPC check or summoned service),
// another item request pending, a merge under way (answered again by NM_ITEM 4), the item password not opened.
enum class eWarehouseMoveResult : std::uint32_t
{
    Done = 0,
    Refused = 2,
    Pending = 3,
    NpcRefused = 4,
    Merging = 5,
    Locked = 6,
};

#pragma pack(push, 1)
// NM_NPC 5: `count` units (0: all) of the stack in `from` to `to`, one of the two in the warehouse.
struct MsgWarehouseMoveReq
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint16_t from;
    std::uint16_t to;
    std::uint16_t count;
};
static_assert(sizeof(MsgWarehouseMoveReq) == 12);

// NM_NPC 6: the stacks as stored, `count` wire records follow (1 for a whole stack, 2 for a part).
struct MsgWarehouseMoved
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t count;
};
static_assert(sizeof(MsgWarehouseMoved) == 10);
#pragma pack(pop)
