#include "GameSrv/social/GuildManager.h"

bool cGuildManager::Init()
{
    return true;
}

void cGuildManager::Release()
{
}

void cGuildManager::Process(std::uint32_t, std::uint32_t)
{
}

void cGuildManager::SaveAllDb()
{
}

void cGuildManager::GuildMapIn(cPlayer*)
{
}

void cGuildManager::ClearRequest(cPlayer*)
{
}

void cGuildManager::DeleteGuildInvenUser(std::uint32_t, std::uint32_t)
{
}
