#pragma once
// Items of announcement grade 5 to 7 that a character gained are announced to every world server of the server
// number (inter-server type 19), which tell their players.
#include <vector>

#include "GameSrv/data/InventoryRecord.h"

class cGameProcess;
class cPlayer;

// The stored records (idx and count above 0) whose define has such a grade.
void AnnounceItems(cGameProcess& game, cPlayer& taker, const std::vector<TB_INVENTORY>& records);
