#pragma once
// The navigation fields of the field maps and the instanced channels' maps that the stage table names, and the NPC
// placements and monster regeneration entries of those maps, which must stand on walkable points.
#include <cstdint>

#include "tools/tablecheck/TableList.h"

class cStageScript;
class cNPCScript;
class cMonsterTable;

// With `onlyMap`, that map's field alone (an instanced channel's, whose monsters are a table of their own).
TableResult CheckNavigation(const cStageScript& stages, const cNPCScript& npcs, const cMonsterTable* monsters,
                            uint32_t onlyMap = 0);
