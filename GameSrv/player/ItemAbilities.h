#pragma once
// What the worn items give: the item-ability block (item base values and ability sums by ability type, with the
// items' enhancement values and cards), the weapon kind of the active pair, the armour-kind mask and the active-influence entries of the items and of the sets
// they complete, recomputed from the equipment.
#include <cstdint>
#include <vector>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/PlayerStatus.h"

class cItemAbilities
{
public:
    void Clear()
    {
        mBlock = ItemAbilityBlock{};
        mActives.clear();
    }
    // Adds by the ability-type table; types outside it (214 among them) are ignored.
    void AddAbility(std::int32_t type, float value);
    // The row's item base values, its five ability slots and its active-influence entry.
    void AddItemAbility(const ItemAbilityRow& row);
    // An enhanced item's own enhancement values at its level (1 to 10): percentages of the row's base values.
    void AddEnhancedAbility(const ItemAbilityRow& row, const ItemEnhancedRow& values, std::uint8_t level);
    // The values of the item's enhancement key at its level, for the entry of its part (armour sub-types 0 to 4).
    void AddSpreadAbility(std::int8_t subType, std::uint8_t level, const ItemEnhancedRow& values);
    // The bonus entries of a set for 1 to `pieces` pieces worn: their abilities and their active-influence entries.
    void AddSetBonuses(const ItemSetMap& bonuses, std::uint32_t pieces);
    // The active-influence entries granted, in the order they were added (the items in their walk, then the sets).
    const std::vector<std::uint32_t>& Actives() const { return mActives; }

    const ItemAbilityBlock& Block() const { return mBlock; }
    std::uint32_t GetWeaponKind() const { return mWeaponKind; }
    void SetWeaponKind(std::uint32_t kind) { mWeaponKind = kind; }
    std::uint16_t GetArmourKind() const { return mArmourKind; }
    void SetArmourKind(std::uint16_t mask) { mArmourKind = mask; }

private:
    ItemAbilityBlock mBlock;
    std::vector<std::uint32_t> mActives;
    std::uint32_t mWeaponKind = 0;
    std::uint16_t mArmourKind = 0;
};

// The weight of a weapon sub-type in the weapon kind (a sword and a shield: 1 + 8 = 9); 0 for no weapon.
std::uint32_t WeaponKindWeight(std::int32_t subType);
// The armour-kind bit of an ability row's armour kind.
std::uint16_t ArmourKindBit(std::int32_t armourKind);
