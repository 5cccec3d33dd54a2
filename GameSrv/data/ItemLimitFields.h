#pragma once
// The item limit row's columns by what they restrict (the row keeps them in column order after the item id).
#include <cstdint>

#include "GameSrv/data/ItemRows.h"

// 3: any class group.
inline std::int8_t ItemClassGroup(const ItemLimitRow& row)
{
    return row.mValue8;
}
// 2: either class variant.
inline std::int8_t ItemClassVariant(const ItemLimitRow& row)
{
    return row.mValue9;
}
inline std::uint32_t ItemJob1(const ItemLimitRow& row)
{
    return static_cast<std::uint32_t>(row.mValue10);
}
inline std::uint32_t ItemJob2(const ItemLimitRow& row)
{
    return static_cast<std::uint32_t>(row.mValue14);
}
inline std::uint8_t ItemLowestLevel(const ItemLimitRow& row)
{
    return static_cast<std::uint8_t>(row.mValue18);
}
inline std::uint8_t ItemHighestLevel(const ItemLimitRow& row)
{
    return static_cast<std::uint8_t>(row.mValues19[0]);
}
// 0 everywhere; 1 PvP servers; 2 the tutorial server; 3 field servers; 4 field servers off map 1.
inline std::int8_t ItemServerRestriction(const ItemLimitRow& row)
{
    return row.mValues19[1];
}
// 0: no make skill needed.
inline std::uint8_t ItemMakeSkillKind(const ItemLimitRow& row)
{
    return static_cast<std::uint8_t>(row.mValues19[2]);
}
inline std::uint32_t ItemMakeSkillLevel(const ItemLimitRow& row)
{
    return row.mValue22;
}
// 0: no guild needed; 1 also the guild grade 1.
inline std::uint8_t ItemGuildRestriction(const ItemLimitRow& row)
{
    return row.mValue26;
}
