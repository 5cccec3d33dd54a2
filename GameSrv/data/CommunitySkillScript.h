/*
 * Keeps one heap record per action id, filled by Load and read through Find by way of the single
 * instance.
 */
#pragma once
// Social actions of a player with their durations.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cTableReader;

struct CommunitySkillRecord
{
    uint32_t mId;
    uint8_t mEnabled;      // the durations apply only when not 0
    float mDurations[6];   // ms; three rows of two
};

class cCommunitySkillScript : public cScriptError, public tSingleInstance<cCommunitySkillScript>
{
public:
    cCommunitySkillScript();
    ~cCommunitySkillScript();
    cCommunitySkillScript(const cCommunitySkillScript&) = delete;
    cCommunitySkillScript& operator=(const cCommunitySkillScript&) = delete;

    bool Load();
    void Clear();
    void Release();

    // The record belongs to this object: the pointer is good until the next Load, Clear or
    // Release.
    const CommunitySkillRecord* Find(uint32_t id) const;
    size_t GetCount() const { return mRecords.size(); }

private:
    bool Parse(const char* path);
    bool Read(cTableReader& reader);

    // Owning pointers keep a record's address fixed when the map grows.
    std::unordered_map<uint32_t, std::unique_ptr<CommunitySkillRecord>> mRecords;
};

#define COMMUNITYSKILLSCRIPT cCommunitySkillScript::GetInstance()
