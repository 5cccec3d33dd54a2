#pragma once
// Every skill that players and monsters use: player skills with their steps, influences, active skills, the
// jobs that may learn a skill, monster skills, skill trees and overlapping skill pairs. The column of each field
// in its file is given beside it; the plain values are named by the skill system that reads them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

// Table records live in memory only: they keep their file's column order and widths but are not packed, so
// every field can be read into and referenced where it stands.

// One step (level) of a player skill: columns 3 to 31 of a SkillList_Sub.txt row.
struct sSkillStep
{
    uint32_t mValue3;
    uint16_t mValue4;        // 0 on the first step of a skill every character of its class starts with
    uint32_t mValue5;        // skill index of the SkillList_Class.txt row that gives the jobs
    uint8_t mValue6;
    uint32_t mValue7;
    uint8_t mValue8;
    uint32_t mValue9;
    uint8_t mValue10;
    uint32_t mValue11;
    uint16_t mValue12;
    uint32_t mValue13;
    uint32_t mValue14;
    uint32_t mValue15;
    uint8_t mValue16;
    float mValue17;          // written as an integer
    uint32_t mValue18;
    uint32_t mValue19;
    uint16_t mValue20;
    uint16_t mValue21;
    uint8_t mValue22;
    uint16_t mValue23;
    uint16_t mValue24;
    uint32_t mValue25;
    uint16_t mCodeD;         // 26, first status code
    uint32_t mValueD;        // 27
    uint16_t mCodeE;         // 28, second status code
    uint32_t mValueE;        // 29
    uint32_t mInfluenceIdx;  // 30
    uint32_t mValue31;
};

// One row of SkillList_PC.txt with the steps that SkillList_Sub.txt attaches.
struct sPlayerSkill
{
    uint32_t mSkillIdx;      // 1
    uint32_t mValue2;
    uint32_t mValue3;
    uint8_t mSlotType;       // 4
    uint8_t mJobClass;       // 5
    uint32_t mValue6;
    uint8_t mValue7;
    uint8_t mValue8;
    uint32_t mValue9;
    uint32_t mKindA;         // 10
    uint32_t mValue11;
    uint32_t mKindB;         // 12
    uint32_t mValueC;        // 13
    uint32_t mValue14;
    uint16_t mValue15;
    uint32_t mValue16;
    uint8_t mFlag;           // 17, 1 for any non-zero value
    uint32_t mValue18;
    uint8_t mStepCount = 0;  // number of steps; a step index of mStepCount or more is refused
    std::unique_ptr<sSkillStep[]> mSteps;
};

// One row of SkillList_Mon.txt.
struct sMonsterSkill
{
    uint32_t mMonsterIdx;    // 1
    uint32_t mSlot;          // 2
    std::string mName;       // 3
    uint32_t mValue4;
    uint32_t mValue5;
    uint32_t mAttributeType; // 6
    uint32_t mRangeType;     // 7
    uint32_t mValue8;
    uint32_t mValue9;
    uint16_t mValue10;
    uint16_t mValue11;
    uint32_t mValue12;
    uint32_t mValue13;
    float mRange;            // 14, written as an integer
    uint32_t mValue15;
    uint32_t mValue16;
    uint8_t mValue17;
    uint32_t mValue18;
    uint32_t mValue19;
    uint16_t mValue20;
    uint16_t mValue21;
    uint8_t mValue22;
    uint32_t mSkillType;     // 23
    uint32_t mValue24;
    uint16_t mCodeD;         // 25
    uint32_t mValueD;        // 26
    uint16_t mCodeE;         // 27
    uint32_t mValueE;        // 28
    uint32_t mValue29;
    uint32_t mValue30;
};

// One row of SkillList_Effect.txt: what a skill puts on an object. Its three effect slots are (kind J, tick
// 19, value K), (kind L, tick 22, value M) and (kind N, value 25).
struct sInfluenceInfo
{
    uint32_t mInfluenceIdx;  // 1
    std::string mName;       // 2
    uint32_t mValue3;
    uint32_t mValue4;
    uint32_t mValue5;
    uint8_t mKind;           // 6
    uint8_t mFlagF;          // 7
    uint32_t mValue8;
    uint32_t mValue9;
    uint8_t mValue10;
    uint32_t mValue11;
    uint32_t mValueG;        // 12
    uint32_t mGroup;         // 13
    uint32_t mValue14;
    uint8_t mFlagH;          // 15
    int32_t mValueI;         // 16
    uint8_t mValue17;
    uint16_t mCodeJ;         // 18
    uint32_t mValue19;
    int32_t mValueK;         // 20
    uint16_t mCodeL;         // 21
    uint32_t mValue22;
    int32_t mValueM;         // 23
    uint16_t mCodeN;         // 24
    uint32_t mValue25;
};

// One row of skilllist_active.txt; columns 7 and 8 are kept in swapped order.
struct sActiveSkill
{
    uint32_t mKey;           // 1
    uint32_t mValue2;
    std::string mName;       // 3
    uint32_t mValue4;
    uint32_t mValue5;
    uint32_t mValue6;
    uint32_t mValue8;
    uint32_t mValue7;
    float mValue9;
    uint32_t mValue10;
};

struct sSkillTree
{
    std::string mImageFile;
    std::vector<std::array<uint32_t, 3>> mPositions;
};

