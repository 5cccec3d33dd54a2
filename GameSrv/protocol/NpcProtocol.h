#pragma once
// NM_NPC (category 5): the NPCs of the map a character is on. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

enum eNpcProtocol : std::uint8_t
{
    NM_NPC_MODEL_LIST = 0, // MsgModelListHead
    NM_NPC_LIST = 1,       // MsgNpcListHead, count records: the NPCs of the map entered
    NM_NPC_TALK_REQ = 2,   // MsgNpcTalkReq
    NM_NPC_TALK_RESULT = 3, // MsgNpcTalkResult
    NM_NPC_TALK_NOTICE = 4, // MsgNpcTalkNotice, to the others in sight
    NM_NPC_ITEM_SELL_REQ = 7,    // MsgNpcItemSellReq
    NM_NPC_ITEM_SELL_RESULT = 8, // MsgNpcShopResult and the stored records, or MsgResult on a refusal
    NM_NPC_ITEM_BUY_REQ = 9,     // MsgNpcItemBuyReq
    NM_NPC_ITEM_BUY_RESULT = 10, // as 8
    NM_NPC_DEPOSIT_REQ = 11,    // MsgNpcMoneyReq: purse to warehouse
    NM_NPC_DEPOSIT_RESULT = 12, // MsgResult
    NM_NPC_WITHDRAW_REQ = 13,   // MsgNpcMoneyReq: warehouse to purse
    NM_NPC_WITHDRAW_RESULT = 14,
    NM_NPC_CLOSE_REQ = 49,    // no body: the NPC window closes
    NM_NPC_CLOSE_NOTICE = 51, // MsgNpcCloseNotice, to the others in sight
    NM_NPC_TALK_END = 52,  // the talk with an NPC ends (no body)
    NM_NPC_APPEAR = 53,    // u32 count 1, one record
    NM_NPC_DISAPPEAR = 54, // u32 object id
};

// The talk types of an NPC request (the NPC function the player asks for; 1 to 17 besides these use their number).
enum eNpcTalkType : std::uint32_t
{
    eNPCTALK_OPEN = 0,
    NPCTALK_BUY = 1,
    NPCTALK_SELL = 2,
    NPCTALK_WAREHOUSE = 3,
    NPCTALK_QUEST_START = 4,
    NPCTALK_QUEST_END = 5,
    NPCTALK_ITEM_AGENT = 9,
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

// NM_NPC 2: talk to an NPC (its object id).
struct MsgNpcTalkReq
{
    MsgHead head;
    std::uint32_t npcId;
};
static_assert(sizeof(MsgNpcTalkReq) == 6);

// NM_NPC 3: the NPC check's value, the NPC and where the character stands.
struct MsgNpcTalkResult
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t npcId;
    float x;
    float y;
};
static_assert(sizeof(MsgNpcTalkResult) == 18);

// NM_NPC 4: a character in sight talks to an NPC (the first word is always 0).
struct MsgNpcTalkNotice
{
    MsgHead head;
    std::uint32_t zero;
    std::uint32_t objectId;
    float x;
    float y;
};
static_assert(sizeof(MsgNpcTalkNotice) == 18);

// NM_NPC 51: a character in sight closed its NPC window (the first word is always 0).
struct MsgNpcCloseNotice
{
    MsgHead head;
    std::uint32_t zero;
    std::uint32_t objectId;
};
static_assert(sizeof(MsgNpcCloseNotice) == 10);

// NM_NPC 11 deposit, 13 withdraw: the warehouse keeper (any value at a summoned warehouse) and the amount.
struct MsgNpcMoneyReq
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint32_t amount;
};
static_assert(sizeof(MsgNpcMoneyReq) == 10);

// NM_NPC 7: sell units of a bag stack to the NPC.
struct MsgNpcItemSellReq
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint16_t slot;
    std::uint16_t count;
};
static_assert(sizeof(MsgNpcItemSellReq) == 10);

// NM_NPC 9: buy units of an item from a tab of the NPC's store.
struct MsgNpcItemBuyReq
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint32_t itemId;
    std::uint32_t tab;
    std::uint16_t count;
};
static_assert(sizeof(MsgNpcItemBuyReq) == 16);

// NM_NPC 8 and 10 once stored: result 0, then `count` ItemWireRecords, the records the shop changed as stored
// (count 0: gone).
struct MsgNpcShopResult
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t count;
};
static_assert(sizeof(MsgNpcShopResult) == 7);
#pragma pack(pop)
