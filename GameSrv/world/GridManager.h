#pragma once
// The world grid: every placed object sits in one 1,600-unit cell of its map (32 x 32 cells per map), and every
// object sees the cells of its sight window (3 x 3, 5 x 5 or 7 x 7 around its own, never past its map's edge).
// The grid sends the enter-sight and leave-sight messages as players and monsters cross cell borders, introduces
// a player to everything around him when he enters the world, and collects the recipients of the broadcasts.
#include <cstdint>
#include <memory>
#include <vector>

#include "GameSrv/world/GridPool.h"
#include "common/SingleInstance.h"

class cBaseObject;
struct PerIoContext;

// The pools, one per kind: players (types 1 and 2), monsters, NPCs, ground items, totems, gathering points,
// player portals.
enum eGridKind : int
{
    GRID_PLAYER,
    GRID_MONSTER,
    GRID_NPC,
    GRID_ITEM,
    GRID_TOTEM,
    GRID_GATHERING,
    GRID_USERPORTAL,
    GRID_KIND_COUNT
};

class cGridManager : public cSingleInstance<cGridManager>
{
public:
    cGridManager() = default;
    virtual ~cGridManager() = default;

    // View kind 1 (3 x 3, one cell per map), 2 (3 x 3), 3 (5 x 5), 4 (7 x 7); capacity kind 0 (maps 1 to 22)
    // or 1 to 4 (maps 1 to 4,096). False for any other value.
    bool Init(int viewKind, std::uint32_t capacityKind);
    void Release();

    // Placing and removing. Adds refuse a duplicate id or a position outside the grid.
    bool AddPlayer(cBaseObject* player);
    bool RemovePlayer(cBaseObject* player);
    bool AddMonster(cBaseObject* monster) { return Place(GRID_MONSTER, monster); }
    bool RemoveMonster(cBaseObject* monster);
    bool AddNpc(cBaseObject* npc) { return Place(GRID_NPC, npc); }
    bool RemoveNpc(cBaseObject* npc);
    // A ground item and a player portal are announced to those around them once placed.
    bool AddItem(cBaseObject* item);
    bool RemoveItem(cBaseObject* item);
    // A totem is announced to those around it once placed.
    bool AddTotem(cBaseObject* totem);
    bool RemoveTotem(cBaseObject* totem);
    bool AddGathering(cBaseObject* gathering) { return Place(GRID_GATHERING, gathering); }
    bool RemoveGathering(cBaseObject* gathering);
    bool AddUserPortal(cBaseObject* portal);
    bool RemoveUserPortal(cBaseObject* portal);

    cBaseObject* GetPlayer(std::uint32_t id) const { return Lookup(GRID_PLAYER, id); }
    cBaseObject* GetMonster(std::uint32_t id) const { return Lookup(GRID_MONSTER, id); }
    cBaseObject* GetNpc(std::uint32_t id) const { return Lookup(GRID_NPC, id); }
    cBaseObject* GetUserPortal(std::uint32_t id) const { return Lookup(GRID_USERPORTAL, id); }
    // A placed player's connection as placed (INVALID_SOCKET: not placed), read without the player.
    SOCKET GetPlayerHandle(std::uint32_t id) const
    {
        return mPools[GRID_PLAYER] ? mPools[GRID_PLAYER]->FindHandle(id) : INVALID_SOCKET;
    }

    // Per frame, last in the world update: move checks of players and monsters with their sight messages.
    void Process(std::uint64_t tick);

    // A game master hiding (1) or showing himself again to the players of his window.
    void ResendSight(cBaseObject* player, int hide);
    bool IsInView(cBaseObject* a, cBaseObject* b) const;
    std::int32_t GetCellViewerCount(cBaseObject* object) const;
    std::int32_t GetCellOf(std::uint16_t map, float x, float y) const;

    // Recipient lists: each appends the connection handle (8 bytes, at the start of each `stride` bytes) of every
    // recipient at buffer + used, never past capacity, and returns the bytes used.
    std::uint32_t CollectAroundPlayers(cBaseObject* object, std::uint32_t stride, std::uint8_t* buffer,
                                       std::uint32_t capacity, std::uint32_t& used) const;
    std::uint32_t CollectAroundPlayersExcept(cBaseObject* object, std::uint32_t stride, std::uint8_t* buffer,
                                             std::uint32_t capacity, std::uint32_t& used) const;
    std::uint32_t CollectMapPlayers(cBaseObject* object, std::uint32_t stride, std::uint8_t* buffer,
                                    std::uint32_t capacity, std::uint32_t& used) const;
    std::uint32_t CollectMapPlayersExcept(cBaseObject* object, cBaseObject* other, std::uint32_t stride,
                                          std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t& used) const;

