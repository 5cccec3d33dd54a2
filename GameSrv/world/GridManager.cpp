#include "GameSrv/world/GridManager.h"

bool cGridManager::Init(int, std::uint32_t)
{
    return true;
}

void cGridManager::Release()
{
}
