#pragma once
// Monster AI and the map service: the navigation field and path finder of every hosted map, which answer the
// walkability, height and path questions of every object; the monster id source; the spawning of the field world
// (regeneration groups, switches kept in step with the server's other channels, families, gathering respawns);
// and the summoned, quest and game-master monsters.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/world/IdAllocator.h"
#include "GameSrv/world/NaviField.h"
#include "GameSrv/world/PathFinder.h"
#include "GameSrv/world/monster/AIRegen.h"
#include "common/SingleInstance.h"

class cMonster;
struct GatheringRegenGroup;

inline constexpr std::uint32_t AI_OPEN_CAPACITY = 4096;

// The navigation data of one map folder.
struct PathInfo
{
    cNaviField naviField;
    cPathFinder pathFinder{AI_OPEN_CAPACITY};
    float sideLength = 0.0f; // the field's side in cells x 100
};

inline constexpr std::uint32_t AI_PATH_POINTS = 128;

class cAIManager : public cSingleInstance<cAIManager>
{
public:
    cAIManager() = default;
    virtual ~cAIManager() = default;

    // Field servers (and any server without an instance channel) load maps 1 to 22, the others their channel's
    // first map record; false when a hosted map's field is missing or damaged. A field server then builds the
    // spawning state of zone 0 (regeneration, families, switches, gathering groups) at the given clock.
    bool Init(std::uint32_t serverType, std::uint64_t clock = 0);
    void Release();
    void ReleaseRegen();
    // One world step of the game frame: regeneration runs every 100 ms of the clock.
    void Process(std::uint32_t elapsed, std::uint64_t clock);

    // Navigation questions of every object, answered by the map's field: whether a position is walkable, whether
    // the straight line between two is, the ground height, the field's side and the point count of a path.
    bool IsPossible(std::uint16_t map, float x, float y, ObjectKey key);
    bool IsPossibleLine(std::uint16_t map, float x1, float y1, float x2, float y2, ObjectKey key);
    bool CalcHeight(std::uint16_t map, float& height, float x, float y);
    float GetPathMaxSideSize(std::uint16_t map);
    std::uint32_t CalcPathCnt(std::uint16_t map, float x1, float y1, float x2, float y2);
    // Gives the monster the path finder of its map (field) or of its room's map record; false when there is none.
    bool SetPathFinder(cMonster* monster, std::uint16_t map, std::uint8_t subIndex);
    std::size_t GetPathInfoCount() const { return mPathInfoMap.size(); }
    // The path search of a map's field; null for a map without one.
    cPathFinder* GetPathFinder(std::uint16_t map)
    {
        PathInfo* info = FindPathInfo(map);
        return info != nullptr ? &info->pathFinder : nullptr;
    }

    // Regeneration of one zone's maps (the field world passes zone 0 and map number 0, theme rooms their sub
    // index and map).
    bool InitMonsterRegen(std::uint32_t zone, RegenGroupMap* groups, FamilyMap* families,
                          RegenSwitchStateMap* switches, std::uint64_t clock);
    void ProcessMonRegen(std::uint32_t zone, RegenGroupMap* groups, RegenSwitchStateMap* switches,
                         FamilyMap* families, RegenSearchMap* search, std::uint64_t clock, std::uint16_t map,
                         bool firstRun);
    bool RegenMonster(std::uint32_t zone, RegenGroupMap* groups, FamilyMap* families, RegenSearchMap* search,
                      std::uint32_t groupId, RegenMember& member, std::uint16_t map);
    // A regenerated monster died: its member waits for its respawn (a member of delay 0 is never respawned).
    void InsertReadyMonster(std::uint32_t monsterId, std::uint32_t regenId, std::uint32_t groupId);
    // Another channel of this server announced a switch: the lowest channel spawns, the others re-time.
    void SyncRegenSwitch(std::uint32_t zone, std::uint32_t originId, std::uint32_t switchId);

    // A used-up gathering point's group waits for its respawn (the group's delay and random extra); the gathering
    // respawn of a zone places one point of each group whose time is up, drawn from the group's list. Each channel
    // keeps its own points. On the room servers the point's room (its map) keeps the group.
    void InsertReadyGathering(std::uint32_t pointId, std::uint16_t map, std::uint32_t groupKey);
    void ProcessGatheringRegen(std::uint32_t zone, std::uint64_t clock);
    // The groups of a gathering regen set (the field's 0, a room's level mode), each due after its delay and
    // random extra from `clock`; false when the set is missing.
    bool GatheringGroups(std::uint32_t groupNumber, std::uint64_t clock, RegenGatherGroupMap& groups);
    // The group of a used-up point waits for its respawn from `clock`.
    void ReadyGathering(RegenGatherGroupMap& groups, std::uint32_t groupNumber, std::uint16_t map,
                       std::uint32_t groupKey, std::uint64_t clock);
    // A room's respawn: its due groups of the level mode's set are placed on the room's instance, and each point
    // placed joins `points`.
    void GatheringRegenForTheme(std::uint64_t clock, std::uint8_t levelMode, std::uint16_t instance,
                                RegenGatherGroupMap& groups, std::set<std::uint32_t>& points);

    // Families: monsters that move and fight together.
    void ProcessMonPatternMove(FamilyMap* families, RegenSearchMap* search);
    void AlarmFamily(std::uint32_t monsterId, std::uint32_t familyId, ObjectKey playerKey);
    // A living member of the family passes on its pattern place (point index and direction) to a new one.
    bool GetFamilyPatternPoint(std::uint16_t zone, std::uint32_t familyId, std::uint32_t& pointIndex,
                               std::int8_t& direction);
    bool IsFarFromFamilyLeader(std::uint32_t zone, std::uint32_t familyId, float x, float y);

