/*
 * Compares the character's equipment slots with what was last shown and lists the differences for
 * announcing. Refresh goes through armour, costume and accessories in that order, and each step
 * updates the remembered pieces as it records a change, so a second call on unchanged equipment
 * lists nothing. Costume pieces take a path of their own, because a whole costume is announced at
 * a separate position and hides others. The weapon pair is not compared but read anew on each
 * call.
 */
#include "GameSrv/player/VisibleEquipment.h"

#include "GameSrv/data/ItemKinds.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/PlayerInventory.h"

namespace
{
constexpr std::int8_t COSTUME_OVER = 8; // a piece shown over a whole costume's place
constexpr std::uint8_t WHOLE_COSTUME_POSITION = 6;
// The index is the position announced, the value the inventory slot it is read from: position 0
// shows slot 1 and position 4 shows slot 0.
constexpr std::uint16_t EQUIP_SLOTS[5] = {1, 2, 3, 4, 0};
constexpr std::uint16_t ACCESSORY_SLOTS[3] = {22, 23, 24};
constexpr std::uint16_t COSTUME_SLOTS[5] = {18, 19, 20, 21, 17};

std::uint32_t ItemIn(const cPlayerInventory& inventory, std::uint16_t slot)
{
    const TB_INVENTORY* record = inventory.Slot(slot);
    return IsInventorySlotUsed(record) ? static_cast<std::uint32_t>(record->itemId) : 0;
}

// 0 stands for an empty place as well as for an item without a define, so neither is taken for a
// whole costume or a piece worn over one.
std::int8_t SubTypeOf(std::uint32_t itemIndex)
{
    const ItemDefineRow* define = ITEMMANAGER && itemIndex ? ITEMMANAGER->FindItemDefine(itemIndex) : nullptr;
    return define ? define->mSubType : 0;
}

// The weight a weapon of a sub-type adds to the weapon kind.
std::uint8_t WeaponWeight(const cPlayerInventory& inventory, std::uint16_t slot)
{
    const TB_INVENTORY* record = inventory.Slot(slot);
    const ItemDefineRow* define = IsInventorySlotUsed(record) ? InventoryDefine(*record) : nullptr;
    if (!define || define->mType != WEAPON_TYPE || define->mSubType < 0 || define->mSubType > 6)
        return 0;
    // Sub-types 0 to 5 weigh 1 to 6, and sub-type 6 weighs 8. Refresh adds both hands: sub-types 0
    // and 6 together give 1 + 8 = 9.
    return define->mSubType == 6 ? 8 : static_cast<std::uint8_t>(define->mSubType + 1);
}

template <std::size_t N>
void SetPieces(std::uint32_t (&stored)[N], const std::uint16_t (&slots)[N], const cPlayerInventory& inventory,
               std::uint8_t protocol, std::vector<VisibleChange>& changes)
{
    for (std::uint8_t position = 0; position < N; ++position)
    {
        const std::uint32_t item = ItemIn(inventory, slots[position]);
        if (stored[position] == item)
            continue;
        stored[position] = item;
        changes.push_back({protocol, position, item});
    }
}
} // namespace

std::vector<VisibleChange> cVisibleEquipment::Refresh(const cPlayerInventory& inventory, VisibleWeapon& weapon)
{
    std::vector<VisibleChange> changes;
    SetPieces(mEquip, EQUIP_SLOTS, inventory, NM_PLAYER_VISIBLE_EQUIP, changes);
    for (std::uint8_t position = 0; position < 5; ++position)
        SetCostume(position, ItemIn(inventory, COSTUME_SLOTS[position]), changes);
    SetPieces(mAccessory, ACCESSORY_SLOTS, inventory, NM_PLAYER_VISIBLE_ACCESSORY, changes);
    // The active pair lies in slots 13 and 14, or else in 15 and 16.
    const std::uint16_t first = inventory.ActiveWeapon() == 1 ? 13 : 15;
    const auto enhanced = [&](std::uint16_t slot) {
        const TB_INVENTORY* record = inventory.Slot(slot);
        return IsInventorySlotUsed(record) ? static_cast<std::uint8_t>(record->value16) : std::uint8_t{0};
    };
    weapon = {static_cast<std::uint8_t>(WeaponWeight(inventory, first) + WeaponWeight(inventory, first + 1)),
              ItemIn(inventory, first), ItemIn(inventory, first + 1), enhanced(first), enhanced(first + 1)};
    return changes;
}

void cVisibleEquipment::SetCostume(std::uint8_t position, std::uint32_t itemIndex, std::vector<VisibleChange>& changes)
{
    if (mCostume[position] == itemIndex)
        return;
    // Must be read before the remembered piece is overwritten, as the change depends on both the
    // old and the new sub-type.
    const std::int8_t before = SubTypeOf(mCostume[position]);
    const std::int8_t after = SubTypeOf(itemIndex);
    mCostume[position] = itemIndex;
    const auto announce = [&](std::uint8_t at, std::uint32_t item) {
        changes.push_back({NM_PLAYER_VISIBLE_COSTUME, at, item});
    };
    if (before == WHOLE_COSTUME)
    {
        if (after == WHOLE_COSTUME)
        {
            announce(WHOLE_COSTUME_POSITION, itemIndex);
            return;
        }
        announce(WHOLE_COSTUME_POSITION, 0);
        if (after == COSTUME_OVER)
            announce(position, itemIndex);
        return;
    }
    if (after == WHOLE_COSTUME)
    {
        announce(WHOLE_COSTUME_POSITION, itemIndex);
        // Refresh takes the positions in rising order, so with a whole costume at position 0 these
        // three are compared next. One whose slot is empty then equals the cleared value and adds
        // no announcement.
        mCostume[1] = mCostume[2] = mCostume[3] = 0;
        return;
    }
    announce(position, itemIndex);
}
