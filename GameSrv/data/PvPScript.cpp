/*
 * Reads the PvP tables into memory and answers look-ups by map number. Maps are read first, each
 * with its nested level brackets; character rows are then attached to the map they name, so that
 * order is fixed. On a PvP server a third table supplies start times, filtered to one channel and
 * sorted by time of day. The first bad row ends the load with a failure.
 */
#include "GameSrv/data/PvPScript.h"

#include <algorithm>
#include <string>

#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/TableReader.h"
#include "common/NumberParse.h"

cPvPScript::cPvPScript()
{
    RegisterInstance();
}

cPvPScript::~cPvPScript()
{
    Clear();
}

// Clearing first lets a second load start from empty tables; otherwise every map would be refused
// as repeated. A server of another kind succeeds with an empty time list.
bool cPvPScript::Load(uint8_t serverKind, uint16_t channelNumber)
{
    Clear();
    ClearLoadError();
    if (!LoadMaps() || !LoadCharacters())
        return false;
    return serverKind == kPvPServer ? LoadTimes(channelNumber) : true;
}

// Brackets and character records belong to their map record and go with it, so pointers from
// GetPvPMap must not be kept across this call.
void cPvPScript::Clear()
{
    mTimes.clear();
    mMaps.clear();
}

bool cPvPScript::LoadMaps()
{
    return LoadRows("./script/resource/pvp_map.txt", [this](cTableReader& reader) { return ReadMaps(reader); });
}

bool cPvPScript::ReadMaps(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        auto record = std::make_unique<PvPMapRecord>();
        uint8_t flag;
        if (!reader.Int(record->mMapNumber) || !reader.Int(record->mMatchMinutes) || !reader.Int(record->mMinTeamMembers) ||
            !reader.Int(record->mMaxTeamMembers) || !reader.FlagOne(flag))
            return false;
        // Equal to the limit is accepted: 30 passes, 31 fails the load.
        if (record->mMaxTeamMembers > PVP_TEAM_MEMBERS_MAX)
            return reader.Fail("team size %u above %u", record->mMaxTeamMembers, PVP_TEAM_MEMBERS_MAX);
        for (float& value : record->mValues)
        {
            if (!reader.Real(value))
                return false;
        }
        record->mFlag = flag != 0;
        // The block reader hands over the first token of each bracket already read, so the lowest
        // level is converted from that text and only the remaining fields are read here.
        const bool bracketsRead = reader.Block([&](const std::string& first) {
            auto bracket = std::make_unique<PvPBracketRecord>();
            bracket->mLowestLevel = static_cast<uint8_t>(StrToLong(first.c_str(), nullptr, 10));
            if (!reader.Int(bracket->mHighestLevel))
                return false;
            for (uint32_t& value : bracket->mValues)
            {
                if (!reader.Int(value))
                    return false;
            }
            record->mBrackets.push_back(std::move(bracket));
            return true;
        });
        if (!bracketsRead)
            return false;
        // The number is copied out because the record is moved from in the call that also needs
        // the key, and the failure text uses it afterwards.
        const uint32_t map = record->mMapNumber;
        if (!mMaps.try_emplace(map, std::move(record)).second)
            return reader.Fail("PvP map %u repeated", map);
    }
    return true;
}

bool cPvPScript::LoadCharacters()
{
    return LoadRows(
        "./Script/resource/pvp_character.txt", [this](cTableReader& reader) { return ReadCharacters(reader); });
}

bool cPvPScript::ReadCharacters(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        auto record = std::make_unique<PvPCharacterRecord>();
        uint32_t map;
        if (!reader.Int(map) || !reader.Int(record->mKey) || !reader.Int(record->mValue3) ||
            !reader.Int(record->mValue4))
            return false;
        for (float& value : record->mReals)
        {
            if (!reader.Real(value))
                return false;
            if (value < 0.0f)
                return reader.Fail("negative value %g", static_cast<double>(value));
        }
        for (uint32_t& value : record->mValues)
        {
            if (!reader.Int(value))
                return false;
        }
        // A character row may only name a map that ReadMaps has stored; the same key may occur
        // again under a different map.
        auto owner = mMaps.find(map);
        if (owner == mMaps.end())
            return reader.Fail("map %u is no PvP map", map);
        const uint32_t key = record->mKey;
        if (!owner->second->mCharacters.try_emplace(key, std::move(record)).second)
            return reader.Fail("key %u of map %u repeated", key, map);
    }
    return true;
}

bool cPvPScript::LoadTimes(uint16_t channelNumber)
{
    return LoadRows(
        "./Script/resource/pvp_time.txt", [&](cTableReader& reader) { return ReadTimes(reader, channelNumber); });
}

bool cPvPScript::ReadTimes(cTableReader& reader, uint16_t channelNumber)
{
    std::string dropped;
    while (!reader.AtEnd())
    {
        uint16_t channel;
        if (!reader.Int(channel))
            return false;
        // The two fields must still be consumed, or the next pass would take this row's hour for a
        // channel number.
        if (channel != channelNumber)
        {
            // Another channel's row: its two fields are passed over.
            if (reader.Token(dropped))
                reader.Token(dropped);
            continue;
        }
        auto record = std::make_unique<PvPTimeRecord>();
        if (!reader.Int(record->mHour) || !reader.Int(record->mMinute))
            return false;
        mTimes.push_back(std::move(record));
    }
    // Hour and minute are joined into one number for comparing: 9:30 gives 930 and sorts before
    // 10:05 with 1005. Equal times stay in file order and are both kept.
    std::stable_sort(mTimes.begin(), mTimes.end(), [](const auto& a, const auto& b) {
        return a->mHour * 100 + a->mMinute < b->mHour * 100 + b->mMinute;
    });
    return true;
}

const PvPMapRecord* cPvPScript::GetPvPMap(uint32_t mapNumber) const
{
    return FindOwnedRecord(mMaps, mapNumber);
}
