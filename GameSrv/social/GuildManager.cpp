#include "GameSrv/social/GuildManager.h"
#include "common/GameThreadCheck.h"

bool cGuildManager::Init()
{
    return true;
}

void cGuildManager::Release()
{
}

void cGuildManager::Process(std::uint32_t, std::uint32_t)
{
    AssertGameThread();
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

void cGuildManager::SendGuildChat(cPlayer*, const char16_t*, std::uint32_t, std::uint16_t)
{
}

bool cGuildManager::PostGuildChat(cPlayer*, const char16_t*, std::uint32_t, const ItemWireRecord&)
{
    return true;
}

void cGuildManager::DeleteGuildInvenUser(std::uint32_t, std::uint32_t)
{
}

cGuild* cGuildManager::FindGuild(std::uint32_t)
{
    return nullptr;
}

void cGuildManager::SendGuildUserConnect(std::uint32_t, std::uint32_t, std::uint8_t, std::uint32_t, std::uint8_t)
{
}

void cGuildManager::SendSynUserConnect(std::uint32_t, std::uint32_t, std::uint8_t, std::uint32_t, std::uint8_t)
{
}
