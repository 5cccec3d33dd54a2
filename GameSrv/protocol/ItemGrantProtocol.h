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
    X(NM_ITEMEXT_DISJOINT_START_REQ, 0) /* MsgDisjoinStartReq (ItemDisjoinProtocol.h) -> 1 */                          \
    X(NM_ITEMEXT_DISJOINT_START_RESULT, 1) /* u32 code, 0 once the wait runs */                                        \
    X(NM_ITEMEXT_DISJOINT_CANCEL_REQ, 2) /* no body -> 3 */                                                            \
    X(NM_ITEMEXT_DISJOINT_CANCEL_RESULT, 3) /* u32 1 while the disjoin's answer is still to come, else 0 */            \
    X(NM_ITEMEXT_DISJOINT_END, 4) /* MsgDisjoinEnd and its results once stored; a failed end: u32 code */              \
    X(NM_ITEMEXT_DISJOINT_GET_REQ, 5) /* MsgDisjoinGetReq -> 7 at once, then 6 once stored */                          \
    X(NM_ITEMEXT_DISJOINT_GET_RESULT, 6) /* MsgDisjoinGot and n wire records; a refusal: u32 code */                   \
    X(NM_ITEMEXT_DISJOINT_LIST, 7) /* MsgDisjoinList: the results still waiting */                                     \
    X(NM_ITEMEXT_ADD_CARDSLOT_REQ, 8) /* MsgAddCardSlotReq (ItemCardProtocol.h) -> 9 */                                \
    X(NM_ITEMEXT_ADD_CARDSLOT_RESULT, 9) /* MsgCardRecords and n wire records; a refusal: u32 code */                  \
    X(NM_ITEMEXT_FREE_PUT_CARD_REQ, 11) /* MsgFreePutCardReq -> 12 */                                                  \
    X(NM_ITEMEXT_FREE_PUT_CARD_RESULT, 12) /* MsgCardRecords and n wire records; a refusal: u32 code */                \
    X(NM_ITEMEXT_SEAL_ON_REQ, 13) /* MsgItemSealOnReq (ItemSealProtocol.h): u16 paper slot, u16 item slot -> 14 */     \
    X(NM_ITEMEXT_SEAL_ON_RESULT, 14) /* MsgItemSealOnResult and n wire records; a refusal: u32 code */                 \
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
