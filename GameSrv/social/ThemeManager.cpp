#include "GameSrv/social/ThemeManager.h"
#include "common/GameThreadCheck.h"

bool cThemeManager::Init(std::uint32_t)
{
    return true;
}

void cThemeManager::Release()
{
}

void cThemeManager::Process(std::uint32_t, std::uint32_t)
{
    AssertGameThread();
}

void cThemeManager::CloseAllThemes()
{
}

void cThemeManager::SetSchedule(std::uint64_t)
{
}
