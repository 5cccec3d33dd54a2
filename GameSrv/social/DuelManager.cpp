#include "GameSrv/social/DuelManager.h"

bool cDuelManager::Init()
{
    return true;
}

void cDuelManager::Release()
{
}
