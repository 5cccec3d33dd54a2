#pragma once
// NM_ITEMEXT 0 to 7: an item disjoined at an NPC for its fee, after a wait; its results wait in a list of at most six
// entries until they are taken into the bag. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/ItemGrantProtocol.h"

// The entries a disjoin's results fill at most.
inline constexpr std::uint32_t DISJOINT_RESULTS = 6;
// A take of every waiting result.
inline constexpr std::uint32_t DISJOINT_GET_ALL = 0xFFFFFFFFu;

// Answers of NM_ITEMEXT 1.
enum class eDisjoinStartResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // dead, not a usable bag item, engaged, no disjoin row, the fee not payable
    Pending = 2, // an item request in flight, a disjoin already waiting, or results not taken yet
    Sealed = 4,
    ItemLocked = 5,
    NpcRefused = 6,
};

// Answers of NM_ITEMEXT 4 when the wait's end cannot disjoin (the wait is tried again on the next frame).
enum class eDisjoinEndResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
};

// Answers of NM_ITEMEXT 6.
enum class eDisjoinGetResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // busy, dead, nothing waiting, or the post did not go
    NoRoom = 2,  // nothing could be placed
    ItemLocked = 3,
    NpcRefused = 4,
};

#pragma pack(push, 1)
struct DisjoinEntry
{
    std::uint32_t itemId;
    std::uint16_t count;
};
static_assert(sizeof(DisjoinEntry) == 6);

// NM_ITEMEXT 0: disjoin the item of a bag slot at the NPC.
struct MsgDisjoinStartReq
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint16_t slot;
};
static_assert(sizeof(MsgDisjoinStartReq) == 8);

// NM_ITEMEXT 4 once stored: the disjoined record as it now stands (count 0 when its last unit went), then `count`
// entries.
struct MsgDisjoinEnd
{
    MsgHead head;
    std::uint32_t result;
    ItemWireRecord item;
    std::uint8_t count;
};
static_assert(sizeof(MsgDisjoinEnd) == 50);

// NM_ITEMEXT 5: the waiting results of one item id (DISJOINT_GET_ALL: all of them) into the bag.
struct MsgDisjoinGetReq
{
    MsgHead head;
    std::uint32_t itemId;
    std::uint32_t npcId;
};
static_assert(sizeof(MsgDisjoinGetReq) == 10);

// NM_ITEMEXT 6 once stored: `count` wire records of the stacks that took the units follow.
struct MsgDisjoinGot
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t count;
};
static_assert(sizeof(MsgDisjoinGot) == 7);

// NM_ITEMEXT 7: `count` entries still waiting follow.
struct MsgDisjoinList
{
    MsgHead head;
    std::uint8_t count;
};
static_assert(sizeof(MsgDisjoinList) == 3);
#pragma pack(pop)