    // The same into a list context: from its offset up to its length, the offset moved past what was added.
    void CollectAroundPlayers(cBaseObject* object, PerIoContext* list) const;
    void CollectAroundPlayersExcept(cBaseObject* object, PerIoContext* list) const;
    void CollectMapPlayers(cBaseObject* object, PerIoContext* list) const;
    void CollectMapPlayersExcept(cBaseObject* object, cBaseObject* other, PerIoContext* list) const;

    // Area queries: ids appended to the list.
    void GetAroundPlayerList(cBaseObject* object, std::vector<std::uint32_t>& list, bool includeHidden) const;
    void GetAroundMonsterList(cBaseObject* object, std::vector<std::uint32_t>& list) const;
    void GetPlayersInRadius(float x, float y, std::uint16_t map, float radius, std::vector<std::uint32_t>& list,
                            bool includeHidden) const;
    void GetMonstersInRadius(float x, float y, std::uint16_t map, float radius,
                             std::vector<std::uint32_t>& list) const;

    // One walk at a time per kind over the players (or monsters) of an object's window cells; starting again
    // abandons the running one. Null at the end. Nothing may leave the grid while a walk runs.
    cBaseObject* GetFirstPlayer(cBaseObject* object, bool includeHidden);
    cBaseObject* GetNextPlayer(bool includeHidden);
    cBaseObject* GetFirstMonster(cBaseObject* object);
    cBaseObject* GetNextMonster();

    // The cells that left and entered the sight window at the last window change.
    const std::vector<std::int32_t>& GetLeavingCells() const { return mLeaving; }
    const std::vector<std::int32_t>& GetEnteringCells() const { return mEntering; }

    // The NPCs of the player's map, sent to him as he enters the grid.
    void SendNpcList(cBaseObject* player) const;

private:
    struct GridWalk
    {
        std::vector<std::int32_t> window;
        std::size_t position = 0;
        const GridNode* cursor = nullptr;
    };

    cBaseObject* StartWalk(eGridKind kind, GridWalk& walk, cBaseObject* object, bool includeHidden);
    cBaseObject* NextOfWalk(eGridKind kind, GridWalk& walk, bool includeHidden);
    static int KindOf(std::uint8_t objectType);
    cGridPool* PoolOf(const cBaseObject* object) const;
    cBaseObject* Lookup(eGridKind kind, std::uint32_t id) const;
    bool Place(eGridKind kind, cBaseObject* object);
    bool Unplace(eGridKind kind, cBaseObject* object);
    // The window of a cell: its own and the cells around it, clipped to its map.
    void WindowOf(std::int32_t cell, std::vector<std::int32_t>& cells) const;
    // Rewrites the node's window from its current cell and fills the leaving and entering cells.
    void ComputeWindow(GridNode& node);
    void AppendPlayers(const std::vector<std::int32_t>& cells, const cBaseObject* skip1, const cBaseObject* skip2,
                       std::uint32_t stride, std::uint8_t* buffer, std::uint32_t capacity,
                       std::uint32_t& used) const;
    void MapCells(std::uint16_t map, std::vector<std::int32_t>& cells) const;
    void CellIds(eGridKind kind, const std::vector<std::int32_t>& cells, std::vector<std::uint32_t>& list,
                 bool includeHidden) const;
    void RadiusIds(eGridKind kind, float x, float y, std::uint16_t map, float radius,
                   std::vector<std::uint32_t>& list, bool includeHidden) const;
    // A message to the players around an object before it leaves the grid: [category][protocol][u32 id].
    void SendRemoved(cBaseObject* object, std::uint8_t category, std::uint8_t protocol) const;

    // A player's own steps at world entry (the NPC list of his map among them) and at world exit.
    void GameInSteps(cBaseObject* player) const;
    void LeaveSteps(cBaseObject* player) const;

    // Sight messages.
    void LeaveCell(cBaseObject* player, std::int32_t cell);
    void EnterCell(cBaseObject* player, std::int32_t cell, bool enteringWorld);
    void ShowObjectsOfCell(cBaseObject* player, std::int32_t cell, bool show) const;
    void LowerViewers(std::int32_t cell);
    void ProcessPlayers(std::uint64_t tick);
    void ProcessMonsters(std::uint64_t tick);

    std::int32_t mSide = 0;
    std::int32_t mRadius = 0;
    std::int32_t mCellCount = 0;
    std::vector<std::int32_t> mScratch;
    std::vector<std::int32_t> mViewers;
    std::unique_ptr<cGridPool> mPools[GRID_KIND_COUNT];
    std::vector<std::int32_t> mOldWindow;
    std::vector<std::int32_t> mLeaving;
    std::vector<std::int32_t> mEntering;
    std::vector<const cBaseObject*> mCellPlayers; // the other players of a cell a player enters
    GridWalk mPlayerWalk;
    GridWalk mMonsterWalk;
};

#define GRIDMANAGER cGridManager::GetInstance()
