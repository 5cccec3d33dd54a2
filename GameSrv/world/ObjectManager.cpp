#include "GameSrv/world/ObjectManager.h"

bool cObjectManager::Init(std::uint32_t)
{
    return true;
}

void cObjectManager::Release()
{
}
