/*
 * Keeps the world's objects in one pool per kind, divided into square cells, and answers who is
 * near whom. Init builds the pools; Place adds an object and stores its window, the cells within
 * mRadius of its own, on its node. The around queries read that window, the map queries take all
 * cells of a map and the radius queries measure real distance. Results come as ids, objects or
 * connection handles. An object must be placed before its surroundings can be asked for, and they
 * are gone once it is unplaced.
 */
#include "GameSrv/world/GridManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/Item.h"
#include "GameSrv/world/Totem.h"
#include "GameSrv/world/UserPortal.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/services/ServerLog.h"
#include "common/IoContextPool.h"

namespace
{
constexpr std::int32_t FIELD_CELLS = 22 * GRID_MAP_CELLS;  // maps 1 to 22
constexpr std::int32_t ROOM_CELLS = 4096 * GRID_MAP_CELLS; // maps 1 to 4,096
} // namespace

// View kinds 1 and 2 give radius 1 (3 by 3 cells), 3 gives 2 (5 by 5) and 4 gives 3 (7 by 7); 1
// and 2 differ only in the flag passed to the pools. Bad arguments are refused before Release, so
// a grid already running stays as it was.
bool cGridManager::Init(int viewKind, std::uint32_t capacityKind)
{
    if (viewKind < 1 || viewKind > 4 || capacityKind > 4)
        return false;
    Release();
    mRadius = viewKind <= 2 ? 1 : viewKind - 1;
    mSide = 2 * mRadius + 1;
    // Cells are numbered map after map, so the count sets the highest map: with FIELD_CELLS, map
    // 23 would start just past the end.
    mCellCount = capacityKind == 0 ? FIELD_CELLS : ROOM_CELLS;
    mScratch.assign(static_cast<std::size_t>(mCellCount), 0);
    mViewers.assign(static_cast<std::size_t>(mCellCount), 0);
    for (auto& pool : mPools)
        pool = std::make_unique<cGridPool>(mCellCount, viewKind != 1);
    return true;
}

// Null pools are the sign that the grid is not set up; Lookup, Place, Unplace and the radius
// queries test for it.
void cGridManager::Release()
{
    for (auto& pool : mPools)
        pool.reset();
    mScratch.clear();
    mViewers.clear();
    mOldWindow.clear();
    mLeaving.clear();
    mEntering.clear();
}

// Types 1 and 2 share the player pool. A type without a pool gives -1, which PoolOf turns into
// null, so queries about such an object find nothing.
int cGridManager::KindOf(std::uint8_t objectType)
{
    switch (objectType)
    {
    case 1:
    case 2: return GRID_PLAYER;
    case 3: return GRID_MONSTER;
    case 4: return GRID_NPC;
    case 5: return GRID_ITEM;
    case 6: return GRID_TOTEM;
    case 7: return GRID_GATHERING;
    case 9: return GRID_USERPORTAL;
    default: return -1;
    }
}

cGridPool* cGridManager::PoolOf(const cBaseObject* object) const
{
    const int kind = object != nullptr ? KindOf(object->GetObjectType()) : -1;
    return kind >= 0 ? mPools[kind].get() : nullptr;
}

cBaseObject* cGridManager::Lookup(eGridKind kind, std::uint32_t id) const
{
    return mPools[kind] ? mPools[kind]->FindObject(id) : nullptr;
}

// The player pool can answer for every kind, since Init gives all pools the same cell count. -1
// before Init.
std::int32_t cGridManager::GetCellOf(std::uint16_t map, float x, float y) const
{
    return mPools[GRID_PLAYER] ? mPools[GRID_PLAYER]->CellOf(map, x, y) : -1;
}

bool cGridManager::Place(eGridKind kind, cBaseObject* object)
{
    if (object == nullptr || !mPools[kind])
        return false;
    GridNode* node = mPools[kind]->Add(object);
    if (node == nullptr)
        return false;
    // The around queries read the window from the node, so it has to be filled before the object
    // can be used with them.
    ComputeWindow(*node);
    return true;
}

// The node is found by the object's id, not by its pointer. False also for a null object or a grid
// that is not set up.
bool cGridManager::Unplace(eGridKind kind, cBaseObject* object)
{
    return object != nullptr && mPools[kind] && mPools[kind]->Remove(object->GetObjectId());
}

bool cGridManager::RemoveMonster(cBaseObject* monster)
{
    return Unplace(GRID_MONSTER, monster);
}

bool cGridManager::RemoveNpc(cBaseObject* npc)
{
    if (Unplace(GRID_NPC, npc))
        return true;
    cServerLog::WriteLog("cGridManager::RemoveNpc[%d] return false", npc != nullptr ? npc->GetObjectId() : 0);
    return false;
}

