// Gathering respawn of the AI manager: each gathering group of the field world waits out its delay (with its
// random extra) before one of its points appears again.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/GatheringScript.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/services/ServerLog.h"

std::uint64_t cAIManager::GatheringRespawnTime(const GatheringRegenGroup& group, std::uint64_t clock)
{
    return clock + group.mDelay + (group.mRandDelay != 0 ? Random() % group.mRandDelay : 0);
}

bool cAIManager::InitGatheringRegen(std::uint64_t clock)
{
    const cGatheringScript* script = GATHERINGSCRIPT;
    const GatheringRegenSet* set = script != nullptr ? script->GetRegenSet(0) : nullptr;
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
    mRegenGatherGroupMap[0] = std::move(groups);
    return true;
}
