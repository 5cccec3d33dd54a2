// The per-zone tables of cMonsterTable: regeneration groups with their entries, switches and movement patterns.
#include <string>

#include "GameSrv/data/FindRecord.h"
#include "GameSrv/data/HostedMaps.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/TableReader.h"
#include "common/NumberParse.h"
#include "common/Utility.h"

namespace
{
// A synchronised group respawns slowly enough for the mirror message to reach the other world servers first.
constexpr uint32_t kMinSyncRespawnTime = 60000;
// Directions up to this are degrees; larger values are kept as written.
constexpr float kDegreeDirectionLimit = 1000.0f;
} // namespace

// Reads the regeneration and pattern files into a fresh set of tables, which is filed only after
// every load has succeeded, so a failure never leaves half-filled tables in mZones.
bool cMonsterTable::LoadZone(uint16_t mapNumber, uint8_t zone)
{
    ClearLoadError();
    auto tables = std::make_unique<ZoneTables>();
    std::string path;
    const bool loaded = ForEachHostedMap(mapNumber, [&](uint16_t map) {
        // Both names are built in the same string. The && finishes the first load before the
        // second name overwrites it.
        return LoadRegenFile(FormatString(path, "./Script/Resource/MonsterRegen%d_%d.txt", map, zone).c_str(), map,
                             zone, *tables) &&
               LoadPatternFile(FormatString(path, "./script/resource/monsterpattern%d_%d.txt", map, zone).c_str(),
                               tables->mPatterns);
    });
    if (!loaded)
        return false;
    // A zone loaded before keeps its tables.
    mZones.try_emplace(mapNumber == 0 ? 0 : zone, std::move(tables));
    return true;
}

bool cMonsterTable::LoadRegenFile(const char* path, uint16_t mapNumber, uint8_t zone, ZoneTables& tables)
{
    // Runs through all groups of the file, so entries are numbered from 1 per map and not per
    // group.
    uint32_t entryNumber = 1;
    return LoadOptionalRows(
        path,
        [&](cTableReader& reader) {
            while (!reader.AtEnd())
            {
                if (!ReadRegenGroup(reader, mapNumber, zone, entryNumber, tables))
                    return false;
            }
            return true;
        },
        kQuotedRowSeparators);
}

// Reads one group: its number, "{", the settings, the linked groups, then entries up to "}". The
// group is filed last, once its entry list is complete.
bool cMonsterTable::ReadRegenGroup(cTableReader& reader, uint16_t mapNumber, uint8_t zone, uint32_t& entryNumber,
                                   ZoneTables& tables)
{
    // Each map owns a block of kRegenNumberLimit keys. Group and entry numbers below that limit
    // therefore cannot run into the keys of another map.
    const uint32_t mapBase = mapNumber * kRegenNumberLimit;
    uint16_t groupNumber = 0;
    if (!reader.Int(groupNumber))
        return false;
    if (groupNumber >= kRegenNumberLimit)
        return reader.Fail("group number %u is %u or more", groupNumber, kRegenNumberLimit);
    if (!reader.Expect("{"))
        return false;

    sRegenGroup group{};
    group.mGroupKey = mapBase + groupNumber;
    if (!reader.FlagNonZero(group.mAlwaysActive) || !reader.Int(group.mActivateRate) || !reader.Int(group.mSpread) ||
        !reader.Int(group.mRespawnTime) || !reader.Int(group.mSwitchIdx) || !reader.FlagOne(group.mSyncRespawn))
        return false;
    // The bound itself is refused: 60000 ms fails and 60001 ms passes.
    if (group.mSyncRespawn && group.mRespawnTime <= kMinSyncRespawnTime)
        return reader.Fail("group %u respawns in sync after %u ms, %u or less", groupNumber, group.mRespawnTime,
                           kMinSyncRespawnTime);

    uint32_t linkedCount = 0;
    if (!reader.Int(linkedCount))
        return false;
    // Checked before the loop, so a wrong count cannot make it read and store an unbounded list.
    if (linkedCount > kRegenNumberLimit)
        return reader.Fail("group %u links %u groups, more than %u", groupNumber, linkedCount, kRegenNumberLimit);
    for (uint32_t i = 0; i < linkedCount; ++i)
    {
        uint32_t linked = 0;
        if (!reader.Int(linked))
            return false;
        if (linked >= kRegenNumberLimit)
            return reader.Fail("group %u links group number %u, %u or more", groupNumber, linked, kRegenNumberLimit);
        // Stored without looking the group up, so a group may link to one that comes later in the
        // file.
        group.mLinkedGroups.push_back(mapBase + linked);
    }
    // Switch 0 means that the group has none. Several groups may hang on one switch, hence the
    // list.
    if (group.mSwitchIdx != 0)
        tables.mSwitches[group.mSwitchIdx].push_back(group.mGroupKey);

    std::string token;
    while (!reader.AtEnd())
    {
        // Read as text because this position holds either the closing brace or the monster number
        // of the next entry.
        if (!reader.Token(token))
            return false;
        if (token == "}")
            break;
        sRegenInfo entry{};
        entry.mMonsterIdx = static_cast<uint32_t>(StrToLong(token.c_str(), nullptr, 10));
        if (!reader.Real(entry.mX) || !reader.Real(entry.mY) || !reader.Real(entry.mDirection) ||
            !reader.Int(entry.mRespawn) || !reader.Int(entry.mLifeTime) || !reader.Int(entry.mFamilyIdx) ||
            !reader.Int(entry.mPatternIdx))
            return false;
        // 90 becomes about 1.57 and 1000 is still converted, while 1500 stays 1500. Negative
        // values are below the limit and are converted too.
        if (entry.mDirection <= kDegreeDirectionLimit)
            entry.mDirection = DegreeToRadian(entry.mDirection);
        // The last usable number is kRegenNumberLimit - 1; one more would give the first key of
        // the next map's block.
        if (entryNumber >= kRegenNumberLimit)
            return reader.Fail("entry %u: a map holds at most %u entries", entryNumber, kRegenNumberLimit - 1);
        entry.mEntryKey = mapBase + entryNumber;
        entry.mMapNumber = mapNumber;
        entry.mZone = zone;
        entry.mGroupKey = group.mGroupKey;
        if (!tables.mEntries.emplace(entry.mEntryKey, entry).second)
            return reader.Fail("entry key %u repeated", entry.mEntryKey);
        // The group keeps only the key; the entry itself lives in mEntries.
        group.mEntries.push_back(entry.mEntryKey);
        ++entryNumber;
        // Goes straight into the member and not into the zone's tables, so the monster stays
        // listed for the map even if the load fails later.
        mModels[mapNumber].insert(entry.mMonsterIdx);
    }
    if (group.mEntries.empty())
        return reader.Fail("group %u has no entries", groupNumber);
    // Copied out so that the key does not depend on a group that is being moved from.
    const uint32_t groupKey = group.mGroupKey;
    if (!tables.mGroups.emplace(groupKey, std::move(group)).second)
        return reader.Fail("group %u repeated", groupNumber);
    return true;
}

