#include "GameSrv/world/AIManager.h"

#include <cstdio>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/data/StageScript.h"

namespace
{
constexpr std::uint32_t FIELD_MAP_COUNT = 22;
constexpr std::uint32_t ROOM_SUB_INDEXES = 4;   // sub indexes a room's path data may come from
constexpr std::uint32_t QUERY_SUB_INDEXES = 3;  // sub indexes a navigation query looks at

std::uint32_t InstanceChannel()
{
    const cGameProcess* game = NETWORK2;
    return game != nullptr ? game->GetInstanceChannel() : 0;
}
} // namespace

bool cAIManager::Init(std::uint32_t serverType)
{
    mServerType = serverType;
    const std::uint32_t channel = InstanceChannel();
    if (serverType == 0 || channel == 0)
    {
        for (std::uint32_t map = 1; map <= FIELD_MAP_COUNT; ++map)
            if (!LoadMapPathData(map, 0))
                return false;
        return true;
    }
    const cStageScript* stages = STAGESCRIPT;
    for (std::uint32_t sub = 0; sub < ROOM_SUB_INDEXES; ++sub)
        if (stages != nullptr && stages->GetMapData(channel, sub) != nullptr)
            return LoadMapPathData(channel, sub);
    return true;
}

void cAIManager::Release()
{
    mPathInfoMap.clear();
}

bool cAIManager::LoadMapPathData(std::uint32_t map, std::uint32_t subIndex)
{
    const cStageScript* stages = STAGESCRIPT;
    const MapDataRecord* record = stages != nullptr ? stages->GetMapData(map, subIndex) : nullptr;
    if (record == nullptr)
    {
        cGameProcess::WriteLog("cAIManager::LoadMapPathData pMapInfo == NULL [%d,%d]", map, subIndex);
        return true;
    }
    const std::uint32_t folder = record->folderIdx;
    if (folder == 0)
    {
        cGameProcess::WriteLog("cAIManager::LoadMapPathData folderIdx == 0 [%d,%d]", map, subIndex);
        return false;
    }
    if (mPathInfoMap.contains(folder))
    {
        cGameProcess::WriteLog("cAIManager::LoadMapPathData pPathInfo != NULL [%d,%d,%d]", map, subIndex, folder);
        return false;
    }
    auto info = std::make_unique<PathInfo>();
    char path[64];
    std::snprintf(path, sizeof(path), NAVIFIELD_PATH, folder);
    if (!info->naviField.Load(path))
    {
        cGameProcess::WriteLog("cAIManager::LoadMapPathData naviField->Load == false [%d,%d,%d]", map, subIndex,
                               folder);
        return false;
    }
    info->pathFinder.BuildNodes(info->naviField);
    cGameProcess::WriteLog("cAIManager::LoadMapPathData [%d,%d,%d] navigation field of size %u", map, subIndex,
                           folder, info->naviField.GetSize());
    mPathInfoMap.emplace(folder, std::move(info));
    return true;
}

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

bool cAIManager::CalcHeight(std::uint16_t map, float& height, float x, float y)
{
    PathInfo* info = FindPathInfo(map);
    if (info == nullptr)
    {
        cGameProcess::WriteLog("cAIManager::CalcHeight pPathInfo == NULL %d", map);
        return false;
    }
    if (!info->naviField.CalcHeight(height, x, y))
    {
        cGameProcess::WriteLog("cAIManager::CalcHeight Error [%d,%f,%f,%f]", map, static_cast<double>(x),
                               static_cast<double>(y), static_cast<double>(height));
        return false;
    }
    return true;
}

void cAIManager::Process(std::uint32_t, std::uint32_t)
{
}
