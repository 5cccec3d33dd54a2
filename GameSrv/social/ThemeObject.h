#pragma once
// One room of a theme channel: an instance of the channel's map for the players the theme manager placed in it. The
// room's number is the map its members, monsters and NPCs stand on, so rooms never see each other. It keeps its
// members, its monster regeneration, NPCs and gathering points of the chosen level mode, a cap on the monsters made
// in it, and its doors and portals, which its monsters' fights and deaths shut and open.
#include <cstdint>
#include <set>
#include <vector>

#include "GameSrv/data/StageScript.h"
#include "GameSrv/world/InstanceGates.h"
#include "GameSrv/world/InstanceNpcs.h"
#include "GameSrv/world/RoomGatherings.h"
#include "GameSrv/world/monster/AIRegen.h"

class cBaseObject;

// The map data's columns as the theme rooms read them: the lowest and highest level admitted, the member limit and
// the item a player must carry to enter (0: none).
inline std::uint8_t ThemeMinLevel(const MapDataRecord& map) { return map.mLowestLevel; }
inline std::uint8_t ThemeMaxLevel(const MapDataRecord& map) { return map.mValue9; }
inline std::uint32_t ThemeMemberLimit(const MapDataRecord& map) { return map.mValue10; }
inline std::uint32_t ThemeRequiredItem(const MapDataRecord& map) { return map.mValue11; }

// How a mode file's portal entry opens: a teleport within the room, or a call portal.
inline constexpr std::uint32_t PORTAL_GEN_TELEPORT = 0;
inline constexpr std::uint32_t PORTAL_GEN_NORMALCALL = 2;

// The monsters one room may make while it has members.
inline constexpr std::uint32_t ROOM_MONSTER_LIMIT = 302;

class cThemeObject
{
public:
    // `serverMap`: the channel whose map the room copies; `npcIds` hands out the ids of the room's NPCs.
    cThemeObject(std::uint16_t serverMap, cIdAllocator& npcIds);
    virtual ~cThemeObject();
    cThemeObject(const cThemeObject&) = delete;
    cThemeObject& operator=(const cThemeObject&) = delete;

    // False (logged) when the level mode has no map data or its regeneration cannot be built.
    virtual bool Init(std::uint16_t roomId, std::uint8_t levelMode, bool withMonsters, std::uint64_t clock);
    // While the room has members: its monsters and gathering points regenerate and its families move.
    void Process(std::uint64_t clock);

    // False when the room is full; true for a member already in it.
    bool ThemeAddPlayer(std::uint32_t playerId);
    // The member leaves; the last one empties the room (Emptied).
    void ThemeOutPlayer(std::uint32_t playerId);
    // Every member in the world is told the room closed (NM_THEME 5) and leaves it.
    void ThemeAllOut();
    bool IsMember(std::uint32_t playerId) const { return mMembers.count(playerId) != 0; }
    // One more monster made in the room: false from the 303rd on.
    bool MonsterCntTestObject();

    // The doors and portals: a door shut (refused for a door that is closed from the start) or opened, a portal of
    // the mode files opened; every member in the world is told.
    void CreateObstruction(std::uint32_t doorId);
    void DeleteObstruction(std::uint32_t doorId);
    void AddModePortal(std::uint32_t entryId);
    // A member entering the map learns the closed doors and the open portals.
    void SendEntryLists(const cBaseObject& player) const;
    std::uint32_t UseTeleportPortal(cBaseObject& player, std::uint32_t entryId);
    const cInstanceGates& Gates() const { return mGates; }

    std::uint16_t GetRoomId() const { return mRoomId; }
    std::uint8_t GetMode() const { return mLevelMode; }
    std::uint32_t GetMemberCount() const { return static_cast<std::uint32_t>(mMembers.size()); }
    std::uint32_t GetMaxCount() const { return mMaxCount; }
    bool IsTutorial() const { return mTutorial; }
    std::uint32_t GetMonsterCount() const { return mMonsterCount; }
    // The living monster of each regeneration entry of the room.
    const RegenSearchMap& GetRegenMonsters() const { return mRegenSearch; }
    cRoomGatherings& Gatherings() { return mGatherings; }
    const cRoomGatherings& Gatherings() const { return mGatherings; }

protected:
    // The last member left: a theme room waits for its deletion, a tutorial room is made ready for the next player.
    virtual void Emptied() {}
    // Every regenerated monster leaves the world (its death told around) and waits to be made again.
    void ResetMonsters();
    void SetTutorial() { mTutorial = true; }

private:
    void SendToMembers(const void* payload, std::size_t length) const;
    // The members in the world standing in the door as it shuts are thrown out of it.
    void KnockBackMembers(const DoorPosRecord& door) const;

    std::uint16_t mServerMap;
    cIdAllocator& mNpcIds;
    std::uint16_t mRoomId = 0;
    std::uint8_t mLevelMode = 0;
    std::uint32_t mMaxCount = 0;
    std::set<std::uint32_t> mMembers;
    bool mTutorial = false;
    bool mFirstRun = true;
    cInstanceGates mGates{"cThemeObject"};
    RegenGroupMap mRegenGroups;
    FamilyMap mFamilies;
    RegenSwitchStateMap mSwitches;
    RegenSearchMap mRegenSearch;
    cInstanceNpcs mNpcs{{"cTutorialObject::InitTheme regenData[%d] == NULL", "cTutorialObject::InitTheme pNpc == NULL[%d]",
                         "cTutorialObject::InitTheme GRIDMANAGER->AddNpc == NULL[%d]",
                         "cTutorialObject::~cTutorialObject() GRIDMANAGER->RemoveNpc( %d ) == false",
                         "cTutorialObject::~cTutorialObject() OBJECTMANAGER->RemoveNpc( %d ) == false"}};
    std::uint32_t mMonsterCount = 0;
    cRoomGatherings mGatherings;
};
