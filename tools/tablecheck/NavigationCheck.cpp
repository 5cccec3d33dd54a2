/*
 * Verifies that spawn points lie on walkable ground. CheckNavigation first loads one navigation
 * field per selected map into a local collection, then tests the NPC placements and monster
 * entries of zone 0 against those fields. The count covers loaded fields, not tested points, and
 * the first failure text is the one returned.
 */
#include "tools/tablecheck/NavigationCheck.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/NPCScript.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/world/NaviField.h"
#include "common/net/ServerMessages.h"

namespace
{
constexpr uint32_t kFieldMapCount = 22;
// The instanced channels' maps go by their channel numbers, the tutorial's the highest.
constexpr uint32_t kHighestMap = 501;

bool Walkable(const cNaviField& field, float x, float y)
{
    // The grid begins at -50 on both axes, so x = -50 falls in column 0 while x = -51 gives a
    // negative index. Truncating in place of floor would pull points just outside the edge into
    // cell 0.
    const float i = std::floor((x + 50.0f) / NAVI_CELL);
    const float j = std::floor((y + 50.0f) / NAVI_CELL);
    // The bounds are tested on the floats before the casts, because converting a negative float to
    // an unsigned type is undefined. GetCellAttr is reached only with indexes inside the grid, and
    // attribute 0 means blocked.
    return i >= 0.0f && j >= 0.0f && i < static_cast<float>(field.GetDim()) && j < static_cast<float>(field.GetDim()) &&
           field.GetCellAttr(static_cast<uint32_t>(i), static_cast<uint32_t>(j)) != 0;
}
} // namespace

TableResult CheckNavigation(const cStageScript& stages, const cNPCScript& npcs, const cMonsterTable* monsters,
                            uint32_t onlyMap)
{
    TableResult result;
    std::map<uint32_t, std::unique_ptr<cNaviField>> fields; // by map number
    char text[160];
    // The text is copied into the result, so the shared buffer can be overwritten by later
    // failures.
    auto fail = [&](const char* what) {
        if (result.mError.empty())
            result.mError = what;
    };
    for (uint32_t map = 1; map <= kHighestMap; ++map)
    {
        // A nonzero onlyMap replaces the usual selection completely; 0 selects maps 1 to 22 and
        // the instance channels.
        const bool hosted = onlyMap != 0 ? map == onlyMap : map <= kFieldMapCount || IsInstanceChannel(map);
        const MapDataRecord* record = hosted ? stages.GetMapData(map, 0) : nullptr;
        if (record == nullptr)
            continue;
        char path[64];
        std::snprintf(path, sizeof(path), NAVIFIELD_PATH, record->folderIdx);
        auto field = std::make_unique<cNaviField>();
        if (!field->Load(path))
        {
            std::snprintf(text, sizeof(text), "map %u: navigation field \"%s\" is missing or damaged", map, path);
            fail(text);
            // The map gets no entry in `fields`, so its points are not tested and the missing
            // field remains the reported reason.
            continue;
        }
        ++result.mCount;
        fields.emplace(map, std::move(field));
    }
    auto check = [&](uint32_t map, float x, float y, const char* kind, uint32_t key) {
        // Points on maps without a loaded field are skipped, which is also how onlyMap limits the
        // test to one map.
        auto found = fields.find(map);
        if (found != fields.end() && !Walkable(*found->second, x, y))
        {
            std::snprintf(text, sizeof(text), "%s %u stands on a blocked point of map %u", kind, key, map);
            fail(text);
        }
    };
    if (const NpcRegenSet* placements = npcs.GetRegenSet(0))
        for (const auto& [key, placement] : *placements)
            check(placement->mMapNumber, placement->mX, placement->mY, "NPC placement", key);
    if (const cMonsterTable::RegenInfoMap* entries = monsters != nullptr ? monsters->GetRegenInfoMap(0) : nullptr)
        for (const auto& [key, entry] : *entries)
            check(entry.mMapNumber, entry.mX, entry.mY, "monster regeneration entry", key);
    result.mLoaded = result.mError.empty();
    return result;
}
