/*
 * Creates, registers, finds and deletes the world's objects, and loads the game tables and spawn
 * data they depend on. Init builds the pools before the tables and the tables before the spawn
 * data; Release takes it all down again, deleting the objects of a kind before their pool. The add
 * functions share one pattern: refuse an id already in use, construct, initialise, and register
 * only on success, so a refused object is deleted without ever being findable. Monsters can also
 * sit in a second map for the dead, which is merged back into the living one before any bulk
 * deletion.
 */
#include "GameSrv/world/ObjectManager.h"

#include <algorithm>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/pools/NamePools.h"
#include "GameSrv/data/GatheringScript.h"
#include "GameSrv/data/GuildScript.h"
#include "GameSrv/data/LevelScript.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/NPCScript.h"
#include "GameSrv/data/QuickSlotScript.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/data/StatusTable.h"
#include "GameSrv/data/TrapSkillScript.h"
#include "GameSrv/data/TutorialModeScript.h"
#include "GameSrv/data/TutorialSkillScript.h"
#include "GameSrv/data/VehicleScript.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/Item.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/Npc.h"
#include "GameSrv/world/ThemeRoomPort.h"
#include "GameSrv/world/Totem.h"
#include "GameSrv/world/UserPortal.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
constexpr std::uint32_t LARGE_POOL = 1000, SMALL_POOL = 100;
constexpr std::uint32_t DOUBLING = 0;
// Sub-indexes 0, 1 and 2 of a channel are tried when the spawn data is loaded.
constexpr std::uint32_t SUB_INDEXES = 3;

// Each table's load in start-up order; false (with the table's reason logged) at the first that fails.
template <class Table, class Load>
bool MakeTable(std::unique_ptr<Table>& slot, const char* name, Load load)
{
    // The table goes into its slot before it loads and stays there on failure, which is how its
    // error text can still be read below. A failed table is freed by the next Release.
    slot = std::make_unique<Table>();
    if (load(*slot))
        return true;
    cServerLog::WriteLog("cObjectManager::Init - %s failed: %s", name, slot->GetLoadError().c_str());
    return false;
}

// The kinds' allocation operators use the pools, so this has to run while the kind's pool still
// exists. The pointers in the map dangle until the clear at the end.
template <class Kind>
void DeleteAll(cObjectManager::tObjectMap<Kind>& map)
{
    for (auto& [id, object] : map)
        delete object;
    map.clear();
}
} // namespace

// The header declares the general form without defining it, so a new kind of object needs its own
// specialisation here and its declaration in the header.
template <>
cObjectPool<cPlayer>* cObjectManager::Pool<cPlayer>() const
{
    return mpPlayerPool.get();
}
template <>
cObjectPool<cMonster>* cObjectManager::Pool<cMonster>() const
{
    return mpMonsterPool.get();
}
template <>
cObjectPool<cNpc>* cObjectManager::Pool<cNpc>() const
{
    return mpNpcPool.get();
}
template <>
cObjectPool<cItem>* cObjectManager::Pool<cItem>() const
{
    return mpItemPool.get();
}
template <>
cObjectPool<cTotem>* cObjectManager::Pool<cTotem>() const
{
    return mpTotemPool.get();
}
template <>
cObjectPool<cGathering>* cObjectManager::Pool<cGathering>() const
{
    return mpGatheringPool.get();
}
template <>
cObjectPool<cUserPortal>* cObjectManager::Pool<cUserPortal>() const
{
    return mpUserPortalPool.get();
}

// Defaulted here and not in the header, where the table and pool types are only forward-declared
// and the owning pointers could not be destroyed.
cObjectManager::cObjectManager() = default;

cObjectManager::~cObjectManager()
{
    Release();
}

