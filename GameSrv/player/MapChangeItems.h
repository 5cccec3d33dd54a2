#pragma once
// The checks the skill manager runs on an item named by a map-change or vehicle skill request, and the unit its use
// takes (PlayerItemMapChange.cpp).
#include <cstdint>
#include <optional>

class cPlayer;

// A map-change item (3 / 8 with the cash flag 1, else 4 / 6) in the bag slot for the skill: the record's idx, or 0.
std::int32_t CheckMapChangeItem(cPlayer& player, std::uint16_t slot, std::int32_t itemId, std::uint8_t cash,
                                std::uint32_t skillIdx);
// A vehicle item (4 / 7) in the bag slot for the skill: the item index, or 0.
std::int32_t IsItemUseMapChange(cPlayer& player, std::uint16_t slot, std::int32_t itemId, std::uint32_t skillIdx);
// The open bag slot holding the item record (a map-change skill's item while its use runs).
std::optional<std::uint16_t> BagSlotOfRecord(const cPlayer& player, std::uint32_t itemRecord);
// One unit of the map-change item held as the record used up (its move, or the portal its skill opens); false when
// the record is no longer in the bag or the unit could not be taken.
bool UseMapChangeItem(cPlayer& player, std::uint32_t itemRecord);
