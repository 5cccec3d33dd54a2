#pragma once
// The item ability row's columns by what they give (the row keeps them in column order after its row number):
// the nine item base values, the armour kind, the action-triggered influence a worn item grants; the item-set id
// and enhancement key of a define row, the enhancement value entries and the card row.
#include <cstdint>

#include "GameSrv/data/ItemRows.h"

// B0 to B8 in the order the ability computation sums them: physical defence, magic defence, skill power, attack
// speed, physical attack minimum and maximum, magic attack minimum and maximum, heal power.
inline std::int16_t ItemBaseValue(const ItemAbilityRow& row, std::size_t index)
{
    // Columns 6 to 10, then 13 to 16.
    return index < 5 ? row.mValues12[index] : row.mValues30[index - 5];
}
// 1, 2 or 3 (others: none); column 17.
inline std::int16_t ItemArmourKind(const ItemAbilityRow& row)
{
    return row.mValues30[4];
}
// The set an item belongs to (0 none): the define's column 42.
inline std::uint32_t ItemSetId(const ItemDefineRow& row)
{
    return static_cast<std::uint32_t>(row.mValue236);
}
// The enhancement key a material carries (0 none): the define's column 31, named by the item file's column 23. An
// enhanced item takes it as the key of its enhancement values.
inline std::uint32_t ItemEnhanceKey(const ItemDefineRow& row)
{
    return static_cast<std::uint32_t>(row.mValues192[0]);
}
// The entries an enhancement row holds (at most five).
inline std::uint32_t EnhancedEntries(const ItemEnhancedRow& row)
{
    const std::uint32_t count = row.mValueCount; // by value: the packed field may lie at any address
    return count < 5 ? count : 5;
}
// An enhancement value entry: the part it serves (1 to 5, an armour's sub-type + 1) and its ability kind.
inline std::int32_t EnhancedPart(const ItemEnhancedValueRow& entry)
{
    return entry.mFirst;
}
inline std::int32_t EnhancedKind(const ItemEnhancedValueRow& entry)
{
    return entry.mSecond;
}
// The item whose ability row a card gives (its card row's column 2).
inline std::uint32_t CardAbilityItem(const ItemCardRow& row)
{
    return static_cast<std::uint32_t>(row.mValue4);
}
// What using the item does: the skill (or influence) it applies (0 none), whom it aims at (1 the user, 2 a monster,
// else bits 1 the user, 4 a player, 8 a party member) and how far it reaches; columns 2, 4 and 3.
inline std::int32_t ItemUseSkill(const ItemAbilityRow& row)
{
    return row.mValue4;
}
inline std::uint8_t ItemUseTargetMode(const ItemAbilityRow& row)
{
    return static_cast<std::uint8_t>(row.mValue10);
}
inline float ItemUseRange(const ItemAbilityRow& row)
{
    return static_cast<float>(row.mValue8);
}
// The action-triggered influence entry (a key of the active-influence table) the worn item grants, 0 none; column
// 28. A negative value names no entry.
inline std::uint32_t ItemActiveIdx(const ItemAbilityRow& row)
{
    return row.mValue70 > 0 ? static_cast<std::uint32_t>(row.mValue70) : 0;
}
// A book's make-skill type, a recipe item's recipe or a recipe group's index; column 29.
inline std::int32_t ItemMakeSkillValue(const ItemAbilityRow& row)
{
    return row.mValue74;
}
// The quest an item that starts a quest starts, 0 none; column 29.
inline std::uint32_t ItemStartQuest(const ItemAbilityRow& row)
{
    return row.mValue74 > 0 ? static_cast<std::uint32_t>(row.mValue74) : 0;
}
