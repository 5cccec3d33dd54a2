#pragma once
// NM_ITEM (category 6): the messages of the world server's item code so far (the bag and the moves in it, the
// stall title, the skill and theme resets by item). Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"

enum eItemProtocol : std::uint8_t
{
    NM_ITEM_INVENTORY = 0,
    NM_ITEM_COOLTIME = 1,       // the cool times running at the world entry
    NM_ITEM_MOVE_REQ = 2,       // move, exchange or merge: u16 from, u16 to -> 3
    NM_ITEM_MOVE_RESULT = 3,    // u32 code
    NM_ITEM_MERGE_RESULT = 4,   // u32 0 once the merge is stored
    NM_ITEM_DIVIDE_REQ = 5,     // split a stack: u16 from, u16 to, u16 count -> 6
    NM_ITEM_DIVIDE_RESULT = 6,  // u32 0, u32 2, the two stacks; a refusal: u32 code
    NM_ITEM_REMOVE_REQ = 9,     // destroy: u16 slot -> 10
    NM_ITEM_REMOVE_RESULT = 10, // u32 code, 0 once the item is gone
    NM_ITEM_WEAPON_REQ = 11,    // switch the active weapon pair: no body -> 12
    NM_ITEM_WEAPON_RESULT = 12, // u32 0, u32 the active pair
    NM_ITEM_STALL_TITLE = 47,
    NM_ITEM_SKILL_RESET = 93,
    NM_ITEM_CASH_REQ = 96,      // open the cash box: no body -> 97
    NM_ITEM_CASH = 97,          // u32 0, u32 n, n cash-box entries
    NM_ITEM_BILL_LIST = 98,     // the running bills at the world entry
    NM_ITEM_BILL = 99,          // one bill of a cash-box item
    NM_ITEM_BILL_END = 100,     // u32 the bill that ended
    NM_ITEM_THEME_RESET = 102,
};

// Answers of the bag's requests (NM_ITEM 3, 6, 10): done, refused, another item request still pending, a merge under
// way (3, answered again by NM_ITEM 4), the item password not opened (destroy), the tarot busy (album moves).
enum class eItemMoveResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
    Pending = 2,
    Merging = 3,
    Locked = 3,
    TarotBusy = 6,
};

// Refusals of the cash box (NM_ITEM 97): another item request pending or the load not posted, the item password
// not opened.
enum class eCashBoxResult : std::uint32_t
{
    Refused = 1,
    Locked = 4,
};

// Result codes of the theme reset by item (NM_ITEM 102).
enum class eThemeResetResult : std::uint32_t
{
    Refused = 3,
    NoneLeft = 5,
};

#pragma pack(push, 1)
// NM_ITEM 0: the bag when the character enters the world; `count` wire records follow, slots 0 to 357 in order.
struct MsgInventory
{
    MsgHead head;
    std::uint32_t activeWeapon; // 1: slots 13 and 14 are the active weapon pair, 0: 15 and 16
    std::uint32_t count;
};
static_assert(sizeof(MsgInventory) == 10);

// NM_ITEM 97: the cash box, `count` entries follow (NM_ITEM 99 then shows the bill of each open billed item).
struct MsgItemCash
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t count;
};
static_assert(sizeof(MsgItemCash) == 10);

// NM_ITEM 97: one item of the cash box.
struct ItemCashEntry
{
    std::int32_t idx;
    std::int32_t itemId;
    std::uint16_t slot;
    std::uint16_t count;
    std::int8_t seal;
    std::uint8_t reserved[2];
    std::int8_t origin;
};
static_assert(sizeof(ItemCashEntry) == 16);

// NM_ITEM 2: move the item in `from` to `to` (an exchange when `to` holds an item, a merge of the same stack).
struct MsgItemMoveReq
{
    MsgHead head;
    std::uint16_t from;
    std::uint16_t to;
};
static_assert(sizeof(MsgItemMoveReq) == 6);

// NM_ITEM 5: split `count` units of the stack in `from` into the empty slot `to`.
struct MsgItemDivideReq
{
    MsgHead head;
    std::uint16_t from;
    std::uint16_t to;
    std::uint16_t count;
};
static_assert(sizeof(MsgItemDivideReq) == 8);

// NM_ITEM 6: the split stored: the two stacks as the database answered them.
struct MsgItemDivided
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t count; // 2
    ItemWireRecord items[2];
};
static_assert(sizeof(MsgItemDivided) == 96);

// NM_ITEM 9: destroy the item in `slot`.
struct MsgItemRemoveReq
{
    MsgHead head;
    std::uint16_t slot;
};
static_assert(sizeof(MsgItemRemoveReq) == 4);

// NM_ITEM 93: the used item's record after a skill reset.
struct MsgItemRecord
{
    MsgHead head;
    ItemWireRecord item;
};
static_assert(sizeof(MsgItemRecord) == 45);

// NM_ITEM 102: the theme reset done, with the used item and the new theme.
struct MsgThemeResetDone
{
    MsgHead head;
    std::uint32_t result;
    ItemWireRecord item;
    std::uint16_t themeHigh;
    std::uint8_t themeLow;
};
static_assert(sizeof(MsgThemeResetDone) == 52);
#pragma pack(pop)
