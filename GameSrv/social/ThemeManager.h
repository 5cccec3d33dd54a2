#pragma once
// Theme and tutorial rooms with their opening hours.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include <cstdint>

#include "common/SingleInstance.h"

class cThemeManager : public cSingleInstance<cThemeManager>
{
public:
    cThemeManager() = default;
    virtual ~cThemeManager() = default;

    bool Init(std::uint32_t serverType);
    void Release();
    // The end time of the items dropped on a theme server.
    std::uint32_t GetItemTime() const { return mItemTime; }
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
    // A new schedule period began: every open theme room closes.
    void CloseAllThemes();
    // The current period ends in this many milliseconds.
    void SetSchedule(std::uint64_t remainingMs);

private:
    std::uint32_t mItemTime = 0;
};

#define THEMEMANAGER cThemeManager::GetInstance()
