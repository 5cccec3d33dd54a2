#pragma once
// NM_NPC (category 5): the NPCs of the map a character is on. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

enum eNpcProtocol : std::uint8_t
{
    NM_NPC_MODEL_LIST = 0, // MsgModelListHead
    NM_NPC_LIST = 1,       // MsgNpcListHead, count records: the NPCs of the map entered
    NM_NPC_TALK_END = 52,  // the talk with an NPC ends (no body)
    NM_NPC_APPEAR = 53,    // u32 count 1, one record
    NM_NPC_DISAPPEAR = 54, // u32 object id
};

#pragma pack(push, 1)
// One NPC as the client sees it.
struct NpcWireRecord
{
    std::uint32_t objectId;
    std::uint32_t npcNumber;
    std::uint8_t reserved[2];
    float x;
    float y;
    float direction;
};
static_assert(sizeof(NpcWireRecord) == 22);

// NM_NPC 1: the NPCs of the map entered, then count records.
struct MsgNpcListHead
{
    MsgHead head;
    std::uint32_t count;
};
static_assert(sizeof(MsgNpcListHead) == 6);

// NM_NPC 53: one NPC comes into sight.
struct MsgNpcAppear
{
    MsgHead head;
    std::uint32_t count; // always 1
    NpcWireRecord record;
};
static_assert(sizeof(MsgNpcAppear) == 28);
#pragma pack(pop)
