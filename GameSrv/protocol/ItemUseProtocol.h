#pragma once
// NM_ITEM 7 and 106, NM_TRADE 0 and 5: a bag item used for what its kind does (a potion's influence, the stored
// experience, a bigger bag, a summon) and the warehouse, mailbox or consignment agent a summoning item opens.
// Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"

// NM_TRADE (category 29): the mailbox and the consignment agent a summoning item opens.

// The NM_TRADE protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_TRADE(X)                                                                                               \
    X(NM_TRADE_SUMMON_POST_REQ, 0) /* u16 slot -> 1 */                                                                 \
    X(NM_TRADE_SUMMON_POST, 1) /* u32 code; 0 and 2 carry the item's wire record, 0 the mail list after */             \
    X(NM_TRADE_SUMMON_POST_SEEN, 2) /* to the others in sight: u32 the character's object id */                        \
    X(NM_TRADE_SUMMON_AGENT_REQ, 5) /* u16 slot -> 6 */                                                                \
    X(NM_TRADE_SUMMON_AGENT, 6) /* u32 code; 0 and 2: MsgItemSummonedAgent and the owner's entries */                  \
    X(NM_TRADE_SUMMON_AGENT_SEEN, 7) /* to the others in sight: u32 the character's object id */
NYRA_PROTOCOL_ENUM(eTradeProtocol, NYRA_NM_TRADE);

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
