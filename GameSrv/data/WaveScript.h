/*
 * Declares the records of the wave tables and the class that owns them. Load fills the maps, after
 * which the getters lend out const pointers into them without copying. Those pointers stay good
 * while further rows are added, as the records and map nodes do not move, but not past Release.
 * The loaders are private and share the maps and the load error.
 */
#pragma once
// Tables of the wave (defence) mode: monsters per wave step, party weights, drops, experience, reward steps
// and missions. Stored as read; only the wave rooms give the values their meaning.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cTableReader;
class cKeywordReader;
class cLexer;
class cParser;

struct WaveMonsterRecord
{
    // Also the key in mMonsters.
    uint8_t mStep;
    uint8_t mBytes[3];
    uint16_t mShorts[3];
    uint32_t mValue;
    // One inner list per "group" word; a list is empty when no number follows the word.
    std::vector<std::vector<uint32_t>> mGroups;  // file order
};

struct WavePartyWeight
{
    uint32_t mFirst;
    uint32_t mSecond;
};

struct WaveDropItem
{
    uint32_t mItemId;
    uint16_t mCount;
    uint32_t mWeight;
};

struct WaveDropRecord
{
    uint32_t mTotals[3];  // per mask bit 1, 2, 4; each at most 1,000,000
    // One map per mask bit, keyed by item id. An item whose mask has several bits is copied into
    // each of their maps.
    std::unordered_map<uint32_t, WaveDropItem> mItems[3];
};

struct WaveExpRecord
{
    uint8_t mC1;
    uint8_t mC2;
    uint8_t mC3;
    float mValue1;
    float mValue2;
};

// The step itself is not kept here, as it is the key in mRewardSteps.
struct WaveRewardEntry
{
    uint16_t mValue;
    uint8_t mByte;
};

enum eWaveMissionEntry : uint8_t
{
    WAVE_MISSION_BUFF = 0,
    WAVE_MISSION_MONBUFF = 1,
    WAVE_MISSION_TIMEMINUS = 2,
    WAVE_MISSION_JUMPSTEP = 3,
};

struct WaveMissionEntry
{
    // One of eWaveMissionEntry.
    uint8_t mKind;
    uint32_t mValue;
};

struct WaveMissionRecord
{
    uint8_t mType;       // 0..2; 4 when the block sets none
    // 0 when the block sets none.
    uint32_t mTime;
    uint32_t mEntryCount;  // 0..4
    // Filled from the front in file order; those from mEntryCount on stay zero.
    WaveMissionEntry mEntries[4];
};

class cWaveScript : public cScriptError, public tSingleInstance<cWaveScript>
{
public:
    // The only wave id the drop file may name, so mDrops holds at most one record.
    static constexpr uint32_t kWaveId = 701;
    static constexpr uint32_t kMaxDropWeight = 1000000;

    cWaveScript();
    ~cWaveScript();
    cWaveScript(const cWaveScript&) = delete;
    cWaveScript& operator=(const cWaveScript&) = delete;

    bool Load();
    void Release();

    const WaveMissionRecord* GetWaveMission(uint32_t missionId) const;
    const WaveMonsterRecord* GetWaveMonster(uint8_t step) const;
    const std::vector<WavePartyWeight>* GetPartyWeight(uint32_t a, uint32_t b, uint32_t c) const;
    const WaveDropRecord* GetWaveDrop(uint32_t waveId) const;
    const WaveExpRecord* GetWaveExp(uint8_t c1, uint8_t c2, uint8_t c3) const;
    const std::vector<WaveRewardEntry>* GetRewardStep(uint32_t step) const;
    size_t GetMonsterCount() const { return mMonsters.size(); }
    // Lends the whole map for iteration, whose order is unspecified.
    const std::unordered_map<uint32_t, std::unique_ptr<WaveMonsterRecord>>& GetWaveMonsterMap() const
    {
        return mMonsters;
    }
    size_t GetMissionCount() const { return mMissions.size(); }

private:
    // Lies outside the valid types 0 to 2, so a mission without a type can be told from one of
    // type 0.
    static constexpr uint8_t kNoMissionType = 4;
    static constexpr int32_t kMissionTypeCount = 3;
    // Must not exceed the length of WaveMissionRecord::mEntries, since it is the bound for writing
    // into that array.
    static constexpr uint32_t kMaxMissionEntries = 4;

    bool LoadTable(const char* path, bool (cWaveScript::*read)(cTableReader&));
    bool ReadDrops(cTableReader& reader);
    bool ReadMonsters(cTableReader& reader);
    bool ReadPartyWeights(cTableReader& reader);
    bool ReadRewardSteps(cTableReader& reader);
    bool ReadExp(cTableReader& reader);
    bool LoadMissions();
    bool ReadMissions(cKeywordReader& reader);
    static bool ReadMissionBlock(cKeywordReader& reader, cLexer& lexer, cParser& parser, WaveMissionRecord& record);

    std::unordered_map<uint32_t, std::unique_ptr<WaveMonsterRecord>> mMonsters;
    // Keyed by (a * 100 + b) * 100 + c.
    std::unordered_map<uint32_t, std::vector<WavePartyWeight>> mPartyWeights;
    std::unordered_map<uint32_t, std::unique_ptr<WaveDropRecord>> mDrops;
    // Keyed by (mC1 * 100 + mC2) * 1000 + mC3.
    std::unordered_map<uint32_t, std::unique_ptr<WaveExpRecord>> mExp;
    std::unordered_map<uint32_t, std::vector<WaveRewardEntry>> mRewardSteps;
    std::unordered_map<uint32_t, std::unique_ptr<WaveMissionRecord>> mMissions;
};

#define WAVESCRIPT cWaveScript::GetInstance()
