#pragma once
// Where a character's 608 inventory records lie: every container is a fixed range of slot numbers, and the bag,
// the warehouse and the extra equipment slots open up to a per-character last slot.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"

// The record as memory, requests, results and the database row share it: the define row at 4, the item id at 8,
// the slot at 12, the count at 14, the engaged mark at 45; and the 43-byte form the client gets.
static_assert(offsetof(TB_INVENTORY, itemIdx) == 4 && offsetof(TB_INVENTORY, itemId) == 8);
static_assert(offsetof(TB_INVENTORY, slot) == 12 && offsetof(TB_INVENTORY, count) == 14);
static_assert(offsetof(TB_INVENTORY, value16) == 16 && offsetof(TB_INVENTORY, value41) == 41);
static_assert(offsetof(TB_INVENTORY, value42) == 42 && offsetof(TB_INVENTORY, value44) == 44);
static_assert(offsetof(TB_INVENTORY, value46) == 46);
static_assert(offsetof(ItemWireRecord, itemId) == 4 && offsetof(ItemWireRecord, slot) == 8);
static_assert(offsetof(ItemWireRecord, count) == 10 && offsetof(ItemWireRecord, value12) == 12);
static_assert(offsetof(ItemWireRecord, value37) == 37 && offsetof(ItemWireRecord, value38) == 38);
static_assert(offsetof(ItemWireRecord, value40) == 40);

namespace inventory
{
inline constexpr std::uint16_t SLOTS = 608;
inline constexpr std::uint16_t EQUIP_LAST = 24;
inline constexpr std::uint16_t EXTRA_FIRST = 10; // extra equipment slots 10 to 12, opened one by one
inline constexpr std::uint16_t EXTRA_LAST = 12;
inline constexpr std::uint16_t BAG_FIRST = 33;
inline constexpr std::uint16_t BAG_LAST = 132;
inline constexpr std::uint16_t SPECIAL_FIRST = 133; // the special bag
inline constexpr std::uint16_t SPECIAL_LAST = 157;
inline constexpr std::uint16_t WAREHOUSE_FIRST = 158;
inline constexpr std::uint16_t WAREHOUSE_LAST = 257;
inline constexpr std::uint16_t TAROT_FIRST = 258;
inline constexpr std::uint16_t TAROT_LAST = 357; // also the last slot a request may name and the client is shown
inline constexpr std::uint16_t CASH_FIRST = 358;
inline constexpr std::uint16_t CASH_LAST = 457;
inline constexpr std::uint16_t GUILD_FIRST = 458;

// The size steps: each expansion opens 25 more bag or warehouse slots, or one more extra equipment slot.
inline constexpr std::uint16_t BAG_END_FIRST = 57;
inline constexpr std::uint16_t WAREHOUSE_END_FIRST = 182;
inline constexpr std::uint16_t WEAR_END_FIRST = 9;
inline constexpr std::uint16_t SIZE_STEP = 25;

// The idx of a record placed in memory whose row the database has not answered yet.
inline constexpr std::int32_t NOT_STORED_YET = 0x7FFFFFFF;
} // namespace inventory

// The last open slot of each growing range.
struct InventoryCaps
{
    std::uint16_t wearEnd = inventory::WEAR_END_FIRST;
    std::uint16_t bagEnd = inventory::BAG_END_FIRST;
    std::uint16_t warehouseEnd = inventory::WAREHOUSE_END_FIRST;

    bool IsBagIndex(std::uint32_t slot) const { return slot >= inventory::BAG_FIRST && slot <= bagEnd; }
    bool IsWarehouseIndex(std::uint32_t slot) const
    {
        return slot >= inventory::WAREHOUSE_FIRST && slot <= warehouseEnd;
    }
    bool IsEquipSlotOpen(std::uint32_t slot) const
    {
        return slot <= inventory::EQUIP_LAST && (slot <= wearEnd || slot > inventory::EXTRA_LAST);
    }
    // A slot a client request may name: up to the album's end, and not an unopened slot of a growing range.
    bool IsValidInventoryIndex(std::uint32_t slot) const
    {
        if (slot > inventory::TAROT_LAST)
            return false;
        if (slot > wearEnd && slot <= inventory::EXTRA_LAST)
            return false;
        if (slot > bagEnd && slot < inventory::SPECIAL_FIRST)
            return false;
        return !(slot > warehouseEnd && slot < inventory::TAROT_FIRST);
    }
};

inline bool IsCashIndex(std::uint32_t slot)
{
    return slot >= inventory::CASH_FIRST && slot <= inventory::CASH_LAST;
}
inline bool IsTarotIndex(std::uint32_t slot)
{
    return slot >= inventory::TAROT_FIRST && slot <= inventory::TAROT_LAST;
}
// A record holds an item; a missing record does not.
inline bool IsInventorySlotUsed(const TB_INVENTORY* record)
{
    return record && record->idx >= 1 && record->count > 0;
}
