/*
 * Keeps one room: its members by player id, its monsters, NPCs, doors, portals and gathering
 * places. Init must succeed before the room is used; after that Process drives the monsters while
 * someone is inside. Doors and portals are recorded in mGates first and then announced to the
 * members, and SendEntryLists gives the recorded state to a single player. mRegenSearch links each
 * regen id to its monster's id, by which the destructor finds the monsters to remove.
 */
#include "GameSrv/social/ThemeObject.h"

#include "GameSrv/player/DoorKnockBack.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/InstanceGateProtocol.h"
#include "GameSrv/protocol/MonsterProtocol.h"
#include "GameSrv/protocol/ThemeProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/world/monster/Monster.h"

namespace
{
cPlayer* FindMember(std::uint32_t playerId)
{
    // Members are kept as ids, so a player who has left the registry gives null instead of a stale
    // pointer.
    const cObjectManager* objects = OBJECTMANAGER;
    return objects != nullptr ? objects->GetPlayer(playerId) : nullptr;
}

// The monster leaves the grid and the registry.
void RemoveMonster(cMonster& monster)
{
    if (cGridManager* grid = GRIDMANAGER)
        grid->RemoveMonster(&monster);
    if (cObjectManager* objects = OBJECTMANAGER)
        objects->RemoveMonster(monster.GetObjectId());
}
} // namespace

cThemeObject::cThemeObject(std::uint16_t serverMap, cIdAllocator& npcIds) : mServerMap(serverMap), mNpcIds(npcIds)
{
}

cThemeObject::~cThemeObject()
{
    cObjectManager* objects = OBJECTMANAGER;
    mNpcs.Remove();
    // The room knows its monsters only by id; an id the registry no longer holds is skipped.
    for (const auto& [regenId, monsterId] : mRegenSearch)
        if (cMonster* monster = objects != nullptr ? objects->GetMonster(monsterId) : nullptr)
        {
            monster->ClearCombatData(1);
            RemoveMonster(*monster);
        }
}

// mServerMap picks the stage data, while mRoomId is the map number the room's monsters and NPCs
// are placed under. On false the room is only partly set up and must be dropped, as MakeRoom does.
bool cThemeObject::Init(std::uint16_t roomId, std::uint8_t levelMode, bool withMonsters, std::uint64_t clock)
{
    mRoomId = roomId;
    mLevelMode = levelMode;
    mMonsterCount = 0;
    const cStageScript* stages = STAGESCRIPT;
    const MapDataRecord* map = stages != nullptr ? stages->GetMapData(mServerMap, levelMode) : nullptr;
    if (map == nullptr)
    {
        cServerLog::WriteLog("cThemeObject::Init - not exist sMapInfo (%d) == false", levelMode);
        return false;
    }
    mMaxCount = ThemeMemberLimit(*map);
    cAIManager* ai = AIMANAGER;
    if (withMonsters &&
        (ai == nullptr || !ai->InitMonsterRegen(levelMode, &mRegenGroups, &mFamilies, &mSwitches, clock)))
    {
        cServerLog::WriteLog("cThemeObject::Init AIMANAGER->InitMonsterRegen(%d) == false", levelMode);
        return false;
    }
    mGates.LoadDoors(mServerMap);
    mNpcs.Place(mLevelMode, mRoomId, mNpcIds);
    mGatherings.Init(mLevelMode, mRoomId, clock);
    return true;
}

void cThemeObject::Process(std::uint64_t clock)
{
    cAIManager* ai = AIMANAGER;
    // An empty room stands still: no regeneration, no movement and no gathering. The first step
    // with a member inside is therefore the one that runs with mFirstRun set.
    if (mMembers.empty() || ai == nullptr)
        return;
    ai->ProcessMonRegen(mLevelMode, &mRegenGroups, &mSwitches, &mFamilies, &mRegenSearch, clock, mRoomId, mFirstRun);
    mFirstRun = false;
    ai->ProcessMonPatternMove(&mFamilies, &mRegenSearch);
    mGatherings.Process(clock);
}

