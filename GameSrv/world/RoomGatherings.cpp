/*
 * Tracks which gathering points stand in a room and when its groups may place new ones, while the
 * AI manager does the choosing and placing on the containers handed to it. Init must come first,
 * because it sets the level mode and instance that Process and UsedUp pass on. Process also stores
 * the clock from which UsedUp restarts a group.
 */
#include "GameSrv/world/RoomGatherings.h"

#include "GameSrv/protocol/GatheringProtocol.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"

cRoomGatherings::~cRoomGatherings()
{
    cObjectManager* objects = OBJECTMANAGER;
    cGridManager* grid = GRIDMANAGER;
    if (objects == nullptr)
        return;
    for (std::uint32_t id : mPoints)
        if (cGathering* point = objects->GetGathering(id))
        {
            // The grid is served first because it takes the pointer, which must not be used after
            // the object manager removes the point.
            if (grid != nullptr)
                grid->RemoveGathering(point);
            objects->RemoveGathering(id);
        }
}

void cRoomGatherings::Init(std::uint8_t levelMode, std::uint16_t instance, std::uint64_t clock)
{
    mLevelMode = levelMode;
    mInstance = instance;
    mClock = clock;
    mGroups.clear();
    if (cAIManager* ai = AIMANAGER)
        ai->GatheringGroups(levelMode, clock, mGroups);
}

void cRoomGatherings::Process(std::uint64_t clock)
{
    mClock = clock;
    if (cAIManager* ai = AIMANAGER)
        ai->GatheringRegenForTheme(clock, mLevelMode, mInstance, mGroups, mPoints);
}

void cRoomGatherings::UsedUp(std::uint32_t pointId, std::uint32_t groupKey)
{
    mPoints.erase(pointId);
    if (cAIManager* ai = AIMANAGER)
        ai->ReadyGathering(mGroups, mLevelMode, mInstance, groupKey, mClock);
}

void cRoomGatherings::Reset()
{
    cObjectManager* objects = OBJECTMANAGER;
    cGridManager* grid = GRIDMANAGER;
    for (std::uint32_t id : mPoints)
    {
        cGathering* point = objects != nullptr ? objects->GetGathering(id) : nullptr;
        if (point == nullptr)
            continue;
        // Sent while the point is still on the grid, so the players around it can be told.
        const MsgGatheringId gone{{NM_GATHERING, NM_GATHERING_REMOVE}, id};
        SendToPlayersAround(*point, false, &gone, sizeof(gone));
        if (grid != nullptr)
            grid->RemoveGathering(point);
        objects->QueueRemoveGathering(id);
    }
    mPoints.clear();
    for (auto& [key, group] : mGroups)
    {
        // A respawn time of 0 is never later than the clock.
        group.respawnTime = 0;
        group.waiting = 1;
    }
}
