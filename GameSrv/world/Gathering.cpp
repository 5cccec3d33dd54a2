#include "GameSrv/world/Gathering.h"

#include "GameSrv/data/GatheringScript.h"
#include "GameSrv/world/AIManager.h"

namespace
{
// A player gathers within 400 units (kept squared).
constexpr float GATHERING_REACH = 160000.0f;
} // namespace

bool cGathering::Init(std::uint32_t id, std::uint32_t regenKey, std::uint32_t gatheringIdx, std::uint16_t map,
                      float x, float y, float direction, float value)
{
    SetObjectId(id);
    mRegenKey = regenKey;
    SetMapIndex(map);
    SetPosition(x, y);
    mDirection = direction;
    mValue = value;
    const cGatheringScript* script = GATHERINGSCRIPT;
    mpGatheringInfo = script != nullptr ? script->Find(gatheringIdx) : nullptr;
    if (mpGatheringInfo == nullptr)
        return false;
    cAIManager* ai = AIMANAGER;
    const float side = ai != nullptr ? ai->GetPathMaxSideSize(map) : 0.0f;
    if (x < 0.0f || x > side || y < 0.0f || y > side)
        return false;
    mReach = GATHERING_REACH;
    return true;
}
