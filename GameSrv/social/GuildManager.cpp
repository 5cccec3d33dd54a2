#include "GameSrv/social/GuildManager.h"

bool cGuildManager::Init()
{
    return true;
}

void cGuildManager::Release()
{
}
