#pragma once
// The rows the inventory loads read behind their load record (sCharacterLoadRecord: character, row count).
#include <cstdint>

#pragma pack(push, 1)

// 0x2050 GP_INVENTORY_SELECT: whole TB_INVENTORY records, at most one per slot.
inline constexpr std::uint32_t INVENTORY_SELECT_MAX_ROWS = 608;

// 0x2053 GP_INVENTORY_COOLTIME_SELECT: one saved cool time.
struct InventoryCooltimeRow
{
    std::uint32_t itemIndex;
    std::uint32_t group;
    std::uint32_t durationMs;
    std::uint32_t remainingMs;
};
static_assert(sizeof(InventoryCooltimeRow) == 16);

// 0x2069 GP_ITEM_BILL_SELECT (and the cash-box load): one running bill.
struct ItemBillRow
{
    std::uint32_t billIdx;
    std::uint8_t kind;
    std::uint32_t periodSeconds;    // calendar bills: seconds to their end
    std::uint32_t remainingSeconds; // playing-time bills: seconds of play left
    std::uint32_t inventoryIdx;
    std::uint8_t state;
};
static_assert(sizeof(ItemBillRow) == 18);

// The most rows of both that one buffer takes behind the load record.
inline constexpr std::uint32_t INVENTORY_COOLTIME_MAX_ROWS = (32'768 - 8) / sizeof(InventoryCooltimeRow);
inline constexpr std::uint32_t ITEM_BILL_MAX_ROWS = (32'768 - 8) / sizeof(ItemBillRow);

#pragma pack(pop)