// Placed first, announced second: the players around are found through the window that Place
// stores. A null pointer or an object of another class fails the cast and nothing is placed.
// AddUserPortal and AddTotem follow the same order.
bool cGridManager::AddItem(cBaseObject* item)
{
    auto* ground = dynamic_cast<cItem*>(item);
    if (ground == nullptr || !Place(GRID_ITEM, item))
        return false;
    const std::vector<std::uint8_t> message = ground->BuildAppear(NM_ITEM_GROUND_APPEAR);
    SendToPlayersAround(*item, false, message.data(), message.size());
    return true;
}

bool cGridManager::AddUserPortal(cBaseObject* portal)
{
    auto* opened = dynamic_cast<cUserPortal*>(portal);
    if (opened == nullptr || !Place(GRID_USERPORTAL, portal))
        return false;
    MsgUserPortalAppear message;
    opened->BuildAppear(NM_USERPORTAL_APPEAR, message);
    SendToPlayersAround(*portal, false, &message, sizeof(message));
    return true;
}

bool cGridManager::AddTotem(cBaseObject* totem)
{
    auto* placed = dynamic_cast<cTotem*>(totem);
    if (placed == nullptr || !Place(GRID_TOTEM, totem))
        return false;
    MsgTotemAppear message;
    placed->BuildAppear(NM_TOTEM_APPEAR, message);
    SendToPlayersAround(*totem, false, &message, sizeof(message));
    return true;
}

// The reverse of adding: the message goes out while the node and its window still exist, then the
// item is unplaced. Swapped, the grid would find nobody around it. The same holds for totems and
// portals.
bool cGridManager::RemoveItem(cBaseObject* item)
{
    SendRemoved(item, NM_ITEM, NM_ITEM_GROUND_REMOVE);
    return Unplace(GRID_ITEM, item);
}

bool cGridManager::RemoveTotem(cBaseObject* totem)
{
    SendRemoved(totem, NM_TOTEM, NM_TOTEM_REMOVE);
    return Unplace(GRID_TOTEM, totem);
}

// Sends nothing, unlike the removals of items, totems and portals; cGathering::GatheringDie tells
// the players before it calls this.
bool cGridManager::RemoveGathering(cBaseObject* gathering)
{
    return Unplace(GRID_GATHERING, gathering);
}

bool cGridManager::RemoveUserPortal(cBaseObject* portal)
{
    SendRemoved(portal, NM_USERPORTAL, NM_USERPORTAL_REMOVE);
    return Unplace(GRID_USERPORTAL, portal);
}

void cGridManager::SendRemoved(cBaseObject* object, std::uint8_t category, std::uint8_t protocol) const
{
    if (object == nullptr)
        return;
    const MsgObjectOut message{{category, protocol}, object->GetObjectId()};
    SendToPlayersAround(*object, false, &message, sizeof(message));
}

// Lists the cells row by row, clipped at the map's edges so that a window never reaches into the
// neighbouring map's numbers. With radius 1 an inner cell has 9 cells, one on an edge 6 and one in
// a corner 4.
void cGridManager::WindowOf(std::int32_t cell, std::vector<std::int32_t>& cells) const
{
    cells.clear();
    // Integer division rounds down to the first cell of the map; rows and columns are counted from
    // there.
    const std::int32_t block = cell / GRID_MAP_CELLS * GRID_MAP_CELLS;
    const std::int32_t row = cell % GRID_MAP_CELLS / GRID_MAP_SIDE;
    const std::int32_t column = cell % GRID_MAP_SIDE;
    for (std::int32_t r = std::max(0, row - mRadius); r <= std::min(GRID_MAP_SIDE - 1, row + mRadius); ++r)
        for (std::int32_t c = std::max(0, column - mRadius); c <= std::min(GRID_MAP_SIDE - 1, column + mRadius); ++c)
            cells.push_back(block + r * GRID_MAP_SIDE + c);
}

// Compares the old and new windows in time proportional to their size. Old cells count -1 and new
// ones +1, so shared cells end at 0, cells left behind at -1 and cells gained at +1. With radius
// 1, a step of one column away from the edges leaves 3 cells, enters 3 and keeps 6.
void cGridManager::ComputeWindow(GridNode& node)
{
    WindowOf(node.previousCell, mOldWindow);
    WindowOf(node.currentCell, node.window);
    for (std::int32_t cell : mOldWindow)
        --mScratch[static_cast<std::size_t>(cell)];
    for (std::int32_t cell : node.window)
        ++mScratch[static_cast<std::size_t>(cell)];
    mLeaving.clear();
    mEntering.clear();
    for (std::int32_t cell : mOldWindow)
    {
        std::int32_t& count = mScratch[static_cast<std::size_t>(cell)];
        if (count < 0)
            mLeaving.push_back(cell);
        // Back to 0 for the next call, which relies on mScratch being all zero; clearing only the
        // touched cells saves a pass over the whole grid.
        count = 0;
    }
    for (std::int32_t cell : node.window)
    {
        std::int32_t& count = mScratch[static_cast<std::size_t>(cell)];
        if (count > 0)
            mEntering.push_back(cell);
        count = 0;
    }
}

