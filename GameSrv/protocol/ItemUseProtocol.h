#pragma once
// NM_ITEM 7 and 106, NM_TRADE 0 and 5: a bag item used for what its kind does (a potion's influence, the stored
// experience, a bigger bag, a summon) and the warehouse, mailbox or consignment agent a summoning item opens.
// Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"

enum eItemUseProtocol : std::uint8_t
{
    NM_ITEM_USE_REQ = 7,                // u32 target kind (1 self, 2 player, 3 monster), u32 target id, u16 slot -> 8
    NM_ITEM_USE_RESULT = 8,             // u32 code, 0 once the unit is used
    NM_ITEM_SUMMON_WAREHOUSE_REQ = 106, // u16 slot -> 107
    NM_ITEM_SUMMON_WAREHOUSE = 107,     // u32 code; 0 and 2 carry the item's wire record
    NM_ITEM_SUMMON_WAREHOUSE_SEEN = 108, // to the others in sight: u32 the character's object id
};

// NM_TRADE (category 29): the mailbox and the consignment agent a summoning item opens.
enum eItemSummonTradeProtocol : std::uint8_t
{
    NM_TRADE_SUMMON_POST_REQ = 0,  // u16 slot -> 1
    NM_TRADE_SUMMON_POST = 1,      // u32 code; 0 and 2 carry the item's wire record, 0 the mail list after
    NM_TRADE_SUMMON_POST_SEEN = 2, // to the others in sight: u32 the character's object id
    NM_TRADE_SUMMON_AGENT_REQ = 5, // u16 slot -> 6
    NM_TRADE_SUMMON_AGENT = 6,     // u32 code; 0 and 2: MsgItemSummonedAgent and the owner's entries
    NM_TRADE_SUMMON_AGENT_SEEN = 7, // to the others in sight: u32 the character's object id
};

// Answers of NM_ITEM 8.
enum class eItemUseResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
    Pending = 2,
    CoolingDown = 3,
    TitleHeld = 4,
    LargestSize = 5,
    Sealed = 9,
    NoStoredExp = 10,
    FirstMapSummon = 14,
    FirstMapGroupSummon = 15,
};

// Answers of the summoning items (NM_ITEM 107, NM_TRADE 1 and 6): the service opened after the use, refused, the
// service opened by a lasting item (kept), the character could not stop, the item password, sealed.
enum class eItemSummonResult : std::uint32_t
{
    Done = 0,
    Kept = 1,
    NotStopped = 2,
    Refused = 3,
    Sealed = 4,
    Locked = 6,
};

#pragma pack(push, 1)
struct MsgItemUseReq
{
    MsgHead head;
    std::uint32_t targetKind;
    std::uint32_t targetId;
    std::uint16_t slot;
};
static_assert(sizeof(MsgItemUseReq) == 12);

struct MsgItemSummonReq
{
    MsgHead head;
    std::uint16_t slot;
};
static_assert(sizeof(MsgItemSummonReq) == 4);

// NM_ITEM 107 (and NM_TRADE 1's head): the code and the used item as it is now.
struct MsgItemSummoned
{
    MsgHead head;
    std::uint32_t result;
    ItemWireRecord item;
};
static_assert(sizeof(MsgItemSummoned) == 49);
// NM_ITEM 108: the others in sight see a character open its summoned warehouse.
struct MsgItemSummonSeen
{
    MsgHead head;
    std::uint32_t objectId;
};
static_assert(sizeof(MsgItemSummonSeen) == 6);

// NM_TRADE 6: the code, the used item as it is now and the owner's first page; `count` entries of 55 bytes follow.
struct MsgItemSummonedAgent
{
    MsgHead head;
    std::uint32_t result;
    ItemWireRecord item;
    std::uint32_t page;
    std::uint32_t pages;
    std::uint32_t count;
};
static_assert(sizeof(MsgItemSummonedAgent) == 61);
#pragma pack(pop)
