#pragma once
// The registry of every world object of this server: the pools the objects come from, one map per kind from id
// to object (and the dead monsters waiting for release), the id sources, the removal lists applied at the end of
// each frame, and the game tables the world needs, which it creates, loads and frees.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/world/IdAllocator.h"
#include "GameSrv/world/ObjectPool.h"
#include "GameSrv/world/PlayerPort.h"
#include "common/SingleInstance.h"

class cBaseObject;
class cMonster;
class cWorkerPool;
class cNpc;
class cPlayer;
class cItem;
class cTotem;
class cGathering;
class cUserPortal;
class cStatusTable;
class cMonsterTable;
class LevelScript;
class cNPCScript;
class cGatheringScript;
class cTrapSkillScript;
class cVehicleScript;
class cQuickSlotScript;
class cTutorialModeScript;
class cTutorialSkillScript;
class cGuildScript;
class cPlayerNamePool;
struct PerSocketContext;

class cObjectManager : public cSingleInstance<cObjectManager>
{
public:
    template <class Kind>
    using tObjectMap = std::unordered_map<std::uint32_t, Kind*>;

    cObjectManager();
    virtual ~cObjectManager();

    // Server kind 0 field, 1 PvP, 2 theme, 3 tutorial, 4 wave; false at the first table that fails to load.
    bool Init(std::uint32_t serverType);
    // Frees everything Init made; a second call does nothing.
    void Release();
    // Every object but NPCs (and players) leaves the world: all theme rooms closed.
    void ClearWorldObjects();
    // One step of every world object, in a fixed order; removals asked for during the frame are applied last.
    void Process(std::uint32_t elapsed, std::uint32_t clock);

    // Creation and registration: the new object, or null (nothing registered). The grid is the caller's.
    // A player is keyed by his character index; his name record leads to his member and character index.
    // The player is made and set up by the player floor (cPlayerPort); the typed forms below need the player's
    // definition where they are used.
    cBaseObject* AddPlayerObject(std::uint32_t memberIdx, std::uint32_t characterIdx, const char16_t* name,
                                 std::uint32_t value1, std::uint32_t value2, const char* address);
    template <class Player = cPlayer>
    Player* AddPlayer(std::uint32_t memberIdx, std::uint32_t characterIdx, const char16_t* name, std::uint32_t value1,
                      std::uint32_t value2, const char* address)
    {
        return static_cast<Player*>(AddPlayerObject(memberIdx, characterIdx, name, value1, value2, address));
    }
    cMonster* AddMonster(std::uint32_t id, std::uint32_t monsterIdx, std::uint32_t regenId, std::uint16_t map,
                         std::uint8_t zone);
    cNpc* AddNpc(std::uint32_t id, std::uint32_t npcNumber, std::uint16_t map, float x, float y, float direction);
    cItem* AddItem(std::uint32_t id, cBaseObject* source, std::uint8_t offGrid);
    cUserPortal* AddUserPortal(std::uint32_t destination, std::uint32_t owner, std::uint16_t map, float x, float y);
    // A totem of a trap placed by its owner at a point (cTotem::TotemInit's arguments after the id), under the next
    // totem id; null when it could not be set up (the id is not handed out again).
    cTotem* AddTotem(const ObjectKey& owner, std::uint32_t trapId, std::uint32_t ownerParty, float x, float y,
                     std::uint32_t targetKind, std::uint32_t creationValue, std::uint32_t influenceValue,
                     float direction, std::uint8_t targetLimit);
    // A PvP match's totem of a team on its instance (cTotem::PvPTotemInit's arguments after the id).
    cTotem* AddPvPTotem(std::uint32_t team, std::uint32_t trapId, std::uint16_t map, float x, float y,
                        std::uint32_t mode, std::uint32_t creationValue);
    // A gathering point of a kind under the next gathering id; a refused point gives its id back.
    cGathering* AddGathering(std::uint32_t regenKey, std::uint32_t gatheringIdx, std::uint16_t map, float x, float y,
                             float direction, float value);

    // Immediate removal (outside the frame update): false when the id is not registered.
    bool RemovePlayer(std::uint32_t characterIdx);
    bool RemoveMonster(std::uint32_t id);
    bool RemoveNpc(std::uint32_t id);
    bool RemoveItem(std::uint32_t id);
    bool RemoveGathering(std::uint32_t id);
    // Deferred removal (inside the frame update).
    void QueueRemoveMonster(std::uint32_t id) { mRemoveMonsterList.push_back(id); }
    void QueueRemoveTotem(std::uint32_t id) { mRemoveTotemList.push_back(id); }
    void QueueRemoveGathering(std::uint32_t id) { mRemoveGatheringList.push_back(id); }
    void QueueRemoveUserPortal(std::uint32_t id) { mRemoveUserPortalList.push_back(id); }
    // A monster whose death waits for its death summons; it leaves the monster map at the next frame's start.
    void AddDeathMonster(cMonster* monster);
    // Back into the monster map and the grid, unless the grid still has it.
    void ReviveDeathMonster(cMonster* monster);

