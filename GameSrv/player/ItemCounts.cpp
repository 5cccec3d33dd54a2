/*
 * Adjusts an item's running totals by signed deltas and answers lookups from them; an item without
 * an entry reads as 0 units.
 */
#include "GameSrv/player/ItemCounts.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/player/InventorySlots.h"
#include "GameSrv/services/ServerLog.h"

void cItemCounts::Update(std::uint32_t itemIndex, std::uint32_t slot, std::int32_t delta)
{
    if (delta == 0)
        return;
    // An unknown item starts here from a zeroed entry, so a loss for it goes straight below zero.
    ItemCount& count = mCounts[itemIndex];
    if (slot <= inventory::EQUIP_LAST)
        count.equip += delta;
    else if (slot >= inventory::BAG_FIRST && slot <= inventory::SPECIAL_LAST)
        count.bag += delta;
    else
        count.other += delta;
    count.sum += delta;
    if (count.sum < 0)
        cServerLog::WriteLog("ERROR cItemCountPool::UpdateItemCount:Index(=%u), Bag(=%d), Equip(=%d), Etc(=%d), "
                               "Sum(=%d)",
                               itemIndex, count.bag, count.equip, count.other, count.sum);
    // Erased last because count refers into the map and the log above still reads it. With 5 units
    // held, a delta of -5 drops the entry silently, while -6 logs a sum of -1 first.
    if (count.sum <= 0)
        mCounts.erase(itemIndex);
}

const ItemCount* cItemCounts::Find(std::uint32_t itemIndex) const
{
    const auto found = mCounts.find(itemIndex);
    return found != mCounts.end() ? &found->second : nullptr;
}

std::int32_t cItemCounts::BagUnits(std::uint32_t itemIndex) const
{
    const ItemCount* count = Find(itemIndex);
    return count ? count->bag : 0;
}

std::int32_t cItemCounts::Sum(std::uint32_t itemIndex) const
{
    const ItemCount* count = Find(itemIndex);
    return count ? count->sum : 0;
}