// Status codes 405 and 406 cancel each other, so no skill or step may carry both.
inline bool IsExclusivePair(uint16_t d, uint16_t e)
{
    return (d == 405 && e == 406) || (d == 406 && e == 405);
}

class cSkillScript : public cScriptError, public tSingleInstance<cSkillScript>
{
public:
    using PlayerSkillMap = std::unordered_map<uint32_t, sPlayerSkill>;
    using MonsterSkillMap = std::unordered_map<uint32_t, sMonsterSkill>;
    using MonsterSkillList = std::vector<const sMonsterSkill*>;

    static constexpr uint32_t kMaxSteps = 50;
    static constexpr uint32_t kMaxTreePositions = 100;

    // The first instance becomes the global one (SKILLSCRIPT); a second one traces "cSkillScript new error".
    cSkillScript();
    ~cSkillScript();
    cSkillScript(const cSkillScript&) = delete;
    cSkillScript& operator=(const cSkillScript&) = delete;

    // Clears, then loads every skill file in order; false at the first failure. Every file must exist.
    bool Load();
    void Clear();

    const sPlayerSkill* GetPlayerSkill(uint32_t skillIdx) const;
    const PlayerSkillMap& GetPlayerSkillMap() const { return mPlayerSkills; }
    // Monster skill filed under monster index x 100 + slot.
    const sMonsterSkill* GetSkill(uint32_t monsterIdx, uint32_t slot) const;
    const MonsterSkillMap& GetSkillMap() const { return mMonsterSkills; }
    // The monster's skills of slots below 5, in file order.
    const MonsterSkillList* GetMonsterSkill(uint32_t monsterIdx) const;
    const sInfluenceInfo* GetInfluenceInfo(uint32_t influenceIdx) const;
    // The same lookup under the name the status and core code use.
    const sInfluenceInfo* GetSkillInfo(uint32_t influenceIdx) const { return GetInfluenceInfo(influenceIdx); }
    const sActiveSkill* GetActiveSkill(uint32_t key) const;
    const std::vector<uint32_t>* GetSkillClassList(uint32_t skillIdx) const;
    // Whether the job, or one of its ancestors in the job tree, may learn the skill.
    bool IsClassSkill(uint32_t skillIdx, uint32_t job) const;
    // Not symmetric: true only when a row lists a first and b second.
    bool IsOverlapSkill(uint32_t a, uint32_t b) const;
    // Influence filed for a step of a special skill, 0 when none.
    uint32_t GetSubSkill(uint32_t skillIdx, uint32_t stepIdx) const;
    const std::vector<uint32_t>* GetDefaultSkillList(uint8_t jobClass) const;
    const sSkillTree* GetSkillTree(uint32_t treeIdx) const;
    // Influences of kinds 12, 14 and 13, in file order.
    const std::vector<uint32_t>& GetInfluenceKindList(uint8_t kind) const;

    size_t GetInfluenceCount() const { return mInfluences.size(); }
    size_t GetActiveSkillCount() const { return mActiveSkills.size(); }
    size_t GetSkillClassCount() const { return mSkillClasses.size(); }
    const std::unordered_map<uint32_t, sSkillTree>& GetSkillTreeMap() const { return mSkillTrees; }
    size_t GetOverlapCount() const;
    size_t GetStepCount() const;

    bool LoadSkillListPC(const char* path);
    bool LoadSkillListMon(const char* path);
    bool LoadSkillListSub(const char* path);
    bool LoadSkillListEffect(const char* path);
    bool LoadSkillListActive(const char* path);
    bool LoadSkillListClass(const char* path);
    void BuildDefaultSkillLists();
    bool LoadSkillTree(const char* path);
    bool LoadSkillOverlap(const char* path);

private:
    bool ReadSkillListPC(cTableReader& reader);
    bool ReadSkillListMon(cTableReader& reader);
    bool ReadSkillListSub(cTableReader& reader);
    bool AttachSteps(cTableReader& reader, uint32_t skillIdx, std::vector<sSkillStep>& steps);
    bool ReadSkillListEffect(cTableReader& reader);
    bool CheckInfluenceKinds(cTableReader& reader) const;
    bool ReadSkillListActive(cTableReader& reader);
    bool ReadSkillListClass(cTableReader& reader);
    bool ReadSkillOverlap(cTableReader& reader);

    PlayerSkillMap mPlayerSkills;
    std::unordered_map<uint32_t, MonsterSkillList> mMonsterSkillLists;
    MonsterSkillMap mMonsterSkills;
    std::unordered_map<uint32_t, std::vector<uint32_t>> mSkillClasses;
    std::unordered_map<uint32_t, sInfluenceInfo> mInfluences;
    std::unordered_map<uint32_t, sActiveSkill> mActiveSkills;
    std::unordered_map<uint8_t, std::vector<uint32_t>> mDefaultSkills;
    std::unordered_map<uint32_t, std::unordered_set<uint32_t>> mOverlaps;
    std::unordered_map<uint32_t, sSkillTree> mSkillTrees;
    std::unordered_map<uint32_t, std::unordered_map<uint32_t, uint32_t>> mSubSkills;
    std::vector<uint32_t> mKind12;
    std::vector<uint32_t> mKind14;
    std::vector<uint32_t> mKind13;
};

#define SKILLSCRIPT cSkillScript::GetInstance()
