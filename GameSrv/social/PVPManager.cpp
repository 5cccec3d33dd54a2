#include "GameSrv/social/PVPManager.h"

bool cPVPManager::Init(std::uint32_t, std::uint32_t)
{
    return true;
}

void cPVPManager::Release()
{
}

void cPVPManager::Process(std::uint32_t, std::uint32_t)
{
}

std::uint32_t cPVPManager::FindLevelBracket(std::uint8_t level) const
{
    return level >= mBracket.minLevel && level <= mBracket.maxLevel ? 0 : 0xFFFFFFFF;
}

const PvPLevelBracket* cPVPManager::GetLevelBracket(std::uint32_t index) const
{
    return index == 0 ? &mBracket : nullptr;
}
