#include "GameSrv/world/PVPManager.h"

#include "GameSrv/data/PvPScript.h"
#include "GameSrv/data/StageScript.h"
#include "common/GameThreadCheck.h"

cPVPManager::cPVPManager() = default;

cPVPManager::~cPVPManager() = default;

bool cPVPManager::Init(std::uint32_t serverType, std::uint32_t instanceChannel)
{
    mLoadError.clear();
    mScript = std::make_unique<cPvPScript>();
    if (!mScript->Load(static_cast<std::uint8_t>(serverType), static_cast<std::uint16_t>(instanceChannel)))
        return Refuse(mScript->GetLoadError());
    if (serverType != cPvPScript::kPvPServer)
        return true;
    const std::string channel = std::to_string(instanceChannel);
    if (mScript->GetPvPMap(instanceChannel) == nullptr)
        return Refuse("pvp_map has no arena of channel " + channel);
    if (mScript->GetTimes().empty())
        return Refuse("pvp_time has no start time of channel " + channel);
    const cStageScript* stages = STAGESCRIPT;
    for (std::uint32_t team = 0; team < 2; ++team)
    {
        const std::uint32_t start = cPvPScript::TeamStartPos(instanceChannel, team);
        if (stages == nullptr || stages->FindMapChangePos(start) == nullptr)
            return Refuse("MapChangePos has no team start " + std::to_string(start) + " of channel " + channel);
    }
    return true;
}

bool cPVPManager::Refuse(std::string reason)
{
    mLoadError = std::move(reason);
    return false;
}

void cPVPManager::Release()
{
    mScript.reset();
}

void cPVPManager::Process(std::uint32_t, std::uint32_t)
{
    AssertGameThread();
}

std::uint32_t cPVPManager::FindLevelBracket(std::uint8_t level) const
{
    return level >= mBracket.minLevel && level <= mBracket.maxLevel ? 0 : 0xFFFFFFFF;
}

const PvPLevelBracket* cPVPManager::GetLevelBracket(std::uint32_t index) const
{
    return index == 0 ? &mBracket : nullptr;
}
