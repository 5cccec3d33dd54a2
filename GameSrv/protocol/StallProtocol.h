#pragma once
// NM_ITEM 45 to 69: a character's stall, its visitors and the purchases from it. Shared by the server, its tests and
// the test kit. NM_ITEM 47, the title shown around the owner, is NM_ITEM_STALL_TITLE (ItemProtocol.h).
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"

inline constexpr std::uint32_t STALL_ENTRIES = 10;
inline constexpr std::uint32_t STALL_VISITORS = 10;
inline constexpr std::uint32_t STALL_TITLE_UNITS = 51; // 50 characters and the terminating 0

enum eStallProtocol : std::uint8_t
{
    NM_ITEM_STALL_OPEN_REQ = 45,     // title -> 46; the others around get 47
    NM_ITEM_STALL_OPEN_RESULT = 46,  // u32 code
    NM_ITEM_STALL_CLOSE_REQ = 48,    // no body -> 49; the others around get 50
    NM_ITEM_STALL_CLOSE_RESULT = 49, // u32 code
    NM_ITEM_STALL_CLOSED = 50,       // u32 owner id
    NM_ITEM_STALL_TITLE_REQ = 51,    // title -> 52; the others around get 53
    NM_ITEM_STALL_TITLE_RESULT = 52,
    NM_ITEM_STALL_TITLE_CHANGED = 53, // u32 owner id, the title
    NM_ITEM_STALL_ADD_REQ = 54,       // u16 bag slot, u32 unit price -> 55; visitors get 56
    NM_ITEM_STALL_ADD_RESULT = 55,
    NM_ITEM_STALL_ON_SALE = 56, // to visitors: an entry put on sale or changed
    NM_ITEM_STALL_DEL_REQ = 57, // u16 bag slot -> 58; visitors get 59
    NM_ITEM_STALL_DEL_RESULT = 58,
    NM_ITEM_STALL_OFF_SALE = 59, // to visitors: an entry taken off or sold out
    NM_ITEM_STALL_HOLD_REQ = 60, // u16 bag slot -> 61; visitors get 62
    NM_ITEM_STALL_HOLD_RESULT = 61,
    NM_ITEM_STALL_ON_HOLD = 62,
    NM_ITEM_STALL_SOLD = 63,        // to the seller after a sale
    NM_ITEM_STALL_VISIT_REQ = 64,   // u8 object type, u32 owner id -> 65
    NM_ITEM_STALL_CONTENTS = 65,    // u32 0, title, u8 n, n entries
    NM_ITEM_STALL_LEAVE_REQ = 66,   // no body -> 67
    NM_ITEM_STALL_LEAVE_RESULT = 67, // u32 code; 2 when the owner closed the stall
    NM_ITEM_STALL_BUY_REQ = 68,     // u16 seller's bag slot, u16 count -> 69 once stored
    NM_ITEM_STALL_BUY_RESULT = 69,
};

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
