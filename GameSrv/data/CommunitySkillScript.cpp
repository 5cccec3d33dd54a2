#include "GameSrv/data/CommunitySkillScript.h"

#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/SkipColumns.h"
#include "GameSrv/data/TableReader.h"

namespace
{
cCommunitySkillScript* gCommunitySkillScript = nullptr;
} // namespace

cCommunitySkillScript* cCommunitySkillScript::GetInstance()
{
    return gCommunitySkillScript;
}

cCommunitySkillScript::cCommunitySkillScript()
{
    if (gCommunitySkillScript == nullptr)
        gCommunitySkillScript = this;
}

cCommunitySkillScript::~cCommunitySkillScript()
{
    Release();
    if (gCommunitySkillScript == this)
        gCommunitySkillScript = nullptr;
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
    mRecords.rehash(0);
}

bool cCommunitySkillScript::Parse(const char* path)
{
    cTableReader reader(path);
    if (!reader.Open() || !Read(reader))
        return Fail(reader);
    return true;
}

bool cCommunitySkillScript::Read(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        auto record = std::make_unique<CommunitySkillRecord>();
        if (!reader.Int(record->mId) || !reader.Int(record->mEnabled) || !SkipColumns(reader, 10))
            return false;
        for (float& duration : record->mDurations)
        {
            if (!reader.Real(duration))
                return false;
        }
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
