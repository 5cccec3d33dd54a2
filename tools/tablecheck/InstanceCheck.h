#pragma once
// The instanced channels' content (PvP 101 and 102, themes 200 to 203, the tutorial 501): for each channel that
// the stage table gives a map, its spawn tables as that channel's world server loads them (NPCs and gathering
// groups into the shared tables, so that the reference and navigation checks after this one cover them too; its
// monsters on walkable points), and what its world server's start needs: a PvP channel its arena, a start time and
// both team starts, a theme channel or the tutorial its entry.
// Also the opening-hours table, the theme and wave NPCs' channels and the doors and portals of the mode files.
#include "tools/tablecheck/TableList.h"

class cStageScript;
class cNPCScript;
class cGatheringScript;
class cMonsterTable;

TableResult CheckInstances(const cStageScript& stages, cNPCScript& npcs, cGatheringScript& gatherings,
                           cMonsterTable* monsters);
