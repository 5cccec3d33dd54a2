/*
 * Fills two maps from level to experience record and answers lookups in them. Load runs both files
 * through the same row reader, LoadLevels, which is told which map and which highest-level field
 * to fill.
 */
#include "GameSrv/data/LevelScript.h"

#include <algorithm>

#include "GameSrv/data/FindRecord.h"
#include "GameSrv/data/ScriptTrace.h"

LevelScript::LevelScript()
{
    if (!RegisterInstance())
        ScriptTrace("LevelScript new error");
}

bool LevelScript::Load()
{
    ClearLoadError();
    bool loaded = true;
    if (!LoadExpTable("./Script/Resource/ExpTable.txt"))
    {
        ScriptTrace("ASSERT-070515-LoadExpTable ERROR");
        ScriptAlert("LoadExpTable ERROR", "ERROR");
        loaded = false;
    }
    // Copied before the second load, whose own failure could replace the text; the copy is put
    // back at the end.
    const std::string expError = GetLoadError();
    if (!LoadSxpTable("./Script/Resource/SxpTable.txt"))
    {
        ScriptTrace("ASSERT-070515-LoadSxpTable ERROR");
        ScriptAlert("LoadSxpTable ERROR", "ERROR");
        loaded = false;
    }
    // The first failure is the one reported.
    if (!expError.empty())
        Fail(expError);
    return loaded;
}

bool LevelScript::LoadExpTable(const char* path)
{
    return LoadLevels(path, mExp, mMaxLevel);
}

bool LevelScript::LoadSxpTable(const char* path)
{
    return LoadLevels(path, mSxp, mMaxSxpLevel);
}

bool LevelScript::LoadLevels(const char* path, LevelMap& map, uint8_t& maxLevel)
{
    return LoadRows(path, [&](cTableReader& reader) { return ReadLevels(reader, map, maxLevel); });
}

bool LevelScript::ReadLevels(cTableReader& reader, LevelMap& map, uint8_t& maxLevel)
{
    while (!reader.AtEnd())
    {
        LevelRecord record{};
        if (!reader.Int(record.mLevel) || !reader.Int(record.mExp))
            return false;
        // Raised before the repeat check; rows read ahead of a failure also stay in the map.
        maxLevel = std::max(maxLevel, record.mLevel);
        if (!map.emplace(record.mLevel, record).second)
            return reader.Fail("level %u repeated", record.mLevel);
    }
    return true;
}

const LevelRecord* LevelScript::GetExp(uint32_t level) const
{
    // The cast keeps the low 8 bits, so level 261 finds the record of level 5. A level without a
    // row gives null.
    return FindRecord(mExp, static_cast<uint8_t>(level));
}

const LevelRecord* LevelScript::GetSxp(uint32_t level) const
{
    return FindRecord(mSxp, static_cast<uint8_t>(level));
}
