#pragma once
// NM_ITEM 24: a change item (a box) opened from the bag; it is used up and gives money and a random choice of the
// items its change row lists. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"

// Answers of NM_ITEM 25.
enum class eItemChangeResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // dead, not a usable bag item, engaged, overweight, no define or change row, or the post failed
    Pending = 2,
    OverLimit = 3, // a chosen item is at its possession limit
    PurseFull = 4,
    Sealed = 5,
    NoRoom = 6, // fewer empty bag slots than the row gives, or the chosen units do not all fit
};

#pragma pack(push, 1)
// NM_ITEM 24: open the change item in `slot`.
struct MsgItemChangeReq
{
    MsgHead head;
    std::uint16_t slot;
};
static_assert(sizeof(MsgItemChangeReq) == 4);

// NM_ITEM 25 (and the album's 89 and 112): the records a request stored, `count` wire records follow; a change
// sends the used box first (count 0 when its last unit went).
struct MsgItemRecords
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t count;
};
static_assert(sizeof(MsgItemRecords) == 10);
#pragma pack(pop)
