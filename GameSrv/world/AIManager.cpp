/*
 * Loads navigation data per map folder and answers height, walkability and path queries from it.
 * Init fills mPathInfoMap, with the field maps on a server of type 0 or without an instance
 * channel, and otherwise with the one map of that channel. Most queries then pick their entry
 * through FindPathInfo; SetPathFinder does its own lookup and hands a monster a pointer into the
 * same map. That pointer is valid only until Release, so monsters must stop using it before then.
 */
#include "GameSrv/world/AIManager.h"

#include <cstdio>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/Verbose.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
constexpr std::uint32_t FIELD_MAP_COUNT = 22;
constexpr std::uint32_t ROOM_SUB_INDEXES = 4;   // sub indexes a room's path data may come from
constexpr std::uint32_t QUERY_SUB_INDEXES = 3;  // sub indexes a navigation query looks at

// 0 stands both for missing services and for a server without an instance channel; Init treats the
// two alike and loads the field maps.
std::uint32_t InstanceChannel()
{
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetInstanceChannel() : 0;
}
} // namespace

// Stops at the first map that fails and leaves the ones loaded before it in place. Call Release
// before a second Init: a folder that is still loaded makes LoadMapPathData fail.
bool cAIManager::Init(std::uint32_t serverType, std::uint64_t clock)
{
    mServerType = serverType;
    mNextProcessTime = 0;
    mClock = clock;
    mFirstRun = true;
    const std::uint32_t channel = InstanceChannel();
    if (serverType == 0 || channel == 0)
    {
        for (std::uint32_t map = 1; map <= FIELD_MAP_COUNT; ++map)
            if (!LoadMapPathData(map, 0))
                return false;
    }
    else
    {
        const cStageScript* stages = STAGESCRIPT;
        // Only the first sub index with map data is loaded. If none has any, the map stays empty
        // and Init still succeeds; the queries then fail one by one.
        for (std::uint32_t sub = 0; sub < ROOM_SUB_INDEXES; ++sub)
            if (stages != nullptr && stages->GetMapData(channel, sub) != nullptr)
            {
                if (!LoadMapPathData(channel, sub))
                    return false;
                break;
            }
    }
    // Theme rooms run their own regeneration; only the field world has a zone 0.
    return serverType != 0 || InitFieldRegen(clock);
}

// Clearing the map destroys the path finders, including those SetPathFinder gave to monsters.
void cAIManager::Release()
{
    ReleaseRegen();
    mPathInfoMap.clear();
}

// A map without a record is logged and counts as success, so gaps among the field maps do not stop
// Init. A record with folder 0, a folder loaded twice or an unreadable field is a failure.
bool cAIManager::LoadMapPathData(std::uint32_t map, std::uint32_t subIndex)
{
    const cStageScript* stages = STAGESCRIPT;
    const MapDataRecord* record = stages != nullptr ? stages->GetMapData(map, subIndex) : nullptr;
    if (record == nullptr)
    {
        cServerLog::WriteLog("cAIManager::LoadMapPathData pMapInfo == NULL [%d,%d]", map, subIndex);
        return true;
    }
    const std::uint32_t folder = record->folderIdx;
    if (folder == 0)
    {
        cServerLog::WriteLog("cAIManager::LoadMapPathData folderIdx == 0 [%d,%d]", map, subIndex);
        return false;
    }
    if (mPathInfoMap.contains(folder))
    {
        cServerLog::WriteLog("cAIManager::LoadMapPathData pPathInfo != NULL [%d,%d,%d]", map, subIndex, folder);
        return false;
    }
    auto info = std::make_unique<PathInfo>();
    char path[64];
    std::snprintf(path, sizeof(path), NAVIFIELD_PATH, folder);
    if (!info->naviField.Load(path))
    {
        cServerLog::WriteLog("cAIManager::LoadMapPathData naviField->Load == false [%d,%d,%d]", map, subIndex,
                               folder);
        return false;
    }
    // The nodes are built from the loaded field, so this has to follow Load.
    info->pathFinder.BuildNodes(info->naviField);
    info->sideLength = static_cast<float>(info->naviField.GetSize()) * NAVI_CELL;
    cServerLog::WriteLog("cAIManager::LoadMapPathData [%d,%d,%d] navigation field of size %u", map, subIndex,
                           folder, info->naviField.GetSize());
    // Entered last, so a failed load leaves no half-filled entry behind.
    mPathInfoMap.emplace(folder, std::move(info));
    return true;
}

// On a server of type 0 the map number itself is the key, while entries are stored under
// folderIdx, so the two must be equal for field maps. On other servers map is ignored: all rooms
// share the folder of the channel's first record.
PathInfo* cAIManager::FindPathInfo(std::uint16_t map)
{
    std::uint32_t key = map;
    if (mServerType != 0)
    {
        const cStageScript* stages = STAGESCRIPT;
        const MapDataRecord* record = nullptr;
        for (std::uint32_t sub = 0; sub < QUERY_SUB_INDEXES && record == nullptr && stages != nullptr; ++sub)
            record = stages->GetMapData(InstanceChannel(), sub);
        if (record == nullptr)
            return nullptr;
        key = record->folderIdx;
    }
    auto found = mPathInfoMap.find(key);
    return found != mPathInfoMap.end() ? found->second.get() : nullptr;
}

