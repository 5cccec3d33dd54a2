#include "GameSrv/social/ThemeManager.h"

bool cThemeManager::Init(std::uint32_t)
{
    return true;
}

void cThemeManager::Release()
{
}

void cThemeManager::Process(std::uint32_t, std::uint32_t)
{
}

void cThemeManager::CloseAllThemes()
{
}

void cThemeManager::SetSchedule(std::uint64_t)
{
}