    template <class Player = cPlayer>
    Player* GetPlayer(std::uint32_t characterIdx) const
    {
        return static_cast<Player*>(Find(mPlayerMap, characterIdx));
    }
    // The players whose map change waits for the per-connection pass, noted when the change begins: the pass looks
    // up only these (a handful) instead of every connection's player in every frame. An entry whose change is no
    // longer pending is harmless: the pass drops it.
    void NoteMapChange(std::uint32_t characterIdx);
    bool IsMapChangeNoted(std::uint32_t characterIdx) const;
    void DropMapChange(std::uint32_t characterIdx);
    template <class Player = cPlayer>
    Player* GetPlayerByName(const char16_t* name) const
    {
        return static_cast<Player*>(FindPlayerByName(name));
    }
    cBaseObject* FindPlayerByName(const char16_t* name) const;
    cMonster* GetMonster(std::uint32_t id) const { return Find(mMonsterMap, id); }
    cMonster* GetDeathMonster(std::uint32_t id) const { return Find(mDeathMonsterMap, id); }
    cNpc* GetNpc(std::uint32_t id) const { return Find(mNpcMap, id); }
    cItem* GetItem(std::uint32_t id) const { return Find(mItemMap, id); }
    cGathering* GetGathering(std::uint32_t id) const { return Find(mGatheringMap, id); }
    cUserPortal* GetUserPortal(std::uint32_t id) const { return Find(mUserPortalMap, id); }
    // Players (types 1 and 2), monsters, NPCs, totems and gathering points; null for every other type.
    cBaseObject* GetObject(std::uint8_t objectType, std::uint32_t id) const;
    const tObjectMap<cNpc>& GetNpcMap() const { return mNpcMap; }

    // A ready message body to every player in the world.
    void SendNotice(const void* body, std::uint32_t length) const;

    // A coming PvP match (`NM_PVP` 0) to every player in the world within the level bracket.
    void SendPvPNotice(std::uint8_t code, std::uint16_t value, std::uint32_t bracket) const;
    // The PvP registration (`NM_PVP` 1) to every player in the world free to join, within the bracket.
    void SendPvPInvite(std::uint16_t pvpMap, std::uint32_t bracket) const;
    // The same to one player who enters the world while the registration is open, with the answer time left.
    void SendPvPInvite(cBaseObject& player, std::uint16_t pvpMap, std::uint32_t bracket, std::uint32_t answerMs) const;

    // Game-master kills: a quiet death without loot, or one with the player as first attacker; every living
    // monster of the player's window within range (0: any distance); and the quest manager's quiet kill.
    void CheatKillMonster(std::uint32_t id);
    void CheatKillMonsterBy(std::uint32_t id, std::uint32_t playerId);
    void CheatKillAround(cBaseObject* player, float range, std::uint8_t onBehalf);
    void KillMonster(std::uint32_t id);

    // The monster and NPC models a client loads for a map: (4, 0) and (5, 0), u16 count and count u32 numbers.
    void SendMsgMonsterModelNumberToPlayer(std::uint32_t connectionKey, std::uint16_t map) const;
    void SendMsgNpcModelNumberToPlayer(std::uint32_t connectionKey, std::uint16_t map) const;

    // Monster AI: the action an event of the monster's current action leads to becomes current (no row, no
    // change); and the point at up to 141 units from (x, y) in a keypad direction (4 and 9 or more: the point).
    void ProcessMonsterAI(cMonster* monster, std::uint32_t actionType, std::uint32_t event);
    static void GetSurroundPoint(std::uint8_t direction, float& x, float& y, float distance);
    // The threads that compute the monsters' decisions each frame with the game thread (none: it alone); the pool
    // outlives the frames.
    void SetDecisionWorkers(cWorkerPool* workers) { mDeciders = workers; }
    std::uint32_t GetDecisionWorkers() const;

