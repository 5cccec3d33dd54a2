#pragma once
// Items the database grants into the cash box: an NPC's event items (NM_NPC 57 -> 58), the internet-cafe gift's
// notice (NM_PLAYEREXT 38) and the hourly items' notice (NM_ITEMEXT 17). The home of the NM_ITEMEXT numbers. Shared
// by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"

// The NM_ITEMEXT protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_ITEMEXT(X)                                                                                             \
    X(NM_ITEMEXT_SEAL_OFF_REQ, 15) /* MsgItemSealOffReq (ItemSealProtocol.h): u16 slot -> 16 */                        \
    X(NM_ITEMEXT_SEAL_OFF_RESULT, 16) /* MsgItemSealOffResult, or the refusal's u32 code */                            \
    X(NM_ITEMEXT_TIME_EVENT_ITEMS, 17) /* MsgTimeEventItems and its item ids */
NYRA_PROTOCOL_ENUM(eItemExtProtocol, NYRA_NM_ITEMEXT);

// NM_NPC 58: the refusals; a granted event answers the procedure's word (0 granted, 3 nothing left to give).
enum class eNpcEventItemResult : std::uint32_t
{
    Done = 0,
    Refused = 1,    // busy, dead, an event kind outside 1 to 3, the request did not go
    NpcRefused = 2, // the NPC check
    NothingToGive = 3,
};

#pragma pack(push, 1)
struct MsgNpcEventItemReq
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint32_t kind;
};
static_assert(sizeof(MsgNpcEventItemReq) == 10);

// NM_ITEMEXT 17: `count` u32 item ids follow.
struct MsgTimeEventItems
{
    MsgHead head;
    std::uint8_t count;
};
static_assert(sizeof(MsgTimeEventItems) == 3);
#pragma pack(pop)
