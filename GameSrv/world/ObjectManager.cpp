#include "GameSrv/world/ObjectManager.h"

bool cObjectManager::Init(std::uint32_t)
{
    return true;
}

void cObjectManager::Release()
{
}

void cObjectManager::Process(std::uint32_t, std::uint32_t)
{
}

cPlayer* cObjectManager::GetPlayer(std::uint32_t)
{
    return nullptr;
}