bool cMonsterTable::LoadPatternFile(const char* path, PatternMap& patterns)
{
    return LoadOptionalRows(
        path, [&](cTableReader& reader) { return ReadPatterns(reader, patterns); }, kQuotedRowSeparators);
}

// Reads patterns until the end of the file: id, flag, then points of x, y, spread, flag and pause
// between braces.
bool cMonsterTable::ReadPatterns(cTableReader& reader, PatternMap& patterns)
{
    std::string token;
    while (!reader.AtEnd())
    {
        sMonsterPattern pattern{};
        if (!reader.Int(pattern.mPatternIdx) || !reader.FlagOne(pattern.mFlag) || !reader.Expect("{") ||
            !reader.Token(token))
            return false;
        // The token after "{" is always a point's x, so a block holds at least one point.
        do
        {
            sPatternPoint point{};
            uint8_t pause = 0;
            point.mX = static_cast<float>(StrToDouble(token.c_str(), nullptr));
            // The last read fetches one token ahead: either "}", which ends the loop, or the x of
            // the next point, which the next pass converts.
            if (!reader.Real(point.mY) || !reader.Int(point.mSpread) || !reader.FlagOne(point.mFlag) ||
                !reader.Int(pause) || !reader.Token(token))
                return false;
            // Read through a byte, so a stored pause is never above 255.
            point.mPause = pause;
            pattern.mPoints.push_back(point);
        } while (token != "}");
        // The first pattern of an id is kept.
        patterns.try_emplace(pattern.mPatternIdx, std::move(pattern));
    }
    return true;
}

// The zone is cut to 8 bits to match the map's key, so 257 finds zone 1. Null when nothing is
// filed under that key.
const cMonsterTable::ZoneTables* cMonsterTable::FindZone(uint32_t zone) const
{
    const std::unique_ptr<ZoneTables>* tables = FindRecord(mZones, static_cast<uint8_t>(zone));
    return tables ? tables->get() : nullptr;
}

// Null covers both an unknown zone and an unknown key. The key is the map-based one built in
// ReadRegenGroup, not the bare entry number.
const sRegenInfo* cMonsterTable::GetRegenInfo(uint32_t zone, uint32_t entryKey) const
{
    const ZoneTables* tables = FindZone(zone);
    return tables ? FindRecord(tables->mEntries, entryKey) : nullptr;
}

const sRegenGroup* cMonsterTable::GetRegenGroup(uint32_t zone, uint32_t groupKey) const
{
    const ZoneTables* tables = FindZone(zone);
    return tables ? FindRecord(tables->mGroups, groupKey) : nullptr;
}

const sMonsterPattern* cMonsterTable::GetMonsterPattern(uint32_t zone, uint32_t patternIdx) const
{
    const ZoneTables* tables = FindZone(zone);
    return tables ? FindRecord(tables->mPatterns, patternIdx) : nullptr;
}

// Null means that the zone is not loaded; a loaded zone without switches gives an empty map.
const cMonsterTable::RegenSwitchMap* cMonsterTable::GetRegenSwitchMap(uint32_t zone) const
{
    const ZoneTables* tables = FindZone(zone);
    return tables ? &tables->mSwitches : nullptr;
}

const cMonsterTable::RegenInfoMap* cMonsterTable::GetRegenInfoMap(uint32_t zone) const
{
    const ZoneTables* tables = FindZone(zone);
    return tables ? &tables->mEntries : nullptr;
}

const cMonsterTable::RegenGroupMap* cMonsterTable::GetRegenGroupMap(uint32_t zone) const
{
    const ZoneTables* tables = FindZone(zone);
    return tables ? &tables->mGroups : nullptr;
}

const cMonsterTable::PatternMap* cMonsterTable::GetMonsterPatternMap(uint32_t zone) const
{
    const ZoneTables* tables = FindZone(zone);
    return tables ? &tables->mPatterns : nullptr;
}
