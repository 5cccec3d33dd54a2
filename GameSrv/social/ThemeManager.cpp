#include "GameSrv/social/ThemeManager.h"
#include "common/GameThreadCheck.h"

bool cThemeManager::Init(std::uint32_t)
{
    return mTimes.Load();
}

void cThemeManager::Release()
{
}

ThemeTimeRecord cThemeManager::GetThemeTime(std::uint32_t channel) const
{
    const ThemeTimeRecord* record = mTimes.Find(channel);
    return record != nullptr ? *record : cThemeTimeScript::kDefault;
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