// Uses the same square as the windows, taken from the cells stored on the objects. With radius 1,
// columns 7 and 9 are out of view even when the rows match. mSide is 0 until Init, and then
// nothing is in view.
bool cGridManager::IsInView(cBaseObject* a, cBaseObject* b) const
{
    if (a == nullptr || b == nullptr || mSide == 0)
        return false;
    const std::int32_t ca = a->GetGridCell(), cb = b->GetGridCell();
    // Cells of different maps can have neighbouring numbers, so the maps are compared first.
    if (ca / GRID_MAP_CELLS != cb / GRID_MAP_CELLS)
        return false;
    const std::int32_t dr = ca % GRID_MAP_CELLS / GRID_MAP_SIDE - cb % GRID_MAP_CELLS / GRID_MAP_SIDE;
    const std::int32_t dc = ca % GRID_MAP_SIDE - cb % GRID_MAP_SIDE;
    return std::abs(dr) <= mRadius && std::abs(dc) <= mRadius;
}

std::int32_t cGridManager::GetCellViewerCount(cBaseObject* object) const
{
    if (object == nullptr)
        return 0;
    const std::int32_t cell = object->GetGridCell();
    return cell >= 0 && cell < mCellCount ? mViewers[static_cast<std::size_t>(cell)] : 0;
}

// Writes one record of `stride` bytes per player, filling only the handle at its start; the
// remaining bytes are left as they were. `used` is read as the starting offset and moved on, so
// calls can follow one another in one buffer.
void cGridManager::AppendPlayers(const std::vector<std::int32_t>& cells, const cBaseObject* skip1,
                                 const cBaseObject* skip2, std::uint32_t stride, std::uint8_t* buffer,
                                 std::uint32_t capacity, std::uint32_t& used) const
{
    if (stride < sizeof(SOCKET) || buffer == nullptr)
        return;
    for (std::int32_t cell : cells)
    {
        // The pool is not tested here: callers have found a node in some pool first, and Init
        // creates all pools together.
        const std::span<const CellMember> members = mPools[GRID_PLAYER]->CellMembers(cell);
        for (auto member = members.rbegin(); member != members.rend(); ++member)
        {
            if (member->object == skip1 || member->object == skip2)
                continue;
            // used > capacity is tested first because the unsigned subtraction would wrap. With
            // stride 8 and capacity 20, two records are written; 4 bytes are then left and the
            // remaining players are omitted without notice.
            if (used > capacity || capacity - used < stride)
                return;
            std::memcpy(buffer + used, &member->handle, sizeof(member->handle));
            used += stride;
        }
    }
}

// An object that is a player is among his own recipients; the Except form leaves him out. An
// object that is not on the grid adds nobody and leaves `used` unchanged.
std::uint32_t cGridManager::CollectAroundPlayers(cBaseObject* object, std::uint32_t stride, std::uint8_t* buffer,
                                                 std::uint32_t capacity, std::uint32_t& used) const
{
    const cGridPool* pool = PoolOf(object);
    if (const GridNode* node = pool != nullptr ? pool->Find(object->GetObjectId()) : nullptr)
        AppendPlayers(node->window, nullptr, nullptr, stride, buffer, capacity, used);
    return used;
}

std::uint32_t cGridManager::CollectAroundPlayersExcept(cBaseObject* object, std::uint32_t stride,
                                                       std::uint8_t* buffer, std::uint32_t capacity,
                                                       std::uint32_t& used) const
{
    const cGridPool* pool = PoolOf(object);
    if (const GridNode* node = pool != nullptr ? pool->Find(object->GetObjectId()) : nullptr)
        AppendPlayers(node->window, object, nullptr, stride, buffer, capacity, used);
    return used;
}

// Map 1 starts at cell 0. Map 0 gives a negative start and an end of 0, so no cells, and a map
// past the grid's end gives none either.
void cGridManager::MapCells(std::uint16_t map, std::vector<std::int32_t>& cells) const
{
    cells.clear();
    const std::int32_t first = (map - 1) * GRID_MAP_CELLS;
    for (std::int32_t cell = std::max(first, 0); cell < first + GRID_MAP_CELLS && cell < mCellCount; ++cell)
        cells.push_back(cell);
}