    // Monsters made at run time; each stops at its first failure. A position beyond the map's side is refused.
    bool BossSummonMonRegen(cMonster* boss, std::uint16_t map, float x, float y, std::uint32_t minDistance,
                            std::uint32_t maxDistance, std::uint32_t count, std::uint32_t monsterIdx,
                            std::uint8_t scatter);
    bool CheatAddMonster(std::uint16_t map, float x, float y, std::uint32_t monsterIdx, std::uint32_t count);
    // The monster's id, 0 when none was made.
    std::uint32_t QuestAddMonster(std::uint16_t map, float x, float y, std::uint32_t monsterIdx, std::uint32_t life);
    // Only on the stone channel (101).
    cMonster* StoneSummonMonRegen(std::uint16_t map, float x, float y, std::uint32_t monsterIdx, std::uint32_t team);
    // The automatic anti-macro check's trial monster near a hunting character (field servers only): one kind drawn
    // from the monster list's candidates, which lives a minute; false when none was made (no candidate either).
    bool AutoDetectSummonMonReget(std::uint16_t map, float x, float y);
    // A summon item's monsters (field servers only): one kind drawn by the record's weights, a count within its
    // bounds. True also when the draw names no kind.
    bool ItemSummonMonRegen(std::uint16_t map, float x, float y, std::uint32_t summonIdx);

    // The spawning state, for the game-master views and the tests.
    const RegenGroupMap* GetRegenGroupMap(std::uint32_t zone) const;
    const RegenGatherGroupMap* GetRegenGatherGroupMap(std::uint32_t zone) const;
    const RegenSwitchStateMap* GetRegenSwitchMap(std::uint32_t zone) const;
    const FamilyMap* GetFamilyMap(std::uint32_t zone) const;
    std::uint32_t GetRegenMonster(std::uint32_t regenId) const;
    std::uint64_t GetClock() const { return mClock; }

protected:
    // The announcement of a switch to the other channels, and this channel's number (the game process's).
    virtual void SendRegenSync(std::uint32_t zone, std::uint32_t switchId);
    virtual std::uint32_t GetChannelNumber() const;
    // A uniformly distributed number from 0 to 32767.
    virtual std::uint32_t Random();

private:
    bool LoadMapPathData(std::uint32_t map, std::uint32_t subIndex);
    PathInfo* FindPathInfo(std::uint16_t map);

    static bool InSide(const PathInfo& info, float x, float y)
    {
        return x >= 0.0f && y >= 0.0f && x <= info.sideLength && y <= info.sideLength;
    }

    struct SummonLines
    {
        const char* noId;
        const char* duplicate; // with the id
    };
    struct SummonSpec
    {
        cMonster* summoner;
        std::uint16_t map;
        float x, y;
        std::uint32_t monsterIdx;
        std::uint32_t minDistance, maxDistance, life;
        std::uint8_t scatter;
        std::uint32_t spawnKind;
        std::uint16_t pathMap; // the path finder's map (or channel) and sub index, without a summoner
        std::uint8_t pathSub;
    };
    cMonster* SummonMonster(const SummonLines& lines, const SummonSpec& spec);
    void RuntimePathFinder(SummonSpec& spec) const;
    bool InitFieldRegen(std::uint64_t clock);
    bool InitGatheringRegen(std::uint64_t clock);
    std::uint64_t GatheringRespawnTime(const GatheringRegenGroup& group, std::uint64_t clock);
    // Places one point of each due group; on `instance` instead of the point's own map when given.
    void PlaceDueGatherings(std::uint32_t groupNumber, RegenGatherGroupMap& groups, std::uint64_t clock,
                            std::optional<std::uint16_t> instance, std::set<std::uint32_t>* placed);
    void ProcessGroups(std::uint32_t zone, RegenGroupMap& groups, FamilyMap& families, RegenSearchMap& search,
                       std::uint64_t clock, std::uint16_t map, bool firstRun);
    void ProcessSwitches(std::uint32_t zone, RegenGroupMap& groups, RegenSwitchStateMap& switches,
                         FamilyMap& families, RegenSearchMap& search, std::uint64_t clock, std::uint16_t map);
    // Respawns every member that waits without a monster.
    void RespawnWaiting(std::uint32_t zone, RegenGroupMap& groups, FamilyMap& families, RegenSearchMap& search,
                        RegenGroupState& group, std::uint16_t map);
    // The time a switch's next group may spawn: the clock, up to 32,767 ms and the picked group's respawn time.
    bool RetimeSwitch(RegenSwitchState& state, const RegenGroupMap& groups, std::uint64_t clock);
    const std::set<std::uint32_t>* FindFamily(std::uint32_t zone, std::uint32_t familyId) const;
    // The monster of the member, when it lives.
    cMonster* FamilyMonster(const RegenSearchMap& search, std::uint32_t regenId) const;

    std::unordered_map<std::uint32_t, RegenGroupMap> mRegenGroupMap;
    std::unordered_map<std::uint32_t, FamilyMap> mFamilyMap;
    std::unordered_map<std::uint32_t, RegenSwitchStateMap> mRegenSwitchMap;
    std::unordered_map<std::uint32_t, RegenGatherGroupMap> mRegenGatherGroupMap;
    RegenSearchMap mRegenSearchMap;
    cIdAllocator mMonsterIdxGen;
    bool mFirstRun = false;
    std::uint64_t mNextProcessTime = 0;
    std::uint64_t mClock = 0;
    std::uint32_t mServerType = 0;
    Vector2D mPathPoints[AI_PATH_POINTS] = {};
    std::unordered_map<std::uint32_t, std::unique_ptr<PathInfo>> mPathInfoMap;
};

#define AIMANAGER cAIManager::GetInstance()
