#include "GameSrv/social/DuelManager.h"
#include "common/GameThreadCheck.h"

bool cDuelManager::Init()
{
    return true;
}

void cDuelManager::Release()
{
}

void cDuelManager::Process(std::uint32_t, std::uint32_t)
{
    AssertGameThread();
}

bool cDuelManager::DuelLastAttack(const ObjectKey&, const ObjectKey&, std::uint32_t)
{
    return false;
}