std::uint32_t cGridManager::CollectMapPlayers(cBaseObject* object, std::uint32_t stride, std::uint8_t* buffer,
                                              std::uint32_t capacity, std::uint32_t& used) const
{
    return CollectMapPlayersExcept(object, nullptr, stride, buffer, capacity, used);
}

// A null `other` selects the plain form, in which the object itself is kept; CollectMapPlayers
// relies on this.
std::uint32_t cGridManager::CollectMapPlayersExcept(cBaseObject* object, cBaseObject* other, std::uint32_t stride,
                                                    std::uint8_t* buffer, std::uint32_t capacity,
                                                    std::uint32_t& used) const
{
    const cGridPool* pool = PoolOf(object);
    // The object must be on the grid although its window is not used here.
    if (pool == nullptr || pool->Find(object->GetObjectId()) == nullptr)
        return used;
    // Two objects on different maps have no common audience, so nobody is added.
    if (other != nullptr && other->GetMapIndex() != object->GetMapIndex())
        return used;
    std::vector<std::int32_t> cells;
    MapCells(object->GetMapIndex(), cells);
    // The plain form keeps the object among the recipients; the Except form leaves out both objects.
    AppendPlayers(cells, other != nullptr ? object : nullptr, other, stride, buffer, capacity, used);
    return used;
}

// Appends to the list without clearing it, so a caller who wants only this result passes an empty
// one. The same goes for the around and radius queries built on ids.
void cGridManager::CellIds(eGridKind kind, const std::vector<std::int32_t>& cells, std::vector<std::uint32_t>& list,
                           bool includeHidden) const
{
    for (std::int32_t cell : cells)
    {
        const std::span<const CellMember> members = mPools[kind]->CellMembers(cell);
        for (auto member = members.rbegin(); member != members.rend(); ++member)
            if (includeHidden || !member->object->IsGMHide())
                list.push_back(member->id);
    }
}

void cGridManager::GetAroundPlayerList(cBaseObject* object, std::vector<std::uint32_t>& list,
                                       bool includeHidden) const
{
    const cGridPool* pool = PoolOf(object);
    if (const GridNode* node = pool != nullptr ? pool->Find(object->GetObjectId()) : nullptr)
        CellIds(GRID_PLAYER, node->window, list, includeHidden);
}

void cGridManager::GetAroundMonsterList(cBaseObject* object, std::vector<std::uint32_t>& list) const
{
    const cGridPool* pool = PoolOf(object);
    // Passing true skips the hidden test, so IsGMHide has no effect on monsters.
    if (const GridNode* node = pool != nullptr ? pool->Find(object->GetObjectId()) : nullptr)
        CellIds(GRID_MONSTER, node->window, list, true);
}

// Resets the walk before anything else, so that after a failed start the next call returns null
// instead of going on with an earlier walk.
cBaseObject* cGridManager::StartWalk(eGridKind kind, GridWalk& walk, cBaseObject* object, bool includeHidden)
{
    walk = GridWalk{};
    const cGridPool* pool = PoolOf(object);
    const GridNode* node = pool != nullptr ? pool->Find(object->GetObjectId()) : nullptr;
    if (node == nullptr)
        return nullptr;
    walk.window = node->window;
    return NextOfWalk(kind, walk, includeHidden);
}

// Moves along the current cell's list, then on to the next cell that has members. If the first
// cell is empty and the second holds A and B, the calls return A, B and then null, and null again
// after that. The next pointer is read from the node returned last, so that node must still be in
// its list when the walk goes on.
cBaseObject* cGridManager::NextOfWalk(eGridKind kind, GridWalk& walk, bool includeHidden)
{
    for (;;)
    {
        walk.cursor = walk.cursor != nullptr ? walk.cursor->next : nullptr;
        while (walk.cursor == nullptr)
        {
            if (walk.position >= walk.window.size() || !mPools[kind])
                return nullptr;
            walk.cursor = mPools[kind]->CellHead(walk.window[walk.position++]);
        }
        if (includeHidden || !walk.cursor->object->IsGMHide())
            return walk.cursor->object;
    }
}

// There is a single player walk for the whole manager: starting another before the first is
// finished replaces it. The monster walk has its own state, so one of each may be nested. Pass the
// same includeHidden to GetNextPlayer, which does not remember it.
cBaseObject* cGridManager::GetFirstPlayer(cBaseObject* object, bool includeHidden)
{
    return StartWalk(GRID_PLAYER, mPlayerWalk, object, includeHidden);
}