// Starts from an empty manager, so it can be called again. A false result leaves whatever was
// built so far in place until Release, the destructor or another Init frees it.
bool cObjectManager::Init(std::uint32_t serverType)
{
    Release();
    mServerType = serverType;
    mpPlayerNamePool = std::make_unique<cPlayerNamePool>();
    // Without a player floor the pool stays null, and AddPlayerObject then refuses every player.
    if (cPlayerPort* players = PLAYERPORT)
        mpPlayerPool = players->NewPlayerPool(LARGE_POOL, DOUBLING);
    mpMonsterPool = std::make_unique<cObjectPool<cMonster>>(LARGE_POOL, LARGE_POOL);
    mpNpcPool = std::make_unique<cObjectPool<cNpc>>(SMALL_POOL, DOUBLING);
    mpItemPool = std::make_unique<cObjectPool<cItem>>(LARGE_POOL, DOUBLING);
    mpTotemPool = std::make_unique<cObjectPool<cTotem>>(LARGE_POOL, DOUBLING);
    mpGatheringPool = std::make_unique<cObjectPool<cGathering>>(LARGE_POOL, DOUBLING);
    mpUserPortalPool = std::make_unique<cObjectPool<cUserPortal>>(SMALL_POOL, DOUBLING);
    // Room for the expected number of objects up front spares the maps repeated rehashing while
    // the world fills.
    mPlayerMap.reserve(LARGE_POOL);
    mMonsterMap.reserve(LARGE_POOL);
    mNpcMap.reserve(SMALL_POOL);
    mItemMap.reserve(LARGE_POOL);
    mTotemMap.reserve(LARGE_POOL);
    mGatheringMap.reserve(LARGE_POOL);
    mUserPortalMap.reserve(SMALL_POOL);
    mDeathMonsterMap.reserve(SMALL_POOL);

    const cWorldServices* game = WorldServices();
    // Only kinds 1 to 4 ask for a channel number. A kind 2 server on channel 7 loads the spawn
    // data of map 7; a field server, or one without world services, gets 0 and loads map 0.
    const std::uint32_t channel = serverType >= 1 && serverType <= 4 && game != nullptr ? game->GetChannelNo() : 0;
    // The order matters: RegenMapObjects uses the monster, NPC and gathering tables without a null
    // check, so it may run only after LoadTables has succeeded. A kind above 4 is refused last,
    // after all the loading.
    if (!LoadTables() || !RegenMapObjects(channel) || serverType > 4)
        return false;
    if (serverType == 0)
        LoadNpcInfo();
    return true;
}

bool cObjectManager::LoadTables()
{
    // The chain stops at the first failure, leaving the slots of the later tables null. A new
    // table also needs its reset in Release, which goes through them in reverse.
    return MakeTable(mStatusTable, "cStatusTable", [](cStatusTable& t) { return t.LoadAll(); }) &&
           MakeTable(mMonsterTable, "cMonsterTable", [](cMonsterTable& t) { return t.LoadAll(); }) &&
           MakeTable(mLevelScript, "LevelScript", [](LevelScript& t) { return t.Load(); }) &&
           MakeTable(mNPCScript, "cNPCScript", [](cNPCScript& t) { return t.Load(); }) &&
           MakeTable(mGatheringScript, "cGatheringScript", [](cGatheringScript& t) { return t.Load(); }) &&
           MakeTable(mTrapSkillScript, "cTrapSkillScript", [](cTrapSkillScript& t) { return t.Load(); }) &&
           MakeTable(mVehicleScript, "cVehicleScript", [](cVehicleScript& t) { return t.Load(); }) &&
           MakeTable(mQuickSlotScript, "cQuickSlotScript", [](cQuickSlotScript& t) { return t.Load(); }) &&
           MakeTable(mTutorialModeScript, "cTutorialModeScript", [](cTutorialModeScript& t) { return t.Load(); }) &&
           MakeTable(mTutorialSkillScript, "cTutorialSkillScript",
                     [](cTutorialSkillScript& t) { return t.Load(); }) &&
           MakeTable(mGuildScript, "cGuildScript", [](cGuildScript& t) { return t.Load(); });
}

