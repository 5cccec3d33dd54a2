/*
 * Reads a table of social actions into records keyed by id and hands them out through Find. Load
 * empties the map first, so it can be called again to read the table anew.
 */
#include "GameSrv/data/CommunitySkillScript.h"

#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/SkipColumns.h"
#include "GameSrv/data/TableReader.h"

cCommunitySkillScript::cCommunitySkillScript()
{
    RegisterInstance();
}

cCommunitySkillScript::~cCommunitySkillScript()
{
    Release();
}

bool cCommunitySkillScript::Load()
{
    Clear();
    ClearLoadError();
    return Parse("./Script/resource/CommunitySkillList.txt");
}

void cCommunitySkillScript::Clear()
{
    mRecords.clear();
}

void cCommunitySkillScript::Release()
{
    Clear();
    // clear may keep the bucket array; rehash(0) on the emptied map lets it shrink.
    mRecords.rehash(0);
}

bool cCommunitySkillScript::Parse(const char* path)
{
    return LoadRows(path, [this](cTableReader& reader) { return Read(reader); });
}

bool cCommunitySkillScript::Read(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        auto record = std::make_unique<CommunitySkillRecord>();
        // A row is the id, the flag, ten columns passed over and six durations.
        if (!reader.Int(record->mId) || !reader.Int(record->mEnabled) || !SkipColumns(reader, 10))
            return false;
        for (float& duration : record->mDurations)
        {
            if (!reader.Real(duration))
                return false;
        }
        // Taken out first, since a successful insert leaves record empty.
        const uint32_t id = record->mId;
        if (!mRecords.try_emplace(id, std::move(record)).second)
            return reader.Fail("community skill %u repeated", id);
    }
    return true;
}

const CommunitySkillRecord* cCommunitySkillScript::Find(uint32_t id) const
{
    return FindOwnedRecord(mRecords, id);
}
