#pragma once
// NM_ITEM 1 and 98 to 100: the item cool times and the bills of timed items as the client is shown them; NM_ITEM 12:
// the active weapon pair after a switch. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

#pragma pack(push, 1)
// NM_ITEM 1 (u32 n first): one running cool time.
struct ItemCoolTimeEntry
{
    std::uint32_t itemIndex;
    std::uint32_t group;
    std::uint32_t remainingMs; // whole seconds left x 1000
    std::uint32_t durationMs;
};
static_assert(sizeof(ItemCoolTimeEntry) == 16);

// NM_ITEM 98 (u32 n first) and 99: one running bill.
struct ItemBillEntry
{
    std::uint32_t billIdx;
    std::uint8_t kind; // 1, 3 a calendar bill; 2 playing time
    std::int64_t expiry; // calendar seconds
    std::uint32_t remaining; // seconds of playing time left
    std::uint32_t inventoryIdx;
};
static_assert(sizeof(ItemBillEntry) == 21);

// NM_ITEM 99: the bill of an open item of the cash box.
struct MsgItemBill
{
    MsgHead head;
    ItemBillEntry bill;
};
static_assert(sizeof(MsgItemBill) == 23);

// NM_ITEM 100: the bill ended and its item is gone.
struct MsgItemBillEnd
{
    MsgHead head;
    std::uint32_t billIdx;
};
static_assert(sizeof(MsgItemBillEnd) == 6);
// NM_ITEM 12: the weapon pair switched.
struct MsgItemWeapon
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t activeWeapon; // 1: slots 13 and 14, 0: 15 and 16
};
static_assert(sizeof(MsgItemWeapon) == 10);
#pragma pack(pop)