// The spawn tables of the hosted maps: a field server's (channel 0) or the maps of its channel's records.
bool cObjectManager::RegenMapObjects(std::uint32_t channel)
{
    auto load = [this](std::uint32_t map, std::uint32_t sub) {
        return mMonsterTable->LoadZone(static_cast<std::uint16_t>(map), static_cast<std::uint8_t>(sub)) &&
               mNPCScript->LoadRegen(map, sub) && mGatheringScript->LoadRegen(map, sub);
    };
    if (channel == 0)
        return load(0, 0);
    const cStageScript* stages = STAGESCRIPT;
    // A sub-index without a stage record is skipped and is no failure: if channel 7 has records
    // for 0 and 2, only (7, 0) and (7, 2) are loaded. Without a stage script nothing is loaded and
    // the result is still true.
    for (std::uint32_t sub = 0; sub < SUB_INDEXES; ++sub)
        if (stages != nullptr && stages->GetMapData(channel, sub) != nullptr && !load(channel, sub))
            return false;
    return true;
}

void cObjectManager::LoadNpcInfo()
{
    // Set 0 belongs to map 0, the one a field server loads; Init calls this for no other kind of
    // server.
    const NpcRegenSet* placements = mNPCScript->GetRegenSet(0);
    if (placements == nullptr)
        return;
    std::uint32_t placed = 0;
    for (const auto& [key, entry] : *placements)
    {
        if (entry == nullptr)
        {
            cServerLog::WriteLog("cObjectManager::LoadNpcInfo pNpcRegenScript[%d] == NULL", key);
            // An empty entry ends the whole pass; the NPCs placed before it stay.
            break;
        }
        // The key of the regeneration entry becomes the NPC's object id, so it is also what GetNpc
        // expects for these NPCs.
        cNpc* npc = AddNpc(key, entry->mNpcNumber, entry->mMapNumber, entry->mX, entry->mY, entry->mDirection);
        cGridManager* grid = GRIDMANAGER;
        // Only NPCs that the grid accepts are counted. One that it refuses, or that finds no grid,
        // remains registered here all the same.
        if (npc != nullptr && grid != nullptr && grid->AddNpc(npc))
            ++placed;
    }
    cServerLog::WriteLog("cObjectManager::LoadNpcInfo %u NPCs placed", placed);
}

void cObjectManager::Release()
{
    // The tables go before the objects, in the reverse of their load order, so no object's
    // destructor may count on finding a table.
    mGuildScript.reset();
    mTutorialSkillScript.reset();
    mTutorialModeScript.reset();
    mQuickSlotScript.reset();
    mVehicleScript.reset();
    mTrapSkillScript.reset();
    mGatheringScript.reset();
    mNPCScript.reset();
    mLevelScript.reset();
    mMonsterTable.reset();
    mStatusTable.reset();
    // Has to come before the monster map is emptied: that deletion is the only one here that
    // reaches the dead monsters too.
    ReturnDeathMonsters();
    DeleteAll(mUserPortalMap);
    mpUserPortalPool.reset();
    DeleteAll(mGatheringMap);
    mpGatheringPool.reset();
    DeleteAll(mTotemMap);
    mpTotemPool.reset();
    DeleteAll(mItemMap);
    mpItemPool.reset();
    DeleteAll(mNpcMap);
    mpNpcPool.reset();
    DeleteAll(mMonsterMap);
    // One step stands for the whole clearing. The monsters' pass may still hold pointers to the
    // deleted monsters in its snapshot, and the changed count is what shows them to be stale.
    ++mMonsterRemovals;
    mpMonsterPool.reset();
    DeleteAll(mPlayerMap);
    // The noted changes are character indexes of players just deleted; kept, they would carry over
    // into the next Init.
    mMapChanges.clear();
    mpPlayerPool.reset();
    mpPlayerNamePool.reset();
}

// Dead monsters the grid no longer knows go back into the monster map and the grid, so that one pass over the
// monster map finds every monster.
void cObjectManager::ReturnDeathMonsters()
{
    // The revived monsters are inserted into mMonsterMap, not into the map being walked, so the
    // loop's iterators stay valid.
    for (auto& [id, monster] : mDeathMonsterMap)
        if (monster != nullptr)
            ReviveDeathMonster(monster);
    mDeathMonsterMap.clear();
    mDeathMonsterList.clear();
}

