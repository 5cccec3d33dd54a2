/*
 * Keeps the PvP script loaded from Init until Release and answers level lookups from a single
 * bracket, whose only valid index is 0.
 */
#include "GameSrv/social/PVPManager.h"

#include "GameSrv/data/PvPScript.h"
#include "common/GameThreadCheck.h"

cPVPManager::cPVPManager() = default;

cPVPManager::~cPVPManager() = default;

bool cPVPManager::Init(std::uint32_t serverType, std::uint32_t instanceChannel)
{
    mScript = std::make_unique<cPvPScript>();
    return mScript->Load(static_cast<std::uint8_t>(serverType), static_cast<std::uint16_t>(instanceChannel));
}

void cPVPManager::Release()
{
    mScript.reset();
}

void cPVPManager::Process(std::uint32_t, std::uint32_t)
{
    AssertGameThread();
}

// Both ends of the bracket are inclusive; 0xFFFFFFFF means no match, and GetLevelBracket gives
// nullptr for it.
std::uint32_t cPVPManager::FindLevelBracket(std::uint8_t level) const
{
    return level >= mBracket.minLevel && level <= mBracket.maxLevel ? 0 : 0xFFFFFFFF;
}

const PvPLevelBracket* cPVPManager::GetLevelBracket(std::uint32_t index) const
{
    return index == 0 ? &mBracket : nullptr;
}
