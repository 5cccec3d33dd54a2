/*
 * Fills one instance with the NPCs of a regen set and takes them out again. Place makes each NPC
 * in the object manager, then puts it on the grid, and keeps its id only when both steps worked.
 * Remove goes through the kept ids, also from the destructor.
 */
#include "GameSrv/world/InstanceNpcs.h"

#include "GameSrv/data/NPCScript.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/Npc.h"
#include "GameSrv/world/ObjectManager.h"

// True means the set was found, even if single entries were logged and skipped.
bool cInstanceNpcs::Place(std::uint32_t regenSet, std::uint16_t instance, cIdAllocator& ids)
{
    const cNPCScript* npcs = NPCSCRIPT;
    const NpcRegenSet* placements = npcs != nullptr ? npcs->GetRegenSet(regenSet) : nullptr;
    cObjectManager* objects = OBJECTMANAGER;
    cGridManager* grid = GRIDMANAGER;
    if (placements == nullptr || objects == nullptr || grid == nullptr)
        return false;
    for (const auto& [key, entry] : *placements)
    {
        if (entry == nullptr)
        {
            cServerLog::WriteLog(mLines.noEntry, key);
            continue;
        }
        const std::uint32_t id = ids.Alloc();
        cNpc* npc = objects->AddNpc(id, entry->mNpcNumber, instance, entry->mX, entry->mY, entry->mDirection);
        if (npc == nullptr)
        {
            cServerLog::WriteLog(mLines.notMade, key);
            continue;
        }
        if (!grid->AddNpc(npc))
        {
            cServerLog::WriteLog(mLines.notPlaced, key);
            // The id is not in mIds yet, so Remove would never reach this NPC.
            objects->RemoveNpc(id);
            continue;
        }
        mIds.push_back(id);
    }
    return true;
}

void cInstanceNpcs::Remove()
{
    cObjectManager* objects = OBJECTMANAGER;
    cGridManager* grid = GRIDMANAGER;
    for (std::uint32_t npcId : mIds)
    {
        // The grid needs the object itself, so it goes off the grid before the object manager
        // drops it.
        cNpc* npc = objects != nullptr ? objects->GetNpc(npcId) : nullptr;
        if (npc != nullptr && grid != nullptr && !grid->RemoveNpc(npc))
            cServerLog::WriteLog(mLines.gridOut, npcId);
        if (objects != nullptr && !objects->RemoveNpc(npcId))
            cServerLog::WriteLog(mLines.objectOut, npcId);
    }
    mIds.clear();
}
