#pragma once
// Monster AI and the map service: the navigation field and path finder of every hosted map, which answer the
// walkability, height and path questions of every object. Monster regeneration, families and summons are not
// built yet: the manager's start loads the path data only.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "GameSrv/world/NaviField.h"
#include "GameSrv/world/ObjectKey.h"
#include "GameSrv/world/PathFinder.h"
#include "common/SingleInstance.h"

inline constexpr std::uint32_t AI_OPEN_CAPACITY = 4096;

// The navigation data of one map folder.
struct PathInfo
{
    cNaviField naviField;
    cPathFinder pathFinder{AI_OPEN_CAPACITY};
    float sideLength = 0.0f; // the field's side in cells x 100
};

inline constexpr std::uint32_t AI_PATH_POINTS = 128;

class cAIManager : public cSingleInstance<cAIManager>
{
public:
    cAIManager() = default;
    virtual ~cAIManager() = default;

    // Field servers (and any server without an instance channel) load maps 1 to 22, the others their channel's
    // first map record; false when a hosted map's field is missing or damaged.
    bool Init(std::uint32_t serverType);
    void Release();
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);

    // Navigation questions of every object, answered by the map's field: whether a position is walkable, whether
    // the straight line between two is, the ground height, the field's side and the point count of a path.
    bool IsPossible(std::uint16_t map, float x, float y, ObjectKey key);
    bool IsPossibleLine(std::uint16_t map, float x1, float y1, float x2, float y2, ObjectKey key);
    bool CalcHeight(std::uint16_t map, float& height, float x, float y);
    float GetPathMaxSideSize(std::uint16_t map);
    std::uint32_t CalcPathCnt(std::uint16_t map, float x1, float y1, float x2, float y2);
    std::size_t GetPathInfoCount() const { return mPathInfoMap.size(); }
    // The path search of a map's field; null for a map without one.
    cPathFinder* GetPathFinder(std::uint16_t map)
    {
        PathInfo* info = FindPathInfo(map);
        return info != nullptr ? &info->pathFinder : nullptr;
    }
    // A living patterned member of the family passes on its pattern place (index and direction) to a new one.
    // Families are not built yet: the place is left as it is.
    void GetFamilyPatternPoint(std::uint16_t map, std::uint32_t familyIdx, std::uint32_t& pointIdx,
                               std::int8_t& direction);

private:
    bool LoadMapPathData(std::uint32_t map, std::uint32_t subIndex);
    PathInfo* FindPathInfo(std::uint16_t map);

    static bool InSide(const PathInfo& info, float x, float y)
    {
        return x >= 0.0f && y >= 0.0f && x <= info.sideLength && y <= info.sideLength;
    }

    std::uint32_t mServerType = 0;
    Vector2D mPathPoints[AI_PATH_POINTS] = {};
    std::unordered_map<std::uint32_t, std::unique_ptr<PathInfo>> mPathInfoMap;
};

#define AIMANAGER cAIManager::GetInstance()
