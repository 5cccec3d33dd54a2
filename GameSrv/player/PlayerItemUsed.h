#pragma once
// What a consumption shows the character: each bag record it took units from, as it stands after it (NM_ITEM 84).
#include <span>

#include "GameSrv/data/InventoryRecord.h"

class cPlayer;

// NM_ITEM 84 to the character: one bag record as it stands after a consumption (count 0: used up).
void SendItemUse(const cPlayer& player, const TB_INVENTORY& record);
// NM_ITEM 84 for each record a consumption took units from, in the order taken; `taken` holds copies of the
// records as they were, their counts the units taken.
void SendItemUses(const cPlayer& player, std::span<const TB_INVENTORY> taken);
