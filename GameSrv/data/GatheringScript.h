#pragma once
// Gathering point kinds, and per map the regeneration groups of gathering points.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/QuestDrop.h"
#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cTableReader;

struct GatheringRecord
{
    uint32_t mId;
    uint32_t mValue2;
    uint32_t mValue3;
    std::string mName;
    uint32_t mValue5;
    std::string mSecondText;
    uint32_t mValue7;
    uint32_t mRequiredItem;       // carried by the gatherer when not 0
    bool mFlag;
    uint32_t mRequiredInfluence;  // carried by the gatherer when not 0
    uint8_t mLowestLevel;
    uint8_t mMakeSkillKind;
    uint16_t mMakeSkillLevel;
    uint32_t mCompletionId;       // refused once completed when not 0
    uint32_t mAppliedSkill;       // the influence the winner is given (0 none)
    uint32_t mGatheringTime;      // ms from the start to the yield
    std::unique_ptr<QuestDropMap> mpQuestDropMap; // filled by the drop tables
};

// Table records live in memory only: they keep their file's column order and widths but are not packed, so
// every field can be read into and referenced where it stands.
struct GatheringRegenPoint
{
    uint32_t mGatheringId;
    uint16_t mMapNumber;
    float mX;
    float mY;
    float mDirection;  // radians
    float mValue;
};

struct GatheringRegenGroup
{
    uint32_t mDelay;       // ms
    uint32_t mRandDelay;   // ms; rand() mod this is added when not 0
    std::vector<std::unique_ptr<GatheringRegenPoint>> mPoints;  // file order, never empty
};

using GatheringRegenSet = std::unordered_map<uint32_t, std::unique_ptr<GatheringRegenGroup>>;

class cGatheringScript : public cScriptError, public tSingleInstance<cGatheringScript>
{
public:
    cGatheringScript();
    ~cGatheringScript();
    cGatheringScript(const cGatheringScript&) = delete;
    cGatheringScript& operator=(const cGatheringScript&) = delete;

    bool Load();
    // Map 0 (a field server) loads the groups of maps 1 to 22.
    bool LoadRegen(uint32_t mapNumber, uint32_t groupNumber);
    void Release();

    const GatheringRecord* Find(uint32_t id) const;
    // key: map number x 1,000 + group id
    const GatheringRegenGroup* GetGatheringRegen(uint32_t groupNumber, uint32_t key) const;
    const GatheringRegenSet* GetRegenSet(uint32_t groupNumber) const;
    size_t GetCount() const { return mGatherings.size(); }
    const std::unordered_map<uint32_t, std::unique_ptr<GatheringRecord>>& GetGatheringMap() const
    {
        return mGatherings;
    }

private:
    bool ReadList(cTableReader& reader);
    bool ReadRegen(cTableReader& reader, uint16_t mapNumber, GatheringRegenSet& set);

    std::unordered_map<uint32_t, std::unique_ptr<GatheringRecord>> mGatherings;
    std::unordered_map<uint32_t, std::unique_ptr<GatheringRegenSet>> mRegen;
};

#define GATHERINGSCRIPT cGatheringScript::GetInstance()
