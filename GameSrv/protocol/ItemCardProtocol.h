#pragma once
// Cards in an item's card positions: a card put into a position that takes it (NM_ITEM 22), one more position opened
// with a slot tool (NM_ITEMEXT 8), a card placed freely with a placement tool (NM_ITEMEXT 11). Shared by the server,
// its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/ItemGrantProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"

// The card word of a position a slot tool opened: no card yet, but open to every card.
inline constexpr std::int32_t CARD_POSITION_OPEN = 1;

// Answers of NM_ITEM 23.
enum class ePutCardResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // dead, not usable bag items, engaged, a position outside 1 to 5, no card or position that fits
    Pending = 2,
    Sealed = 3,
};

// Answers of NM_ITEMEXT 9.
enum class eAddCardSlotResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // dead, not usable bag items, engaged, not a slot tool, no limit or card-slot row
    Pending = 2,
    Sealed = 3,
    NotEquipment = 4,
    LevelBand = 5, // the item's level lies outside the tool's band
    AlreadyOpen = 6,
};

// Answers of NM_ITEMEXT 12.
enum class eFreePutCardResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // dead, not bag items, engaged, a position outside 1 to 5, not a placement tool, no card-slot row
    Pending = 2,
    Sealed = 3,
    NotEquipment = 4,
    FitsAnyway = 5, // the ordinary placement takes this card
    NoPosition = 6,
};

#pragma pack(push, 1)
// NM_ITEM 22: the card of `cardSlot` into `position` (1 to 5) of the item of `itemSlot`.
struct MsgPutCardReq
{
    MsgHead head;
    std::uint16_t itemSlot;
    std::uint8_t position;
    std::uint16_t cardSlot;
};
static_assert(sizeof(MsgPutCardReq) == 7);

// NM_ITEMEXT 8: the slot tool of `toolSlot` opens the next position of the item of `itemSlot`.
struct MsgAddCardSlotReq
{
    MsgHead head;
    std::uint16_t toolSlot;
    std::uint16_t itemSlot;
};
static_assert(sizeof(MsgAddCardSlotReq) == 6);

// NM_ITEMEXT 11: the placement tool of `toolSlot` puts the card of `cardSlot` into `position` of the item.
struct MsgFreePutCardReq
{
    MsgHead head;
    std::uint16_t toolSlot;
    std::uint16_t itemSlot;
    std::uint16_t cardSlot;
    std::uint8_t position;
};
static_assert(sizeof(MsgFreePutCardReq) == 9);

// NM_ITEM 23, NM_ITEMEXT 9 and 12 once stored: `count` wire records of the changed records follow (count 0: the
// record went).
struct MsgCardRecords
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t count;
};
static_assert(sizeof(MsgCardRecords) == 7);
#pragma pack(pop)
