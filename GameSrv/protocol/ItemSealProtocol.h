#pragma once
// Sealing: NM_ITEM 94 opens an item sold sealed, NM_ITEMEXT 13 seals an item with seal papers from the bag,
// NM_ITEMEXT 15 opens an item sealed with papers. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/ItemGrantProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"

// Answers of NM_ITEM 95.
enum class eSealOpenResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // a request in flight, not a bag slot, an empty or engaged record, no define, or the post failed
    NotSoldSealed = 2,
    NotSealed = 3,
};

// Answers of NM_ITEMEXT 14.
enum class eSealOnResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // a request in flight, not a bag slot, an engaged record, no define, not sealable, the paper not
                 // usable by the character, or the post failed
    CannotSeal = 2, // a timed item, no paper count, or a kind the paper does not seal
    NotPaper = 3,
    AlreadySealed = 4,
    SealCountReached = 5,
    TooFewPapers = 6,
    Sealed = 7, // the paper is sealed, or the item is sealed as sold
    Tradeable = 8,
};

// Answers of NM_ITEMEXT 16.
enum class eSealOffResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // a request in flight, not a bag slot, an empty or engaged record, or the post failed
    NotPaperSealed = 2,
};

#pragma pack(push, 1)
struct MsgItemSealOpenReq
{
    MsgHead head;
    std::uint16_t slot;
};
static_assert(sizeof(MsgItemSealOpenReq) == 4);

// NM_ITEM 95 once stored: the slot and its seal as it now stands.
struct MsgItemSealOpenResult
{
    MsgHead head;
    std::uint32_t result;
    std::uint16_t slot;
    std::int8_t seal;
};
static_assert(sizeof(MsgItemSealOpenResult) == 9);

struct MsgItemSealOnReq
{
    MsgHead head;
    std::uint16_t paperSlot;
    std::uint16_t itemSlot;
};
static_assert(sizeof(MsgItemSealOnReq) == 6);

// NM_ITEMEXT 14 once stored, followed by `count` wire records: the paper stacks used up (count 0), the stack used
// in part, then the item.
struct MsgItemSealOnResult
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t count;
};
static_assert(sizeof(MsgItemSealOnResult) == 7);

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
