/*
 * Plans which slot records change when units of an item enter the bag, leaving the inventory
 * itself untouched. A first pass tops up stacks and a second opens new ones, both drawing on the
 * same number of units left. The results go into the caller's change list, which also marks slots
 * as taken, so successive calls with one list build on each other.
 */
#include "GameSrv/player/BagPlacement.h"

#include <algorithm>

#include "GameSrv/data/ItemRows.h"
#include "GameSrv/data/ItemSealFields.h"
#include "GameSrv/player/PlayerInventory.h"

std::int32_t PlaceInBag(const cPlayerInventory& inventory, const ItemDefineRow& define, std::int32_t count,
                        std::vector<cItemLedger::SlotContent>& changes, std::size_t maxChanges,
                        const cItemLedger* pending)
{
    // The inventory still shows a slot as it was before the planned changes, so the list has to be
    // searched or two calls could fill the same slot.
    const auto named = [&](std::uint16_t slot) {
        return (pending != nullptr && pending->IsPending(slot)) ||
               std::any_of(changes.begin(), changes.end(),
                           [&](const cItemLedger::SlotContent& c) { return c.slot == slot; });
    };
    // An item sold sealed arrives sealed, and its sealed units never top up an opened stack.
    const std::int8_t seal = ItemSoldSealed(define) ? SEAL_SOLD : SEAL_OPEN;
    std::int32_t left = count;
    const std::uint16_t first = IsSpecialBagItem(define) ? inventory::SPECIAL_FIRST : inventory::BAG_FIRST;
    for (const bool stack : {true, false})
    {
        std::uint16_t slot = first;
        std::int32_t placed = 0;
        // Entries already in the list on entry count toward the cap.
        while (left > 0 && changes.size() < maxChanges && inventory.FindSlot(define, slot, left, placed, stack))
        {
            if (named(slot) || (stack && inventory.Slot(slot)->value41 != seal))
            {
                ++slot;
                continue;
            }
            TB_INVENTORY filled = *inventory.Slot(slot);
            if (stack)
                filled.count = static_cast<std::int16_t>(filled.count + placed);
            else
            {
                // With a stack limit of 100, 250 units become new stacks of 100, 100 and 50.
                placed = std::min<std::int32_t>(left, define.mStackLimit);
                filled = TB_INVENTORY{};
                filled.idx = inventory::NOT_STORED_YET;
                filled.itemIdx = static_cast<std::int32_t>(define.mIdx);
                filled.itemId = static_cast<std::int32_t>(define.mItemId);
                filled.slot = static_cast<std::int16_t>(slot);
                filled.count = static_cast<std::int16_t>(placed);
                filled.value41 = seal;
            }
            if (placed > 0)
                changes.push_back({slot, filled});
            left -= placed;
            ++slot;
        }
    }
    // Less than count when the slots or the allowed changes run out.
    return count - left;
}
