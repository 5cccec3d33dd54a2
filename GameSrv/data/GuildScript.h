#pragma once
// The rules of guilds: what each guild level needs and gives, the guild skills with their levels, and the
// guild skill tree.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cTableReader;
class cKeywordReader;

struct GuildManageRecord
{
    int8_t mLevel;
    uint32_t mPoints;   // experience to rise to the next level; never 0
    uint32_t mValue3;
    float mDivisor;     // never 0
    float mFactor;
    float mValue6;
};

struct GuildLevelStep
{
    int32_t mLevel;
    uint64_t mPointSum;  // points of every row up to and including this one
};

struct GuildSkillLevelRecord
{
    uint32_t mValue9;
    uint8_t mValue5;
    uint16_t mValue6;
    int32_t mValue10;
    int32_t mValue7;
};

struct GuildSkillRecord
{
    uint8_t mKind;
    uint16_t mHighestLevel;  // at most 6
    int32_t mValue8;
    std::unordered_map<uint16_t, std::unique_ptr<GuildSkillLevelRecord>> mLevels;
};

struct GuildSkillTreeEntry
{
    int32_t mValues[3];
};

struct GuildSkillTree
{
    uint32_t mCount;  // 1..49
    GuildSkillTreeEntry mEntries[49];
};

struct GuildSpecialSkill
{
    uint32_t mSkillId;
    int16_t mLevel;
};

class cGuildScript : public cScriptError, public tSingleInstance<cGuildScript>
{
public:
    static constexpr uint16_t kMaxSkillLevel = 6;
    static constexpr uint32_t kMaxSpecialSkills = 5;
    static constexpr uint32_t kMaxTreeEntries = 49;

    cGuildScript();
    ~cGuildScript();
    cGuildScript(const cGuildScript&) = delete;
    cGuildScript& operator=(const cGuildScript&) = delete;

    bool Load();
    void Release();

    const GuildManageRecord* GetGuildManage(int8_t level) const;
    uint16_t GetGuildSkillLevelCount(uint32_t skillId) const;
    const GuildSkillLevelRecord* GetGuildSkillInfo(uint32_t skillId, uint16_t level) const;
    // The skill's entry (its kind and kept-value slot) or null.
    const GuildSkillRecord* GetGuildSkill(uint32_t skillId) const;
    // The skill's top level; 0 for an unknown skill.
    uint16_t GetGuildSkillValue(uint32_t skillId) const;

    uint8_t GetHighestLevel() const { return mHighestLevel; }
    const std::vector<std::unique_ptr<GuildLevelStep>>& GetLevelSteps() const { return mSteps; }
    const GuildSpecialSkill* GetSpecialSkills() const { return mSpecialSkills; }
    uint8_t GetSpecialSkillCount() const { return mSpecialSkillCount; }
    const GuildSkillTree* GetSkillTree() const { return mpTree.get(); }
    size_t GetSkillCount() const { return mSkills.size(); }

private:
    bool LoadGuildManage();
    bool LoadGuildSkillInfo();
    bool LoadGuildSkillTree();
    bool ReadGuildManage(cTableReader& reader);
    bool ReadGuildSkillInfo(cTableReader& reader);
    bool ReadGuildSkillTree(cKeywordReader& reader);

    std::unordered_map<uint32_t, std::unique_ptr<GuildManageRecord>> mLevels;
    std::unordered_map<uint32_t, std::unique_ptr<GuildSkillRecord>> mSkills;
    std::unique_ptr<GuildSkillTree> mpTree;
    std::vector<std::unique_ptr<GuildLevelStep>> mSteps;
    uint8_t mHighestLevel = 0;
    GuildSpecialSkill mSpecialSkills[kMaxSpecialSkills] = {};
    uint8_t mSpecialSkillCount = 0;
};

#define GUILDSCRIPT cGuildScript::GetInstance()
