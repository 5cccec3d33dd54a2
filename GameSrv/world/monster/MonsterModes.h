#pragma once
// A monster's modes: the mode of its kind's mode agent it fights in, the changes between modes as their conditions
// come true, the mode's records (status, skills, summons, totems, gathering points, calls and their generation
// patterns) and the mode skill to use next. Part of the monster (cMonster::Modes()).
#include <cstdint>
#include <unordered_map>

#include "GameSrv/services/pools/MemoryPool.h"
#include "GameSrv/world/monster/MonsterConstants.h"

class cMode;
class cModeAgent;
class cMonster;
struct sCallMonster;
struct sModeGeneration;

class cMonsterModes
{
public:
    explicit cMonsterModes(cMonster& monster) : mMonster(monster) {}
    cMonsterModes(const cMonsterModes&) = delete;
    cMonsterModes& operator=(const cMonsterModes&) = delete;

    // -1 ends the current mode; 0 and up switch to that mode of the kind's agent and apply its records.
    void ChangeCurrentMode(std::int32_t modeId);
    // The in-combat step: mode changes, repeated summons, the mode skill to use next.
    void ProcessMode(std::uint32_t elapsed, std::uint64_t now);
    bool CheckModeCondition(std::uint8_t kind, std::uint32_t value);
    // The generation patterns' steps that are due lay out their summons.
    void ProcessSummonPatterns(std::uint64_t now);
    cModeAgent* GetModeAgent() const { return mpModeAgent; }
    const cMode* GetCurrentMode() const { return mpCurrentMode; }
    std::uint32_t GetModeEvent() const { return mModeEvent; }
    void SetModeEvent(std::uint32_t value) { mModeEvent = value; }
    std::uint32_t GetTimeInMode() const { return mTimeInMode; }
    // The generation patterns the monster is running, newest first.
    CountedNodeList& GetSummonPatternList() { return mSummonPatternList; }

private:
    friend class cMonster;
    friend class cMonsterTargets;
    friend class cMonsterMovement;
    friend class cMonsterCombat;

    // The current mode's buffs and auras marked to end with it end.
    void EndCurrentMode();
    // A generation's monsters, totems or gathering points: along its pattern, or at once around the monster.
    void Generate(const sModeGeneration& generation, std::uint64_t now);
    // One object of a generation (a pattern kind) at a point.
    void Place(std::uint8_t patternKind, std::uint32_t index, float x, float y, std::uint32_t totemValue);
    // A call's timer runs; when due, the room's regeneration group of the call comes to the monster's fight.
    void Call(const sCallMonster& call, std::uint64_t now);
    std::unordered_map<std::uint32_t, std::uint64_t>& GenerationTimers(const sModeGeneration& generation);
    // A generation with a pattern starts it (false: none, or a pattern missing or empty, logged).
    bool StartSummonPattern(const sModeGeneration& generation, std::uint64_t now);
    void ChooseModeSkill(std::uint64_t now);

    cMonster& mMonster;
    std::unordered_map<std::uint32_t, std::uint64_t> mModeSkillCoolTimes;
    std::uint32_t mModeEvent = eMONSTERATTACK_MAX;
    std::uint32_t mTimeInMode = 0;
    cModeAgent* mpModeAgent = nullptr;
    const cMode* mpCurrentMode = nullptr;
    std::unordered_map<std::uint32_t, std::uint64_t> mGenerationTimers;
    CountedNodeList mSummonPatternList;
};
