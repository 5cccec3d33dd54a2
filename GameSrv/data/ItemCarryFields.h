#pragma once
// The item define's columns that bound what a character carries: the unit weight and the possession limit. Their
// columns of Item_Define.txt are listed in docs/architecture.md.
#include <cstdint>

#include "GameSrv/data/ItemRows.h"

// The weight of one unit, summed over the equipment and the bag against the carry limit; the file's column 10.
inline std::uint16_t ItemWeight(const ItemDefineRow& row)
{
    return static_cast<std::uint16_t>(row.mValue151);
}
// The most units of the item a character may hold, wherever they lie (0: no limit); the file's column 16.
inline std::uint32_t ItemPossessionLimit(const ItemDefineRow& row)
{
    return static_cast<std::uint32_t>(row.mValue175);
}