bool cThemeObject::ThemeAddPlayer(std::uint32_t playerId)
{
    // Tested before the limit, so a member who arrives again is accepted even in a full room and
    // takes no second place. With mMaxCount 6 the sixth player gets in and the seventh is refused.
    if (IsMember(playerId))
        return true;
    if (mMembers.size() >= mMaxCount)
    {
        cServerLog::WriteLog("cThemeObject::ThemeAddPlayer mMemberCnt[%d,%d,%d] >= mMaxCount(%d)", playerId, mRoomId,
                             static_cast<int>(mMembers.size()), mMaxCount);
        return false;
    }
    mMembers.insert(playerId);
    return true;
}

void cThemeObject::ThemeOutPlayer(std::uint32_t playerId)
{
    if (mMembers.empty())
    {
        cServerLog::WriteLog("cThemeObject::ThemeOutPlayer mMemberCnt == 0");
        return;
    }
    mMembers.erase(playerId);
    if (!mMembers.empty())
        return;
    // Reached only when no member is left: the next group starts with a fresh monster count.
    mMonsterCount = 0;
    Emptied();
}

void cThemeObject::ThemeAllOut()
{
    const MsgHead closed{NM_THEME, NM_THEME_ALL_OUT};
    for (std::uint32_t playerId : mMembers)
    {
        cPlayer* player = FindMember(playerId);
        if (player == nullptr)
        {
            cServerLog::WriteLog("cThemeObject::ThemeAllOut player not exist(%d,%d)", playerId, mRoomId);
            continue;
        }
        SendToPlayer(*player, &closed, sizeof(closed));
        player->MapChange().SetThemeRoom(0, 0);
    }
    // Cleared after the loop, since erasing inside it would break the iteration. Emptied is not
    // called on this path.
    mMembers.clear();
}

// Counts the monster and tells whether it may appear. Refused calls count too, up to 100,000,000,
// so the counter cannot overflow. The call that brings it exactly to ROOM_MONSTER_LIMIT still
// passes and the next one is refused. Only the last three allowed counts are logged, so a full
// room does not log on each further call.
bool cThemeObject::MonsterCntTestObject()
{
    if (mMonsterCount < 100'000'000)
        ++mMonsterCount;
    if (mMonsterCount >= ROOM_MONSTER_LIMIT - 2 && mMonsterCount <= ROOM_MONSTER_LIMIT)
        cServerLog::WriteLog("cThemeObject::MonsterCntTestObject %d[%d,%d,%d,%d]%d", mMonsterCount, mRoomId,
                             mLevelMode, static_cast<int>(mMembers.size()), mMaxCount, mServerMap);
    return mMonsterCount <= ROOM_MONSTER_LIMIT;
}

void cThemeObject::SendToMembers(const void* payload, std::size_t length) const
{
    for (std::uint32_t playerId : mMembers)
        if (const cPlayer* player = FindMember(playerId))
            SendToPlayer(*player, payload, length);
}

void cThemeObject::CreateObstruction(std::uint32_t doorId)
{
    const cStageScript* stages = STAGESCRIPT;
    const DoorPosRecord* door = stages != nullptr ? stages->GetDoorPos(doorId) : nullptr;
    if (door == nullptr || door->mFlag)
    {
        cServerLog::WriteLog("cThemeObject::CreateObstruction pDoor == NULL %d,%d,%d", doorId, mRoomId, mLevelMode);
        return;
    }
    // Members are pushed before the door is added: the push tests its lines against mGates, where
    // the new door could block their way out.
    KnockBackMembers(*door);
    if (!mGates.AddDoor(doorId))
    {
        cServerLog::WriteLog("cThemeObject::CreateObstruction mObstructionMap.Insert == false %d,%d,%d", doorId,
                             mRoomId, mLevelMode);
        return;
    }
    const MsgGateId shut{{NM_OBSTRUCTION, NM_OBSTRUCTION_CLOSE}, doorId};
    SendToMembers(&shut, sizeof(shut));
}

