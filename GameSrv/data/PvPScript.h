#pragma once
// PvP maps with their level brackets and character settings, and on a PvP server the daily start times of
// this channel's matches.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cTableReader;

// Table records live in memory only: they keep their file's column order and widths but are not packed, so
// every field can be read into and referenced where it stands.
struct PvPTimeRecord
{
    uint8_t mHour;
    uint8_t mMinute;
};

// A level block of an arena: its matches' levels, the score that wins, the two teams' stone monster classes and the
// loser's force-point threshold.
struct PvPBracketRecord
{
    uint8_t mLowestLevel;
    uint8_t mHighestLevel;
    uint32_t mValues[4];
};

struct PvPCharacterRecord
{
    uint8_t mKey;
    uint32_t mValue3;
    uint32_t mValue4;
    float mReals[4];  // never negative
    uint32_t mValues[4];
};

// A team holds at most this many members: the match's result list and its mark draw have room for no more.
inline constexpr uint8_t PVP_TEAM_MEMBERS_MAX = 30;

struct PvPMapRecord
{
    uint8_t mMapNumber;
    uint32_t mMatchMinutes;
    uint8_t mMinTeamMembers;
    uint8_t mMaxTeamMembers; // at most PVP_TEAM_MEMBERS_MAX
    bool mFlag;              // stones enabled
    float mValues[4];        // the stone positions: team 0 x, y, team 1 x, y
    std::vector<std::unique_ptr<PvPBracketRecord>> mBrackets;  // file order
    std::unordered_map<uint32_t, std::unique_ptr<PvPCharacterRecord>> mCharacters;
};

class cPvPScript : public cScriptError, public tSingleInstance<cPvPScript>
{
public:
    static constexpr uint8_t kPvPServer = 1;

    cPvPScript();
    virtual ~cPvPScript();
    cPvPScript(const cPvPScript&) = delete;
    cPvPScript& operator=(const cPvPScript&) = delete;

    // The start times are read only on a PvP server, for its own channel.
    bool Load(uint8_t serverKind, uint16_t channelNumber);
    // The MapChangePos entry where team 0 or 1 of a channel's matches starts (channel 101's own, the other PvP
    // channel's); 0 for any other team.
    static uint32_t TeamStartPos(uint32_t channel, uint32_t team)
    {
        return team > 1 ? 0 : (channel == 101 ? 210101 : 210201) + team;
    }
    void Clear();

    const PvPMapRecord* GetPvPMap(uint32_t mapNumber) const;
    const std::vector<std::unique_ptr<PvPTimeRecord>>& GetTimes() const { return mTimes; }
    size_t GetMapCount() const { return mMaps.size(); }
    const std::unordered_map<uint32_t, std::unique_ptr<PvPMapRecord>>& GetMapMap() const { return mMaps; }

private:
    bool LoadMaps();
    bool LoadCharacters();
    bool LoadTimes(uint16_t channelNumber);
    bool ReadMaps(cTableReader& reader);
    bool ReadCharacters(cTableReader& reader);
    bool ReadTimes(cTableReader& reader, uint16_t channelNumber);

    std::unordered_map<uint32_t, std::unique_ptr<PvPMapRecord>> mMaps;
    std::vector<std::unique_ptr<PvPTimeRecord>> mTimes;  // by hour x 100 + minute
};

#define PVPSCRIPT cPvPScript::GetInstance()
