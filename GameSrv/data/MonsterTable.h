#pragma once
// Everything known about monster kinds before any monster exists: the monster list, speech, generation patterns
// and summon lists, and per hosted zone the regeneration entries and groups, switches and movement patterns.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "GameSrv/data/MonsterScript.h"
#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cModeAgent;

inline constexpr uint32_t kMonsterSpeechSituations = 15;
// Group numbers and running entry numbers of one map's regeneration file stay below this (keys are map x 1000
// plus the number).
inline constexpr uint32_t kRegenNumberLimit = 1000;

// Table records live in memory only: they keep their file's column order and widths but are not packed, so
// every field can be read into and referenced where it stands.

// One speech situation of a monster kind.
struct sMonsterSpeech
{
    uint8_t mSendMode;      // 2: sent one way, otherwise the other
    uint8_t mChance;        // percent; 0 never
    uint32_t mHoldTime;     // ms
    uint32_t mTextIdx[20];  // one picked at random; 0 is silence
};

// One monster placement of a regeneration file.
struct sRegenInfo
{
    uint32_t mEntryKey;     // map x 1000 + running number
    uint32_t mMonsterIdx;
    uint16_t mMapNumber;
    uint8_t mZone;
    uint32_t mGroupKey;
    float mX;
    float mY;
    float mDirection;       // radians (values above 1000 in the file are kept as written)
    uint32_t mRespawn;
    uint32_t mLifeTime;     // ms out of combat
    uint32_t mFamilyIdx;    // 0 for none
    uint32_t mPatternIdx;   // movement pattern, 0 for none
};

struct sPatternPoint
{
    float mX;
    float mY;
    uint32_t mSpread;       // radius around the point
    uint8_t mFlag;          // 1 only for 1
    uint32_t mPause;        // low 8 bits of the column
};

struct sGenPatternStep
{
    float mAngle;           // radians
    uint32_t mValue;
};

struct sSummonChoice
{
    uint32_t mMonsterIdx;
    float mChance;          // percent
};

// A regeneration group: entries that respawn together.
struct sRegenGroup
{
    uint32_t mGroupKey;          // map x 1000 + group number
    uint8_t mAlwaysActive;       // any non-zero value
    uint8_t mActivateRate;       // percent of living entries at which the linked groups activate
    uint32_t mSpread;            // radius around each entry's position
    uint32_t mRespawnTime;       // ms
    uint32_t mSwitchIdx;         // 0 for none
    uint8_t mSyncRespawn;        // 1 only for 1: respawns are mirrored to the other world servers
    std::vector<uint32_t> mLinkedGroups;
    std::vector<uint32_t> mEntries;  // entry keys in file order, never empty
};

struct sMonsterPattern
{
    uint32_t mPatternIdx;
    uint8_t mFlag;               // 1 only for 1
    std::vector<sPatternPoint> mPoints;
};

struct sSummonMonster
{
    uint32_t mSummonIdx;
    uint8_t mMinCount;
    uint8_t mMaxCount;
    std::vector<sSummonChoice> mChoices;
};

class cMonsterTable : public cScriptError, public tSingleInstance<cMonsterTable>
{
public:
    using RegenInfoMap = std::unordered_map<uint32_t, sRegenInfo>;
    using RegenGroupMap = std::unordered_map<uint32_t, sRegenGroup>;
    using RegenSwitchMap = std::unordered_map<uint32_t, std::vector<uint32_t>>;
    using PatternMap = std::unordered_map<uint32_t, sMonsterPattern>;
    using MonsterScriptMap = std::unordered_map<uint32_t, cMonsterScript>;
    using GenPatternMap = std::unordered_map<uint32_t, std::vector<sGenPatternStep>>;
    using ModelSet = std::unordered_set<uint32_t>;

    // The first instance becomes the global one (MONSTERTABLE) until it is destroyed.
    cMonsterTable();
    ~cMonsterTable();
    cMonsterTable(const cMonsterTable&) = delete;
    cMonsterTable& operator=(const cMonsterTable&) = delete;

