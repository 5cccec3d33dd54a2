#pragma once
// The theme channels' opening hours: for each channel the hour its open period starts and how many hours it
// lasts. Every world server loads the table at its start; a theme server asks the database for its period with
// its own row.
#include <cstdint>
#include <unordered_map>

#include "GameSrv/data/ScriptError.h"

// The MapChangePos entry where players enter a room of a theme channel (200 to 203) or the tutorial (501); 0 for
// any other channel.
inline uint32_t ThemeEntryPos(uint32_t channel)
{
    if (channel >= 200 && channel <= 203)
        return 220001 + (channel - 200) * 100;
    return channel == 501 ? 501001 : 0;
}

struct ThemeTimeRecord
{
    uint8_t mFixTime; // an hour of the day
    uint8_t mVarTime; // the length of the open period in hours
};

class cThemeTimeScript : public cScriptError
{
public:
    // The hours a theme channel without a row asks for.
    static constexpr ThemeTimeRecord kDefault{12, 24};

    // Fails when the file cannot be opened, a row is cut short or a channel appears twice.
    bool Load();

    const ThemeTimeRecord* Find(uint32_t channel) const;
    size_t GetCount() const { return mTimes.size(); }

private:
    bool Read(cTableReader& reader);

    std::unordered_map<uint32_t, ThemeTimeRecord> mTimes;
};
