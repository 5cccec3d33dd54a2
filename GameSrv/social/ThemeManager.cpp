#include "GameSrv/social/ThemeManager.h"

bool cThemeManager::Init(std::uint32_t)
{
    return true;
}

void cThemeManager::Release()
{
}
