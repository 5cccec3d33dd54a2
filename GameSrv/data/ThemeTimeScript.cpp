/*
 * Loads the opening hours of the theme channels into a map keyed by channel and looks them up
 * there, with a repeated channel failing the load.
 */
#include "GameSrv/data/ThemeTimeScript.h"

#include "GameSrv/data/TableReader.h"

bool cThemeTimeScript::Load()
{
    // Emptied first so that a reload does not meet its own old rows as repeats; pointers from Find
    // end here.
    mTimes.clear();
    ClearLoadError();
    return LoadRows("./Script/resource/themetime.txt", [this](cTableReader& reader) { return Read(reader); });
}

bool cThemeTimeScript::Read(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        uint32_t channel;
        ThemeTimeRecord record;
        if (!reader.Int(channel) || !reader.Int(record.mFixTime) || !reader.Int(record.mVarTime))
            return false;
        if (!mTimes.try_emplace(channel, record).second)
            return reader.Fail("channel %u repeated", channel);
    }
    return true;
}

const ThemeTimeRecord* cThemeTimeScript::Find(uint32_t channel) const
{
    const auto found = mTimes.find(channel);
    return found != mTimes.end() ? &found->second : nullptr;
}