void cObjectManager::ClearWorldObjects()
{
    cGridManager* grid = GRIDMANAGER;
    ReturnDeathMonsters();
    // Each object leaves the grid before it is deleted, so that the grid is never handed a freed
    // pointer. A null remove function skips that step, as for the gathering points below.
    auto clear = [grid](auto& map, bool (cGridManager::*remove)(cBaseObject*)) {
        for (auto& [id, object] : map)
        {
            if (grid != nullptr && remove != nullptr)
                (grid->*remove)(object);
            delete object;
        }
        map.clear();
    };
    clear(mUserPortalMap, &cGridManager::RemoveUserPortal);
    clear(mTotemMap, &cGridManager::RemoveTotem);
    clear(mItemMap, &cGridManager::RemoveItem);
    // A monster lets go of the players' threat lists and its summon patterns before it goes.
    for (auto& [id, monster] : mMonsterMap)
        if (monster != nullptr)
            monster->ClearCombatData(0);
    // The combat data was cleared in a loop of its own, so every monster still existed while the
    // others let go of their ties. Merging the two loops would have some monsters clear theirs
    // after others were already deleted.
    clear(mMonsterMap, &cGridManager::RemoveMonster);
    ++mMonsterRemovals;
    clear(mGatheringMap, nullptr);
}

cBaseObject* cObjectManager::NewPlayer()
{
    cPlayerPort* players = PLAYERPORT;
    return players != nullptr ? players->NewPlayer() : nullptr;
}

// The factories are virtual, so a derived manager can supply its own types. The memory comes
// through the kind's allocation operators, which use the pool that Init creates.
cMonster* cObjectManager::NewMonster()
{
    return new cMonster;
}

cItem* cObjectManager::NewItem()
{
    return new cItem;
}

cUserPortal* cObjectManager::NewUserPortal()
{
    return new cUserPortal;
}

cTotem* cObjectManager::NewTotem()
{
    return new cTotem;
}

cBaseObject* cObjectManager::AddPlayerObject(std::uint32_t memberIdx, std::uint32_t characterIdx,
                                             const char16_t* name, std::uint32_t value1, std::uint32_t value2,
                                             const char* address)
{
    cPlayerPort* players = PLAYERPORT;
    // Checked before anything is made, so a character already in the world keeps his object and
    // his name record untouched.
    if (mPlayerMap.contains(characterIdx) || mpPlayerNamePool == nullptr || players == nullptr)
        return nullptr;
    cBaseObject* player = NewPlayer();
    if (player == nullptr)
        return nullptr;
    if (!players->InitPlayer(*player, memberIdx, characterIdx, value1, value2, address, name))
    {
        delete player;
        return nullptr;
    }
    // The map owns the player from here on. The name record holds only indexes, and
    // FindPlayerByName comes back to this map with the character index.
    mPlayerMap.emplace(characterIdx, player);
    // A record left by an earlier session of the name gives way to this one.
    if (PlayerNameRecord* stale = mpPlayerNamePool->Find(name))
        mpPlayerNamePool->Remove(stale);
    mpPlayerNamePool->Add(memberIdx, characterIdx, name);
    return player;
}

cMonster* cObjectManager::AddMonster(std::uint32_t id, std::uint32_t monsterIdx, std::uint32_t regenId,
                                     std::uint16_t map, std::uint8_t zone)
{
    if (mMonsterMap.contains(id))
        return nullptr;
    // The theme room floor may refuse monsters for a map; without that floor every map is allowed.
    if (cThemeRoomPort* rooms = THEMEROOMPORT; rooms != nullptr && !rooms->AllowMonster(map))
        return nullptr;
    cMonster* monster = NewMonster();
    if (monster == nullptr)
        return nullptr;
    // Init runs before registration, so GetMonster does not find the monster while it is being set
    // up.
    if (!monster->Init(id, monsterIdx, regenId, map, zone))
    {
        delete monster;
        return nullptr;
    }
    mMonsterMap.emplace(id, monster);
    return monster;
}

cNpc* cObjectManager::AddNpc(std::uint32_t id, std::uint32_t npcNumber, std::uint16_t map, float x, float y,
                             float direction)
{
    if (mNpcMap.contains(id))
        return nullptr;
    cNpc* npc = new cNpc;
    if (npc == nullptr)
        return nullptr;
    if (!npc->Init(id, npcNumber, map, x, y, direction))
    {
        delete npc;
        return nullptr;
    }
    mNpcMap.emplace(id, npc);
    return npc;
}

