#pragma once
// NM_ITEMEXT 15: an item sealed with seal papers opened from the bag. Shared by the server, its tests and the test
// kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/ItemGrantProtocol.h"

// Answers of NM_ITEMEXT 16.
enum class eSealOffResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // a request in flight, not a bag slot, an empty or engaged record, or the post failed
    NotPaperSealed = 2,
};

#pragma pack(push, 1)
struct MsgItemSealOffReq
{
    MsgHead head;
    std::uint16_t slot;
};
static_assert(sizeof(MsgItemSealOffReq) == 4);

// NM_ITEMEXT 16 once stored: the record as it now stands.
struct MsgItemSealOffResult
{
    MsgHead head;
    std::uint32_t result;
    ItemWireRecord item;
};
static_assert(sizeof(MsgItemSealOffResult) == 49);
#pragma pack(pop)
