/*
 * Answers whether a character can take on more of an item, by weight and by the number he may
 * possess. The weight is summed afresh from the inventory at each question, while the weight limit
 * is the value taken at construction. Possession adds the units noted through Gained to the
 * inventory's own count, so a gain that is placed in steps sees its earlier steps.
 */
#include "GameSrv/player/CarryLimits.h"

#include <algorithm>
#include <cmath>

#include "GameSrv/data/ItemCarryFields.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/world/StatusAttributes.h"

std::uint32_t CarriedWeight(const cPlayerInventory& inventory)
{
    std::uint32_t weight = 0;
    for (std::uint16_t slot = 0; slot <= inventory::BAG_LAST; ++slot)
    {
        const TB_INVENTORY& record = *inventory.Slot(slot);
        const ItemDefineRow* define = IsInventorySlotUsed(&record) ? InventoryDefine(record) : nullptr;
        if (define != nullptr)
            weight += std::uint32_t{ItemWeight(*define)} * static_cast<std::uint32_t>(record.count);
    }
    return weight;
}

cCarryWeight::cCarryWeight(const cPlayer& player)
    : cCarryWeight(player.Inventory(), player.Combat().Status().Attribute(ATTR_CARRY_LIMIT))
{
}

bool cCarryWeight::Overweight() const
{
    // A limit of 100.9 counts as 100 here, so a weight of 100 is already overweight.
    const double limit = std::trunc(static_cast<double>(mLimit));
    return limit <= static_cast<double>(CarriedWeight(mInventory));
}

bool cCarryWeight::Overweighs(const ItemDefineRow& define, std::int32_t count) const
{
    // The sum is made in double, so a large count cannot wrap; a negative count adds nothing.
    const double after = static_cast<double>(std::max(count, 0)) * ItemWeight(define) + CarriedWeight(mInventory);
    return after >= static_cast<double>(mLimit);
}

std::int64_t cPossessionLimits::Held(const ItemDefineRow& define) const
{
    // The define row is packed: its item id is read by value.
    const std::uint32_t itemId = define.mItemId;
    const auto gained = mGained.find(itemId);
    // Units noted in mGained must not be in the count table yet, or they would count twice.
    return mInventory.Counts().Sum(itemId) + (gained != mGained.end() ? gained->second : 0);
}

bool cPossessionLimits::IsOver(const ItemDefineRow& define, std::int64_t add) const
{
    const std::uint32_t limit = ItemPossessionLimit(define);
    // With a limit of 10 and 7 held, 3 more pass and 4 are over.
    return limit != 0 && Held(define) + add > std::int64_t{limit};
}

std::int32_t cPossessionLimits::Room(const ItemDefineRow& define, std::int32_t count) const
{
    const std::uint32_t limit = ItemPossessionLimit(define);
    if (limit == 0)
        return count;
    const std::int64_t room = std::int64_t{limit} - Held(define);
    // With a limit of 10 and 7 held, a request for 5 gets 3. Holding more than the limit gives 0,
    // not a negative room.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(room, 0, std::max(count, 0)));
}

void cPossessionLimits::Gained(const ItemDefineRow& define, std::int32_t units)
{
    const std::uint32_t itemId = define.mItemId;
    mGained[itemId] += units;
}
