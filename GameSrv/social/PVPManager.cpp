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