void cThemeObject::KnockBackMembers(const DoorPosRecord& door) const
{
    cAIManager* ai = AIMANAGER;
    for (std::uint32_t playerId : mMembers)
    {
        cPlayer* player = FindMember(playerId);
        if (player == nullptr || !player->IsGameIn())
        {
            cServerLog::WriteLog("cThemeObject::CreateObstruction player not exist(%d,%d)", playerId, mRoomId);
            continue;
        }
        // A line has to pass both the room's gates and the AI manager's own test; without an AI
        // manager no line passes.
        const auto passable = [&](float x0, float y0, float x1, float y1) {
            return mGates.IsPassable(x0, y0, x1, y1) && ai != nullptr &&
                   ai->IsPossibleLine(player->GetMapIndex(), x0, y0, x1, y1, player->GetObjectKey());
        };
        cDoorKnockBack(*player).OutOf(door, passable);
    }
}

void cThemeObject::DeleteObstruction(std::uint32_t doorId)
{
    // A door that is not shut ends here, so repeated calls send nothing.
    if (!mGates.RemoveDoor(doorId))
        return;
    const MsgGateId open{{NM_OBSTRUCTION, NM_OBSTRUCTION_OPEN}, doorId};
    SendToMembers(&open, sizeof(open));
}

void cThemeObject::AddModePortal(std::uint32_t entryId)
{
    const cStageScript* stages = STAGESCRIPT;
    const MapChangePosRecord* entry = stages != nullptr ? stages->FindMapChangePos(entryId) : nullptr;
    if (entry == nullptr)
    {
        cServerLog::WriteLog("cThemeObject::AddModePortal pPos == NULL %d", entryId);
        return;
    }
    // The entry's kind says how it opens: a teleport within the room, or a call portal shown to the members.
    std::uint8_t protocol = 0;
    if (entry->mPortalType == PORTAL_GEN_TELEPORT)
    {
        // The portal is recorded before it is announced, and a refused insert returns without a
        // message.
        if (!mGates.AddTeleport(entryId))
            return void(cServerLog::WriteLog("cThemeObject::AddModePortal mTeleportSet.Insert == false %d", entryId));
        protocol = NM_TELEPORTPORTAL_OPENED;
    }
    else if (entry->mPortalType == PORTAL_GEN_NORMALCALL)
    {
        if (!mGates.AddHiddenCall(entryId))
            return void(cServerLog::WriteLog("cThemeObject::AddModePortal mPortalHideOffSet.Insert %d", entryId));
        protocol = NM_TELEPORTPORTAL_CALL_OPENED;
    }
    else
        return void(cServerLog::WriteLog("cThemeObject::AddModePortal pPos->mGenType == default %d %d", entryId,
                                         entry->mPortalType));
    const MsgGateId opened{{NM_TELEPORTPORTAL, protocol}, entryId};
    SendToMembers(&opened, sizeof(opened));
}

void cThemeObject::SendEntryLists(const cBaseObject& player) const
{
    mGates.SendObstructionList(player);
    mGates.SendPortalLists(player);
}

std::uint32_t cThemeObject::UseTeleportPortal(cBaseObject& player, std::uint32_t entryId)
{
    return mGates.UseTeleportPortal(player, entryId);
}

void cThemeObject::ResetMonsters()
{
    cObjectManager* objects = OBJECTMANAGER;
    for (auto& [groupId, group] : mRegenGroups)
    {
        for (auto& member : group.members)
        {
            cMonster* monster = objects != nullptr ? objects->GetMonster(member->monsterId) : nullptr;
            if (monster != nullptr)
            {
                const MsgMonsterId gone{{NM_MONSTER, NM_MONSTER_DIE}, monster->GetObjectId()};
                // Sent while the monster still stands in the grid, before RemoveMonster takes it
                // out.
                SendToPlayersAround(*monster, true, &gone, sizeof(gone));
                RemoveMonster(*monster);
            }
            // The slot is reset even when its monster is already gone: no search entry, no id,
            // waiting again.
            mRegenSearch.erase(member->regenId);
            member->monsterId = 0;
            member->waiting = 1;
        }
        group.aliveCount = 0;
    }
    // The next Process with a member inside regenerates as a first run, as in a new room.
    mFirstRun = true;
}