// Without path data height is left untouched; callers must check the result before using it.
bool cAIManager::CalcHeight(std::uint16_t map, float& height, float x, float y)
{
    PathInfo* info = FindPathInfo(map);
    if (info == nullptr)
    {
        cServerLog::WriteLog("cAIManager::CalcHeight pPathInfo == NULL %d", map);
        return false;
    }
    if (!info->naviField.CalcHeight(height, x, y))
    {
        cServerLog::WriteLog("cAIManager::CalcHeight Error [%d,%f,%f,%f]", map, static_cast<double>(x),
                               static_cast<double>(y), static_cast<double>(height));
        return false;
    }
    return true;
}

bool cAIManager::IsPossible(std::uint16_t map, float x, float y, ObjectKey key)
{
    const PathInfo* info = FindPathInfo(map);
    if (info == nullptr)
    {
        cServerLog::WriteLog("cAIManager::IsPossible pPathInfo1 == NULL %d", map);
        return false;
    }
    // Has to come before the casts below, since converting a negative float to an unsigned integer
    // is undefined in C++.
    if (!InSide(*info, x, y))
    {
        cVerbose::Print("cAIManager::IsPossible PosError [%d,%f,%f][%d,%d]", map, static_cast<double>(x),
                        static_cast<double>(y), key.type, key.id);
        return false;
    }
    // The point's column and row, cut to 16 bits.
    const auto column = static_cast<std::uint16_t>(static_cast<std::uint32_t>((x + 50.0f) / NAVI_CELL));
    // The added 50 shifts the cell borders: for points from 0 up, row 0 ends at NAVI_CELL - 50,
    // and the next row starts there.
    const auto row = static_cast<std::uint16_t>(static_cast<std::uint32_t>((y + 50.0f) / NAVI_CELL));
    return info->pathFinder.HasNode(column, row);
}

// Both ends must lie inside the field; the path finder then judges the straight line between them.
bool cAIManager::IsPossibleLine(std::uint16_t map, float x1, float y1, float x2, float y2, ObjectKey key)
{
    const PathInfo* info = FindPathInfo(map);
    if (info == nullptr)
    {
        cServerLog::WriteLog("cAIManager::IsPossible pPathInfo2 == NULL %d", map);
        return false;
    }
    if (!InSide(*info, x1, y1) || !InSide(*info, x2, y2))
    {
        cVerbose::Print("cAIManager::IsPossible PosError [%d,%f,%f][%f,%f][%d,%d]", map, static_cast<double>(x1),
                        static_cast<double>(y1), static_cast<double>(x2), static_cast<double>(y2), key.type, key.id);
        return false;
    }
    return info->pathFinder.IsStraightWalkable({x1, y1}, {x2, y2});
}

// 0 means there is no path data for the map, so callers should not divide by it unchecked.
float cAIManager::GetPathMaxSideSize(std::uint16_t map)
{
    const PathInfo* info = FindPathInfo(map);
    if (info == nullptr)
    {
        cServerLog::WriteLog("cAIManager::GetPathMaxSideSize pPathInfo == NULL %d", map);
        return 0.0f;
    }
    return info->sideLength;
}

// Returns the number of path points, or 0 both for missing data and for no path. The points go to
// mPathPoints, at most AI_PATH_POINTS of them, and the next call overwrites them.
std::uint32_t cAIManager::CalcPathCnt(std::uint16_t map, float x1, float y1, float x2, float y2)
{
    PathInfo* info = FindPathInfo(map);
    if (info == nullptr)
    {
        cServerLog::WriteLog(mServerType == 0 ? "cAIManager::CalcPathCnt pPathInfo == NULL %d"
                                                : "cAIManager::CalcPathCnt pPathInfo2 == NULL %d",
                               map);
        return 0;
    }
    std::uint32_t count = 0;
    if (!info->pathFinder.FindPath(mPathPoints, count, AI_PATH_POINTS, {x1, y1}, {x2, y2}))
        return 0;
    return count;
}

// Unlike FindPathInfo, it looks only at the given sub index. Init loads a single folder for an
// instance channel, so a sub index whose record names another folder ends in the logged failure
// below.
bool cAIManager::SetPathFinder(cMonster* monster, std::uint16_t map, std::uint8_t subIndex)
{
    if (monster == nullptr)
        return false;
    std::uint32_t folder = map;
    if (mServerType != 0)
    {
        // An instanced server's maps are its rooms, all on its channel's map records.
        const cStageScript* stages = STAGESCRIPT;
        const MapDataRecord* record = stages != nullptr ? stages->GetMapData(InstanceChannel(), subIndex) : nullptr;
        if (record == nullptr)
            return false;
        folder = record->folderIdx;
    }
    auto found = mPathInfoMap.find(folder);
    if (found == mPathInfoMap.end())
    {
        cServerLog::WriteLog(mServerType == 0 ? "cAIManager::SetPathFinder _E_ST_NORMAL_MAP_ pPathInfo == NULL %d"
                                                : "cAIManager::CalcPathCnt !_E_ST_NORMAL_MAP_ pPathInfo == NULL %d",
                               map);
        return false;
    }
    // The entry is held by a unique_ptr, so its address stays the same when the map takes in more
    // entries.
    monster->Movement().SetPathFinder(&found->second->pathFinder);
    return true;
}