cItem* cObjectManager::AddItem(std::uint32_t id, cBaseObject* source, std::uint8_t offGrid)
{
    if (mItemMap.contains(id))
        return nullptr;
    cItem* item = NewItem();
    if (item == nullptr)
        return nullptr;
    if (!item->Init(id, source, offGrid))
    {
        delete item;
        return nullptr;
    }
    mItemMap.emplace(id, item);
    return item;
}

cUserPortal* cObjectManager::AddUserPortal(std::uint32_t destination, std::uint32_t owner, std::uint16_t map,
                                           float x, float y)
{
    const std::uint32_t id = mUserPortalIdAllocator.Alloc();
    if (mUserPortalMap.contains(id))
        return nullptr;
    cUserPortal* portal = NewUserPortal();
    if (portal == nullptr)
        return nullptr;
    if (!portal->Init(id, owner, destination, map, x, y))
    {
        delete portal;
        return nullptr;
    }
    mUserPortalMap.emplace(id, portal);
    return portal;
}

// Shared by both kinds of totem: the caller's function receives the new totem and its id and
// returns whether the set-up worked. The totem is registered only afterwards, so the function
// cannot look it up by that id.
template <class SetUp>
cTotem* cObjectManager::RegisterTotem(SetUp init)
{
    const std::uint32_t id = mTotemIdAllocator.Alloc();
    if (mTotemMap.contains(id))
        return nullptr;
    cTotem* totem = NewTotem();
    if (totem == nullptr)
        return nullptr;
    if (!init(*totem, id))
    {
        delete totem;
        return nullptr;
    }
    mTotemMap.emplace(id, totem);
    return totem;
}

cTotem* cObjectManager::AddTotem(const ObjectKey& owner, std::uint32_t trapId, std::uint32_t ownerParty, float x,
                                 float y, std::uint32_t targetKind, std::uint32_t creationValue,
                                 std::uint32_t influenceValue, float direction, std::uint8_t targetLimit)
{
    // Capturing by reference is enough, because RegisterTotem calls the function before it returns
    // and does not keep it.
    return RegisterTotem([&](cTotem& totem, std::uint32_t id) {
        return totem.TotemInit(owner, id, trapId, ownerParty, x, y, targetKind, creationValue, influenceValue,
                               direction, targetLimit);
    });
}

cTotem* cObjectManager::AddPvPTotem(std::uint32_t team, std::uint32_t trapId, std::uint16_t map, float x, float y,
                                    std::uint32_t mode, std::uint32_t creationValue)
{
    return RegisterTotem([&](cTotem& totem, std::uint32_t id) {
        return totem.PvPTotemInit(team, id, trapId, map, x, y, mode, creationValue);
    });
}

cGathering* cObjectManager::AddGathering(std::uint32_t regenKey, std::uint32_t gatheringIdx, std::uint16_t map,
                                         float x, float y, float direction, float value)
{
    const std::uint32_t id = mGatheringIdAllocator.Alloc();
    cGathering* gathering = mGatheringMap.contains(id) ? nullptr : new cGathering;
    if (gathering != nullptr && gathering->Init(id, regenKey, gatheringIdx, map, x, y, direction, value))
    {
        mGatheringMap.emplace(id, gathering);
        return gathering;
    }
    // Both refusals end here, and deleting a null pointer does nothing, so the case where no point
    // was made needs no branch of its own.
    delete gathering;
    mGatheringIdAllocator.Free(id);
    return nullptr;
}

bool cObjectManager::RemovePlayer(std::uint32_t characterIdx)
{
    auto found = mPlayerMap.find(characterIdx);
    // An unknown character returns before the name pool or the noted changes are touched.
    if (found == mPlayerMap.end() || found->second == nullptr)
        return false;
    // The record is found by character index, so the name is not needed. It goes before the
    // player, so that a lookup by name no longer leads to him while he is being deleted.
    if (mpPlayerNamePool != nullptr)
        if (PlayerNameRecord* record = mpPlayerNamePool->FindByCharacter(characterIdx))
            mpPlayerNamePool->Remove(record);
    DropMapChange(characterIdx);
    return Erase(mPlayerMap, characterIdx);
}

