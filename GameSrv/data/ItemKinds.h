#pragma once
// Values of the item definitions' columns and of a bag record's origin mark that several parts of the player read,
// each named once here.
#include <cstdint>

// The definition's type (mType).
inline constexpr std::int8_t WEAPON_TYPE = 0;
inline constexpr std::int8_t ITEM_CONSUMABLE = 3;
inline constexpr std::int8_t ITEM_INVENTORY = 12; // bag, warehouse and looks items
// The armour sub-type of a costume that covers the whole body.
inline constexpr std::int8_t WHOLE_COSTUME = 6;
// A bag record's origin mark (value44) of an item handed out to an internet-cafe member.
inline constexpr std::int8_t CAFE_ORIGIN = 2;