cBaseObject* cGridManager::GetNextPlayer(bool includeHidden)
{
    return NextOfWalk(GRID_PLAYER, mPlayerWalk, includeHidden);
}

cBaseObject* cGridManager::GetFirstMonster(cBaseObject* object)
{
    return StartWalk(GRID_MONSTER, mMonsterWalk, object, true);
}

cBaseObject* cGridManager::GetNextMonster()
{
    return NextOfWalk(GRID_MONSTER, mMonsterWalk, true);
}

// Gathers the cells of a rectangle first, then measures each member, so only nearby cells are
// read. A centre beyond the map is clipped to the edge for choosing cells, but distances are still
// taken from the real centre.
void cGridManager::RadiusIds(eGridKind kind, float x, float y, std::uint16_t map, float radius,
                             std::vector<std::uint32_t>& list, bool includeHidden) const
{
    // Written with a negation so that a radius that is not a number is refused along with negative
    // ones.
    if (!mPools[kind] || !(radius >= 0.0f))
        return;
    // The rectangle around the circle, clipped to the map.
    const float mapEnd = GRID_MAP_SIDE * GRID_CELL_UNITS - 1.0f;
    auto clip = [mapEnd](float v) { return std::clamp(v, 0.0f, mapEnd); };
    // Opposite corners of the rectangle, on the same map. A negative cell means the pool has no
    // such place, and the list stays as it was.
    const std::int32_t first = mPools[kind]->CellOf(map, clip(x - radius), clip(y - radius));
    const std::int32_t last = mPools[kind]->CellOf(map, clip(x + radius), clip(y + radius));
    if (first < 0 || last < 0)
        return;
    std::vector<std::int32_t> cells;
    // Rows are counted through all maps here, so row * GRID_MAP_SIDE + column gives the cell
    // number back without adding the map's start.
    for (std::int32_t row = first / GRID_MAP_SIDE; row <= last / GRID_MAP_SIDE; ++row)
        for (std::int32_t column = first % GRID_MAP_SIDE; column <= last % GRID_MAP_SIDE; ++column)
            cells.push_back(row * GRID_MAP_SIDE + column);
    for (std::int32_t cell : cells)
        for (const GridNode* node = mPools[kind]->CellHead(cell); node != nullptr; node = node->next)
        {
            const double dx = x - node->object->GetX(), dy = y - node->object->GetY();
            // The edge of the circle counts as inside: offsets 3 and 4 make a distance of 5, which
            // a radius of 5 accepts.
            if (static_cast<float>(std::sqrt(dx * dx + dy * dy)) <= radius &&
                (includeHidden || !node->object->IsGMHide()))
                list.push_back(node->id);
        }
}

void cGridManager::GetPlayersInRadius(float x, float y, std::uint16_t map, float radius,
                                      std::vector<std::uint32_t>& list, bool includeHidden) const
{
    RadiusIds(GRID_PLAYER, x, y, map, radius, list, includeHidden);
}

void cGridManager::GetMonstersInRadius(float x, float y, std::uint16_t map, float radius,
                                       std::vector<std::uint32_t>& list) const
{
    RadiusIds(GRID_MONSTER, x, y, map, radius, list, true);
}

// The overloads for an I/O context fill its buffer with handles packed one after another: length
// is the capacity, and offset is passed by reference, so it moves on with each handle. A null
// context is ignored.
void cGridManager::CollectAroundPlayers(cBaseObject* object, PerIoContext* list) const
{
    if (list != nullptr)
        CollectAroundPlayers(object, sizeof(SOCKET), reinterpret_cast<std::uint8_t*>(list->buffer), list->length,
                             list->offset);
}

void cGridManager::CollectAroundPlayersExcept(cBaseObject* object, PerIoContext* list) const
{
    if (list != nullptr)
        CollectAroundPlayersExcept(object, sizeof(SOCKET), reinterpret_cast<std::uint8_t*>(list->buffer), list->length,
                                   list->offset);
}

void cGridManager::CollectMapPlayers(cBaseObject* object, PerIoContext* list) const
{
    if (list != nullptr)
        CollectMapPlayers(object, sizeof(SOCKET), reinterpret_cast<std::uint8_t*>(list->buffer), list->length,
                          list->offset);
}

void cGridManager::CollectMapPlayersExcept(cBaseObject* object, cBaseObject* other, PerIoContext* list) const
{
    if (list != nullptr)
        CollectMapPlayersExcept(object, other, sizeof(SOCKET), reinterpret_cast<std::uint8_t*>(list->buffer),
                                list->length, list->offset);
}