void cObjectManager::NoteMapChange(std::uint32_t characterIdx)
{
    // Keeps each character in the list at most once, however often his change is noted.
    if (!IsMapChangeNoted(characterIdx))
        mMapChanges.push_back(characterIdx);
}

bool cObjectManager::IsMapChangeNoted(std::uint32_t characterIdx) const
{
    // A linear search is enough for a list this short, and it is mostly skipped when no change is
    // pending.
    return !mMapChanges.empty() && std::find(mMapChanges.begin(), mMapChanges.end(), characterIdx) != mMapChanges.end();
}

void cObjectManager::DropMapChange(std::uint32_t characterIdx)
{
    std::erase(mMapChanges, characterIdx);
}

bool cObjectManager::RemoveMonster(std::uint32_t id)
{
    // Counted before the deletion and even for an unknown id. One count too many only makes a
    // snapshot look stale; one too few would leave the monsters' pass with a pointer to a deleted
    // monster.
    ++mMonsterRemovals;
    return Erase(mMonsterMap, id);
}

bool cObjectManager::RemoveNpc(std::uint32_t id)
{
    return Erase(mNpcMap, id);
}

bool cObjectManager::RemoveItem(std::uint32_t id)
{
    return Erase(mItemMap, id);
}

bool cObjectManager::RemoveGathering(std::uint32_t id)
{
    // The id is freed only when a point was really deleted, so a repeated call for the same id
    // does not hand it back twice.
    if (!Erase(mGatheringMap, id))
        return false;
    mGatheringIdAllocator.Free(id);
    return true;
}

void cObjectManager::AddDeathMonster(cMonster* monster)
{
    if (monster == nullptr)
    {
        cServerLog::WriteLog("cObjectManager::AddDeathMonster pMonster == NULL");
        return;
    }
    // The monster is not taken out of mMonsterMap here. A second call for the same id lists the id
    // again, but the map keeps its first entry and the refusal is logged.
    mDeathMonsterList.push_back(monster->GetObjectId());
    if (!mDeathMonsterMap.emplace(monster->GetObjectId(), monster).second)
        cServerLog::WriteLog("cObjectManager::AddDeathMonster mpDeathMonsterMap->Insert( %d ) == false",
                               monster->GetObjectId());
}

void cObjectManager::ReviveDeathMonster(cMonster* monster)
{
    // Back into the monster map in any case, so that its queued removal finds and deletes it.
    if (monster == nullptr)
        return;
    // An entry already registered under the id is kept. The death map and list are left alone, so
    // the caller has to clear them, as ReturnDeathMonsters does after its loop.
    mMonsterMap.emplace(monster->GetObjectId(), monster);
    cGridManager* grid = GRIDMANAGER;
    // Asked first so that a monster the grid still holds is not added twice.
    if (grid != nullptr && grid->GetMonster(monster->GetObjectId()) == nullptr)
        grid->AddMonster(monster);
}

cBaseObject* cObjectManager::GetObject(std::uint8_t objectType, std::uint32_t id) const
{
    switch (objectType)
    {
    case eOBJECTTYPE_PLAYER_OLD:
    case eOBJECTTYPE_PLAYER: return Find(mPlayerMap, id);
    // Searches the living monsters only; one that is held just in the death map needs
    // GetDeathMonster.
    case eOBJECTTYPE_MONSTER: return GetMonster(id);
    case eOBJECTTYPE_NPC: return GetNpc(id);
    case eOBJECTTYPE_TOTEM: return Find(mTotemMap, id);
    case eOBJECTTYPE_GATHERING: return GetGathering(id);
    default: return nullptr;
    }
}

cBaseObject* cObjectManager::FindPlayerByName(const char16_t* name) const
{
    const PlayerNameRecord* record = mpPlayerNamePool != nullptr ? mpPlayerNamePool->Find(name) : nullptr;
    // The record gives only the character index, so a name whose player is no longer registered
    // yields null and not a stale pointer.
    return record != nullptr ? Find(mPlayerMap, record->characterIdx) : nullptr;
}