    // The pool of a kind (null before Init and after Release); the kinds' allocation operators use it.
    template <class Kind>
    cObjectPool<Kind>* Pool() const;

protected:
    // The objects the add operations construct (in the kind's pool).
    virtual cBaseObject* NewPlayer();
    virtual cMonster* NewMonster();
    virtual cItem* NewItem();
    virtual cUserPortal* NewUserPortal();
    virtual cTotem* NewTotem();

private:
    template <class Kind>
    static Kind* Find(const tObjectMap<Kind>& map, std::uint32_t id)
    {
        auto found = map.find(id);
        return found != map.end() ? found->second : nullptr;
    }
    // Unregisters and deletes; false when the id has no object.
    template <class Kind>
    static bool Erase(tObjectMap<Kind>& map, std::uint32_t id)
    {
        auto found = map.find(id);
        if (found == map.end() || found->second == nullptr)
            return false;
        Kind* object = found->second;
        map.erase(found);
        delete object;
        return true;
    }
    // A new totem under the next totem id, registered when `init` sets it up.
    template <class SetUp>
    cTotem* RegisterTotem(SetUp init);
    bool LoadTables();
    bool RegenMapObjects(std::uint32_t channel);
    void LoadNpcInfo();
    void ReturnDeathMonsters();
    void ProcessStep(const char* guardLine, void (cObjectManager::*step)(std::uint32_t, std::uint32_t),
                     std::uint32_t elapsed, std::uint32_t clock);
    void UpdateDeathMonsters(std::uint32_t elapsed, std::uint32_t clock);
    void UpdateMonsters(std::uint32_t elapsed, std::uint32_t clock);
    void UpdatePlayers(std::uint32_t elapsed, std::uint32_t clock);
    void UpdateItems(std::uint32_t elapsed, std::uint32_t clock);
    void UpdateTotems(std::uint32_t elapsed, std::uint32_t clock);
    void UpdateGatherings(std::uint32_t elapsed, std::uint32_t clock);
    void UpdateUserPortals(std::uint32_t elapsed, std::uint32_t clock);
    void RemoveQueuedMonsters(std::uint32_t elapsed, std::uint32_t clock);
    void RemoveQueuedTotems(std::uint32_t elapsed, std::uint32_t clock);
    void RemoveQueuedGatherings(std::uint32_t elapsed, std::uint32_t clock);
    void RemoveQueuedUserPortals(std::uint32_t elapsed, std::uint32_t clock);
    // Die, and the hit points 0 of the dead monster to the players around it.
    void KillByCommand(cMonster* monster);
    void SendModelList(std::uint32_t connectionKey, std::uint8_t category, const std::vector<std::uint32_t>& models,
                       const char* zeroLine) const;

    std::unique_ptr<cPlayerNamePool> mpPlayerNamePool;
    PlayerPool mpPlayerPool{nullptr, nullptr};
    std::unique_ptr<cObjectPool<cMonster>> mpMonsterPool;
    std::unique_ptr<cObjectPool<cNpc>> mpNpcPool;
    std::unique_ptr<cObjectPool<cItem>> mpItemPool;
    std::unique_ptr<cObjectPool<cTotem>> mpTotemPool;
    std::unique_ptr<cObjectPool<cGathering>> mpGatheringPool;
    std::unique_ptr<cObjectPool<cUserPortal>> mpUserPortalPool;
    tObjectMap<cBaseObject> mPlayerMap;
    std::vector<std::uint32_t> mMapChanges; // character indexes, see NoteMapChange
    tObjectMap<cMonster> mMonsterMap;
    // Removals from mMonsterMap so far: the monsters' pass walks a snapshot of it, whose pointers hold while none
    // was removed.
    std::uint64_t mMonsterRemovals = 0;
    std::vector<std::pair<std::uint32_t, cMonster*>> mMonsterPass; // the pass's snapshot, kept for its room
    std::uint64_t mMonsterPassCount = 0;
    cWorkerPool* mDeciders = nullptr;
    tObjectMap<cNpc> mNpcMap;
    tObjectMap<cItem> mItemMap;
    tObjectMap<cTotem> mTotemMap;
    tObjectMap<cGathering> mGatheringMap;
    tObjectMap<cUserPortal> mUserPortalMap;
    tObjectMap<cMonster> mDeathMonsterMap;
    std::vector<std::uint32_t> mRemoveMonsterList;
    std::vector<std::uint32_t> mDeathMonsterList;
    cIdAllocator mTotemIdAllocator;
    std::vector<std::uint32_t> mRemoveTotemList;
    cIdAllocator mGatheringIdAllocator;
    std::vector<std::uint32_t> mRemoveGatheringList;
    cIdAllocator mUserPortalIdAllocator;
    std::vector<std::uint32_t> mRemoveUserPortalList;

    std::unique_ptr<cStatusTable> mStatusTable;
    std::unique_ptr<cMonsterTable> mMonsterTable;
    std::unique_ptr<LevelScript> mLevelScript;
    std::unique_ptr<cNPCScript> mNPCScript;
    std::unique_ptr<cGatheringScript> mGatheringScript;
    std::unique_ptr<cTrapSkillScript> mTrapSkillScript;
    std::unique_ptr<cVehicleScript> mVehicleScript;
    std::unique_ptr<cQuickSlotScript> mQuickSlotScript;
    std::unique_ptr<cTutorialModeScript> mTutorialModeScript;
    std::unique_ptr<cTutorialSkillScript> mTutorialSkillScript;
    std::unique_ptr<cGuildScript> mGuildScript;
    std::uint32_t mServerType = 0;
};

template <>
cObjectPool<cPlayer>* cObjectManager::Pool<cPlayer>() const;
template <>
cObjectPool<cMonster>* cObjectManager::Pool<cMonster>() const;
template <>
cObjectPool<cNpc>* cObjectManager::Pool<cNpc>() const;
template <>
cObjectPool<cItem>* cObjectManager::Pool<cItem>() const;
template <>
cObjectPool<cTotem>* cObjectManager::Pool<cTotem>() const;
template <>
cObjectPool<cGathering>* cObjectManager::Pool<cGathering>() const;
template <>
cObjectPool<cUserPortal>* cObjectManager::Pool<cUserPortal>() const;

#define OBJECTMANAGER cObjectManager::GetInstance()
