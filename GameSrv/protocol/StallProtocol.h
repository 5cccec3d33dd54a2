#pragma once
// NM_ITEM 45 to 69: a character's stall, its visitors and the purchases from it. Shared by the server, its tests and
// the test kit. NM_ITEM 47, the title shown around the owner, is NM_ITEM_STALL_TITLE (ItemProtocol.h).
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"

inline constexpr std::uint32_t STALL_ENTRIES = 10;
inline constexpr std::uint32_t STALL_VISITORS = 10;
inline constexpr std::uint32_t STALL_TITLE_UNITS = 51; // 50 characters and the terminating 0

// The entries' states, on the wire too.
enum eStallEntryState : std::uint32_t
{
    STALL_ENTRY_FREE = 0,
    STALL_ENTRY_ON_SALE = 1,
    STALL_ENTRY_ON_HOLD = 2,
};

// Why a stall request is refused; the numbers are the wire codes.
enum class eStallResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
    Second = 2,       // open: already open; put on sale: above 1,000,000,000 in all, or not on hold; visit: full
    Locked = 3,       // open: the item password is on
    NotTradeable = 3, // put on sale
    OverLimit = 3,    // buy: past the buyer's possession limit
    SellerFull = 4,   // buy: the seller's purse cannot take the price
    BuyerLocked = 5,  // buy: the item password is on
    OwnerClosed = 2,  // NM_ITEM 67 to a visitor whose owner closed the stall
};

#pragma pack(push, 1)

// NM_ITEM 45 open, 51 title: the 51st unit is forced to 0.
struct MsgStallTitleReq
{
    MsgHead head;
    char16_t title[STALL_TITLE_UNITS];
};
static_assert(sizeof(MsgStallTitleReq) == 104);

// NM_ITEM 54.
struct MsgStallAddReq
{
    MsgHead head;
    std::uint16_t slot;
    std::uint32_t price;
};
static_assert(sizeof(MsgStallAddReq) == 8);

// NM_ITEM 57 take off, 60 hold.
struct MsgStallSlotReq
{
    MsgHead head;
    std::uint16_t slot;
};
static_assert(sizeof(MsgStallSlotReq) == 4);

// NM_ITEM 64.
struct MsgStallVisitReq
{
    MsgHead head;
    std::uint8_t objectType;
    std::uint32_t ownerId;
};
static_assert(sizeof(MsgStallVisitReq) == 7);

// NM_ITEM 68.
struct MsgStallBuyReq
{
    MsgHead head;
    std::uint16_t slot;
    std::uint16_t count;
};
static_assert(sizeof(MsgStallBuyReq) == 6);

// NM_ITEM 50.
struct MsgStallClosed
{
    MsgHead head;
    std::uint32_t ownerId;
};
static_assert(sizeof(MsgStallClosed) == 6);

struct StallEntryWire
{
    std::uint32_t state;
    ItemWireRecord item;
    std::uint32_t price;
};
static_assert(sizeof(StallEntryWire) == 51);

// NM_ITEM 65: sent with only the n entries used.
struct MsgStallContents
{
    MsgHead head;
    std::uint32_t result;
    char16_t title[STALL_TITLE_UNITS];
    std::uint8_t count;
    StallEntryWire entries[STALL_ENTRIES];
};
static_assert(offsetof(MsgStallContents, entries) == 109);

// NM_ITEM 56, 59, 62 to every visitor.
struct MsgStallChange
{
    MsgHead head;
    ItemWireRecord item;
    std::uint32_t price;
};
static_assert(sizeof(MsgStallChange) == 49);

// NM_ITEM 63 to the seller: the buyer's name and the sold record after the sale.
struct MsgStallSold
{
    MsgHead head;
    char16_t buyer[17];
    ItemWireRecord item;
};
static_assert(sizeof(MsgStallSold) == 79);

// NM_ITEM 69 to the buyer: the new record.
struct MsgStallBought
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t unused;
    ItemWireRecord item;
};
static_assert(sizeof(MsgStallBought) == 50);

#pragma pack(pop)
