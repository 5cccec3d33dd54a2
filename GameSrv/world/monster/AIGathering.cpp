// Gathering respawn of the AI manager: each gathering group of the field world waits out its delay (with its
// random extra) before one of its points appears again. Every channel runs its own: no other server is told.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/GatheringScript.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// The field world's gathering groups are those of zone 0.
constexpr std::uint32_t FIELD_GATHERING_ZONE = 0;
} // namespace

std::uint64_t cAIManager::GatheringRespawnTime(const GatheringRegenGroup& group, std::uint64_t clock)
{
    return clock + group.mDelay + (group.mRandDelay != 0 ? Random() % group.mRandDelay : 0);
}

bool cAIManager::InitGatheringRegen(std::uint64_t clock)
{
    const cGatheringScript* script = GATHERINGSCRIPT;
    const GatheringRegenSet* set = script != nullptr ? script->GetRegenSet(FIELD_GATHERING_ZONE) : nullptr;
    if (set == nullptr)
        return cServerLog::WriteLog("pRegenGatheringMap == NULL"), false;
    RegenGatherGroupMap groups;
    for (const auto& [key, record] : *set)
    {
        if (record == nullptr)
            continue;
        const RegenGatherGroup group{key, GatheringRespawnTime(*record, clock), 1};
        if (!groups.emplace(key, group).second)
            return cServerLog::WriteLog("mpRegenGatherGroupMap Insert duplicate[%d]", key), false;
    }
    mRegenGatherGroupMap[FIELD_GATHERING_ZONE] = std::move(groups);
    return true;
}

void cAIManager::InsertReadyGathering(std::uint32_t, std::uint16_t map, std::uint32_t groupKey)
{
    if (groupKey == 0)
        return;
    auto zone = mRegenGatherGroupMap.find(FIELD_GATHERING_ZONE);
    if (zone == mRegenGatherGroupMap.end())
        return void(cServerLog::WriteLog("cAIManager::regenGroupMap == NULL[%d,%d]", map, groupKey));
    auto group = zone->second.find(groupKey);
    if (group == zone->second.end())
        return void(cServerLog::WriteLog("cAIManager::InsertReadyMonster pMonsterAry[%d,%d] == NULL", map, groupKey));
    const cGatheringScript* script = GATHERINGSCRIPT;
    const GatheringRegenGroup* record =
        script != nullptr ? script->GetGatheringRegen(FIELD_GATHERING_ZONE, groupKey) : nullptr;
    if (record == nullptr)
    {
        group->second.respawnTime = 0;
        return;
    }
    group->second.waiting = 1;
    group->second.respawnTime = GatheringRespawnTime(*record, mClock);
}

void cAIManager::ProcessGatheringRegen(std::uint32_t zone, std::uint64_t clock)
{
    auto groups = mRegenGatherGroupMap.find(zone);
    if (groups == mRegenGatherGroupMap.end())
        return;
    const cGatheringScript* script = GATHERINGSCRIPT;
    cObjectManager* objects = OBJECTMANAGER;
    cGridManager* grid = GRIDMANAGER;
    if (script == nullptr || objects == nullptr || grid == nullptr)
        return;
    for (auto& [key, group] : groups->second)
    {
        if (group.waiting == 0 || group.respawnTime > clock)
            continue;
        const GatheringRegenGroup* record = script->GetGatheringRegen(zone, key);
        if (record == nullptr || record->mPoints.empty())
        {
            cServerLog::WriteLog("cAIManager::pGroupHeader == NULL");
            continue;
        }
        const GatheringRegenPoint& point = *record->mPoints[Random() % record->mPoints.size()];
        cGathering* gathering = objects->AddGathering(key, point.mGatheringId, point.mMapNumber, point.mX, point.mY,
                                                      point.mDirection, point.mValue);
        if (gathering != nullptr && grid->AddGathering(gathering))
        {
            group.respawnTime = 0;
            group.waiting = 0;
            gathering->SendAppear();
            continue;
        }
        if (gathering != nullptr)
            objects->RemoveGathering(gathering->GetObjectId());
        // A point that cannot be placed is tried again after the group's delay, not every pass.
        group.respawnTime = GatheringRespawnTime(*record, clock);
    }
}

const RegenGatherGroupMap* cAIManager::GetRegenGatherGroupMap(std::uint32_t zone) const
{
    auto groups = mRegenGatherGroupMap.find(zone);
    return groups != mRegenGatherGroupMap.end() ? &groups->second : nullptr;
}