    // MonsterList.txt, MonsterSpeech.txt, genpattern.txt and summonmonster.txt in this order.
    bool LoadAll();
    // The regeneration and pattern files of one hosted map and zone; map 0 loads maps 1 to 22 into zone 0.
    bool LoadZone(uint16_t mapNumber, uint8_t zone);
    void ClearAll();

    // Records stay writable for the tables that complete them at start-up (skill reach, quest drops).
    cMonsterScript* GetMonsterScript(uint32_t monsterIdx);
    const cMonsterScript* GetMonsterScript(uint32_t monsterIdx) const;
    const MonsterScriptMap& GetMonsterScriptMap() const { return mMonsterList; }
    MonsterScriptMap& GetMonsterScriptMap() { return mMonsterList; }
    // The modes of a monster class that has a mode file; null otherwise.
    cModeAgent* GetModeAgent(uint32_t monsterIdx) const;
    // Null also for a situation of 15 or more.
    const sMonsterSpeech* GetMonsterSpeech(uint32_t monsterIdx, uint8_t situation) const;
    const sRegenInfo* GetRegenInfo(uint32_t zone, uint32_t entryKey) const;
    const sRegenGroup* GetRegenGroup(uint32_t zone, uint32_t groupKey) const;
    const sMonsterPattern* GetMonsterPattern(uint32_t zone, uint32_t patternIdx) const;
    const RegenSwitchMap* GetRegenSwitchMap(uint32_t zone) const;
    const RegenInfoMap* GetRegenInfoMap(uint32_t zone) const;
    const RegenGroupMap* GetRegenGroupMap(uint32_t zone) const;
    const PatternMap* GetMonsterPatternMap(uint32_t zone) const;
    const sSummonMonster* GetSummonMonster(uint32_t summonIdx) const;
    const GenPatternMap& GetGenPatternMap() const { return mGenPattern; }
    // Monster kinds that the regeneration files of a map place; null for a map without any.
    const ModelSet* GetMonsterModels(uint16_t mapNumber) const;

    size_t GetMonsterSpeechCount() const;
    const std::unordered_map<uint32_t, sSummonMonster>& GetSummonMonsterMap() const { return mSummon; }
    // The kinds the automatic anti-macro check may send to a hunting character, in file order.
    const std::vector<uint32_t>& GetAutoDetectCandidates() const { return mAutoDetectCandidates; }

    bool LoadMonsterList(const char* path);
    bool LoadMonsterSpeech(const char* path);
    bool LoadGenPattern(const char* path);
    bool LoadSummonMonster(const char* path);

private:
    struct ZoneTables
    {
        RegenInfoMap mEntries;
        RegenGroupMap mGroups;
        RegenSwitchMap mSwitches;
        PatternMap mPatterns;
    };
    using SpeechSlots = std::array<std::unique_ptr<sMonsterSpeech>, kMonsterSpeechSituations>;

    bool ReadMonsterList(cTableReader& reader);
    bool ReadMonsterSpeech(cTableReader& reader);
    void ReadGenPattern(cTableReader& reader);
    bool LoadRegenFile(const char* path, uint16_t mapNumber, uint8_t zone, ZoneTables& tables);
    bool ReadRegenGroup(cTableReader& reader, uint16_t mapNumber, uint8_t zone, uint32_t& entryNumber,
                        ZoneTables& tables);
    bool LoadPatternFile(const char* path, PatternMap& patterns);
    bool ReadPatterns(cTableReader& reader, PatternMap& patterns);
    const ZoneTables* FindZone(uint32_t zone) const;

    MonsterScriptMap mMonsterList;
    std::unordered_map<uint32_t, std::unique_ptr<cModeAgent>> mModeAgents;
    std::vector<uint32_t> mAutoDetectCandidates;
    std::unordered_map<uint32_t, SpeechSlots> mSpeech;
    GenPatternMap mGenPattern;
    std::unordered_map<uint32_t, sSummonMonster> mSummon;
    std::unordered_map<uint8_t, std::unique_ptr<ZoneTables>> mZones;
    std::unordered_map<uint16_t, ModelSet> mModels;
};

#define MONSTERTABLE cMonsterTable::GetInstance()
