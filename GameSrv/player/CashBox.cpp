/*
 * Rebuilds the cash box slots in memory from loaded rows and lists them for the client. Loading
 * packs the accepted rows from the first slot on, starts the timers of billed items on the way and
 * then blanks the remaining slots, so nothing of an earlier load stays behind. Listing reads those
 * slots back and passes over the empty ones.
 */
#include "GameSrv/player/CashBox.h"

#include <algorithm>

#include "GameSrv/data/ItemKinds.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/ItemTimers.h"
#include "GameSrv/player/PlayerInventory.h"

namespace
{
// Only the first entries of the internet-cafe list are handed out.
constexpr std::uint32_t CAFE_ITEMS_HANDED_OUT = 10;
// A row whose bill has this state still gets a slot, but its bill is not loaded into the timers.
constexpr std::uint8_t BILL_NOT_RUN = 3;

bool IsHandedOutCafeItem(std::int32_t itemId)
{
    // Without an item manager no item counts as handed out, so cafe rows are refused.
    const cItemManager* items = ITEMMANAGER;
    if (!items)
        return false;
    const auto listed = static_cast<std::uint32_t>(std::min<std::size_t>(items->GetPCItemCount(), CAFE_ITEMS_HANDED_OUT));
    for (std::uint32_t i = 0; i < listed; ++i)
        if (const PCItemEntry* entry = items->GetPCItemEntry(i);
            entry && static_cast<std::int32_t>(entry->mItemId) == itemId)
            return true;
    return false;
}
} // namespace

std::vector<TB_INVENTORY> LoadCashBox(cPlayerInventory& inventory, cItemTimers& timers,
                                      std::span<const InventoryCashRow> rows, const CashBoxLoad& load)
{
    std::vector<TB_INVENTORY> refused;
    std::uint32_t slot = inventory::CASH_FIRST;
    for (const InventoryCashRow& row : rows)
    {
        // Rows beyond the last slot are neither placed nor returned as refused.
        if (slot > inventory::CASH_LAST)
            break;
        const TB_INVENTORY& item = row.item;
        if (item.value44 == CAFE_ORIGIN && (!load.cafeMember || !IsHandedOutCafeItem(item.itemId)))
        {
            refused.push_back(item);
            continue;
        }
        if (item.slot == CASH_STORED_SLOT && row.hasBill != 0 && row.billState != BILL_NOT_RUN && item.value41 == 0)
        {
            // A bill without time is no item to show.
            if (row.bill.periodSeconds < 1)
                continue;
            timers.LoadBill(row.bill, load.now);
        }
        TB_INVENTORY placed = item;
        // The slot comes from the running position, not from the row: if the second of three rows
        // is refused, the third lands in CASH_FIRST + 1.
        placed.slot = static_cast<std::int16_t>(slot);
        *inventory.Slot(slot++) = placed;
    }
    for (; slot <= inventory::CASH_LAST; ++slot)
        *inventory.Slot(slot) = TB_INVENTORY{};
    return refused;
}

std::vector<ItemCashEntry> CashBoxEntries(const cPlayerInventory& inventory)
{
    std::vector<ItemCashEntry> entries;
    for (std::uint32_t slot = inventory::CASH_FIRST; slot <= inventory::CASH_LAST; ++slot)
    {
        const TB_INVENTORY* item = inventory.Slot(slot);
        if (!IsInventorySlotUsed(item))
            continue;
        entries.push_back({item->idx, item->itemId, static_cast<std::uint16_t>(slot),
                           static_cast<std::uint16_t>(item->count), item->value41, {}, item->value44});
    }
    return entries;
}
