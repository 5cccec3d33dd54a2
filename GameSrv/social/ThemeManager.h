#pragma once
// Theme and tutorial rooms with their opening hours.
// Not built yet: the rooms, the opening states and the entry handshake. Built: the opening-hours table, which
// every server loads at its start and whose row gives a theme channel the hours it asks the database for.
#include <cstdint>
#include <string>

#include "GameSrv/data/ThemeTimeScript.h"
#include "common/SingleInstance.h"

class cThemeManager : public cSingleInstance<cThemeManager>
{
public:
    cThemeManager() = default;
    virtual ~cThemeManager() = default;

    // Loads the opening-hours table; false (the reason in GetLoadError) stops the server's start.
    bool Init(std::uint32_t serverType);
    void Release();
    const std::string& GetLoadError() const { return mTimes.GetLoadError(); }
    // A theme channel's opening hours: its row, or the default hours when it has none.
    ThemeTimeRecord GetThemeTime(std::uint32_t channel) const;
    // The end time of the items dropped on a theme server.
    std::uint32_t GetItemTime() const { return mItemTime; }
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
    // A new schedule period began: every open theme room closes.
    void CloseAllThemes();
    // The current period ends in this many milliseconds.
    void SetSchedule(std::uint64_t remainingMs);

private:
    cThemeTimeScript mTimes;
    std::uint32_t mItemTime = 0;
};

#define THEMEMANAGER cThemeManager::GetInstance()
