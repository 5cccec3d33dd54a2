#pragma once
// NM_ITEM 88 and 111: the album's collection. A collection item from the bag goes into a collection position of
// its page; a page whose 22 card positions are all filled is exchanged for the page's reward at one unit of each
// card. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"

// Answers of NM_ITEM 89.
enum class eItemCollectResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // dead, bad slots, not a collection item of that page, not usable, or the post failed
    Pending = 2,
    Sealed = 3,
    Busy = 4, // the stop sub-state is 5 or 2
};

// Answers of NM_ITEM 112.
enum class eCollectChangeResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // dead, busy, overweight, no reward define, or the post failed
    Pending = 2,
    BadPage = 3,
    PageNotFull = 4,
    NoRoom = 5,
    OverLimit = 6, // the reward is at its possession limit
};

#pragma pack(push, 1)
struct MsgItemCollectReq
{
    MsgHead head;
    std::uint16_t bagSlot;
    std::uint16_t albumSlot;
};
static_assert(sizeof(MsgItemCollectReq) == 6);

struct MsgItemCollectChangeReq
{
    MsgHead head;
    std::int8_t page;
};
static_assert(sizeof(MsgItemCollectChangeReq) == 3);

#pragma pack(pop)
