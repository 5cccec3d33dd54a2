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

// The talk types of an NPC request (the NPC function the player asks for; 1 to 17 besides these use their number).
enum eNpcTalkType : std::uint32_t
{
    eNPCTALK_OPEN = 0,
    NPCTALK_QUEST_START = 4,
    NPCTALK_QUEST_END = 5,
    eNPCTALK_MAIL = 11,
    NPCTALK_LAST = 17,
};
// The NPC check's answers; each request turns them into its own refusal codes.
enum eNpcTalkResult : std::uint32_t
{
    NPCTALK_OK = 0,
    NPCTALK_FAR = 1,
    NPCTALK_BUSY = 2,
    NPCTALK_OTHER_NPC = 3,
    NPCTALK_NO_FUNC = 4,
    NPCTALK_ALREADY = 5,
    NPCTALK_ITEM_LOCKED = 6, // the item password is on and not unlocked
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

#pragma pack(push, 1)
// NM_NPC 2 talk to an NPC, and its reply 3 (the check's value, the NPC, the player's position).
inline constexpr std::uint8_t NM_NPC_TALK_REQ = 2;
inline constexpr std::uint8_t NM_NPC_TALK_RESULT = 3;
inline constexpr std::uint8_t NM_NPC_TALK_SEEN = 4; // to the players around: the same fields, the player's id
struct MsgNpcTalkReq
{
    MsgHead head;
    std::uint32_t npcId;
};
static_assert(sizeof(MsgNpcTalkReq) == 6);
struct MsgNpcTalk
{
    MsgHead head;
    std::uint32_t value; // the check's value; in notice 4 the NPC
    std::uint32_t id;    // the NPC; in notice 4 the player
    float x;
    float y;
};
static_assert(sizeof(MsgNpcTalk) == 18);
#pragma pack(pop)
