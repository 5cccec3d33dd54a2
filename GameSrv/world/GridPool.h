#pragma once
// The grid cells of one object kind: one intrusive list per cell and an array of what collecting those in sight
// reads, an id index, the occupied range and the object count per map, and nodes that are reused after removal.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "GameSrv/world/GridIndex.h"
#include "common/IoContextPool.h"

class cBaseObject;
struct GridNode;

// A placed object as collecting those in sight and the move pass read it, one array per cell: a walk over a cell
// reads contiguous entries instead of following a list through nodes, and the pass touches the nodes only of those
// whose check is due. The array keeps the order of arrival, so that read from its end it is the cell's list, newest
// first.
struct CellMember
{
    const cBaseObject* object = nullptr;
    SOCKET handle = INVALID_SOCKET;
    GridNode* node = nullptr;
    std::uint32_t id = 0;
    std::uint64_t nextMoveCheck = 0; // the node's, kept with it by the pass
};

inline constexpr std::int32_t GRID_MAP_SIDE = 32;          // cells per map row and column
inline constexpr std::int32_t GRID_MAP_CELLS = 32 * 32;    // cells per map
inline constexpr float GRID_CELL_UNITS = 1600.0f;
inline constexpr std::uint32_t GRID_MOVE_CHECK_MS = 100;
inline constexpr std::size_t GRID_PASS_MIN_CHECKS = 256;

// One placed object.
struct GridNode
{
    std::uint32_t id = 0;
    cBaseObject* object = nullptr;
    // A player's connection identity, taken when placed: collecting those in sight then reads no object.
    SOCKET handle = INVALID_SOCKET;
    std::int32_t previousCell = 0;
    std::int32_t currentCell = 0;
    std::uint64_t nextMoveCheck = 0;
    std::vector<std::int32_t> window; // the cells of the sight window, row by row
    GridNode* next = nullptr;         // in the same cell
    GridNode* previous = nullptr;
};

class cGridPool
{
public:
    cGridPool(std::int32_t cellCount, bool positionBased);

    // The cell of a position on a map; -1 when it lies outside the map or the grid.
    std::int32_t CellOf(std::uint16_t map, float x, float y) const;
    // False for a duplicate id or a position outside the grid; the object's grid cell is set.
    GridNode* Add(cBaseObject* object);
    bool Remove(std::uint32_t id);
    GridNode* Find(std::uint32_t id) const;
    cBaseObject* FindObject(std::uint32_t id) const { return mIndex.FindObject(id); }
    SOCKET FindHandle(std::uint32_t id) const { return mIndex.FindHandle(id); }
    // True when the check was due and the object changed cell.
    bool Move(GridNode& node, std::uint64_t tick);
    // Whether any node's move check is due at `tick`: the pass walks the nodes only then (checks fall due every
    // 100 ms, and the nodes checked in one pass fall due together).
    bool AnyMoveCheckDue(std::uint64_t tick) const { return tick > mEarliestCheck; }
    // How many due checks one pass makes at most: a quarter of the nodes, so that when every node falls due at once
    // (those placed together stay checked together) the checks spread over the next frames instead of making one
    // long frame; no small pool is ever held back.
    std::size_t PassChecks() const { return std::max<std::size_t>(GRID_PASS_MIN_CHECKS, GetNodeCount() / 4); }

    GridNode* CellHead(std::int32_t cell) const
    {
        const auto& block = mBlocks[static_cast<std::size_t>(cell / GRID_MAP_CELLS)];
        return block ? block->heads[static_cast<std::size_t>(cell % GRID_MAP_CELLS)] : nullptr;
    }
    // The cell's objects in their order of arrival (the cell's list read backwards).
    std::span<const CellMember> CellMembers(std::int32_t cell) const
    {
        const auto& block = mBlocks[static_cast<std::size_t>(cell / GRID_MAP_CELLS)];
        return block ? std::span<const CellMember>(block->members[static_cast<std::size_t>(cell % GRID_MAP_CELLS)])
                     : std::span<const CellMember>();
    }
    std::int32_t GetCellCount() const { return mCellCount; }
    std::int32_t& LowCell() { return mLowCell; }
    std::int32_t& HighCell() { return mHighCell; }
    std::int32_t& SkipMap(std::int32_t block) { return mSkipMap[static_cast<std::size_t>(block)]; }
    std::size_t GetNodeCount() const { return mIndex.Size(); }

    // Every node of the pool whose move check is due at `tick`, up to the pass's share, in cell order from the
    // lowest to the highest occupied cell, skipping maps without objects. A pass after one that held checks back
    // begins at the cell of the first it held back and goes round to it, so that every due node has its turn. The
    // visitor may move the node it is given. A negative map count is reported to `badMap`, reset and its map walked
    // all the same. The occupied range becomes the one seen.
    template <class Visit, class BadMap>
    void Walk(std::uint64_t tick, Visit&& visit, BadMap&& badMap);

private:
    void Link(GridNode& node, std::int32_t cell);
    void Unlink(GridNode& node);
    void Widen(std::int32_t cell);

    std::int32_t mCellCount;
    bool mPositionBased;
    // A map's cells: list heads and member arrays.
    struct CellBlock
    {
        std::array<GridNode*, GRID_MAP_CELLS> heads{};
        std::array<std::vector<CellMember>, GRID_MAP_CELLS> members;
    };
    // By map block, made when the map's first object arrives: a room server's grid covers 4,096 maps, of which it
    // hosts a few.
    std::vector<std::unique_ptr<CellBlock>> mBlocks;
    std::vector<std::int32_t> mSkipMap;
    cGridIndex mIndex;
    std::vector<std::unique_ptr<GridNode>> mNodes; // every node ever made; they are reused
    std::vector<GridNode*> mFree;
    std::int32_t mLowCell;
    std::int32_t mHighCell = 0;
    std::uint64_t mEarliestCheck = 0; // no node's next move check comes before; a new node's is due at once
    std::int32_t mResumeCell = -1;    // where the next pass begins when the last held checks back
};

template <class Visit, class BadMap>
void cGridPool::Walk(std::uint64_t tick, Visit&& visit, BadMap&& badMap)
{
    std::int32_t low = mCellCount, high = 0;
    std::uint64_t earliest = UINT64_MAX;
    mEarliestCheck = UINT64_MAX; // a node added by a visit lowers it again
    std::size_t checks = PassChecks();
    std::int32_t heldBack = -1;
    // The cells from `first` up to what `last` gives (the range can widen while the visits move nodes).
    const auto walkCells = [&](std::int32_t first, auto last) {
        std::int32_t cell = first;
        bool enteringBlock = true;
        while (cell <= last() && cell < mCellCount)
        {
            const std::int32_t block = cell / GRID_MAP_CELLS;
            if (enteringBlock)
            {
                std::int32_t& count = mSkipMap[static_cast<std::size_t>(block)];
                if (count < 0)
                {
                    badMap(block, count);
                    count = 0;
                }
                else if (count == 0)
                {
                    cell = (block + 1) * GRID_MAP_CELLS;
                    continue;
                }
            }
            CellBlock* cells = mBlocks[static_cast<std::size_t>(block)].get();
            if (cells == nullptr)
            {
                cell = (block + 1) * GRID_MAP_CELLS;
                enteringBlock = true;
                continue;
            }
            // Backwards, the cell's list order. A visited node that changes cell leaves this array: the entries
            // after it, already walked, move down, and the next to walk keeps its place.
            std::vector<CellMember>& members = cells->members[static_cast<std::size_t>(cell % GRID_MAP_CELLS)];
            for (std::size_t i = members.size(); i-- > 0;)
            {
                if (tick <= members[i].nextMoveCheck)
                {
                    earliest = std::min(earliest, members[i].nextMoveCheck);
                    continue;
                }
                if (checks == 0)
                {
                    if (heldBack < 0)
                        heldBack = cell;
                    earliest = std::min(earliest, members[i].nextMoveCheck);
                    continue;
                }
                --checks;
                GridNode& node = *members[i].node;
                visit(node);
                if (node.currentCell == cell)
                    members[i].nextMoveCheck = node.nextMoveCheck;
                low = std::min(low, node.currentCell);
                high = std::max(high, node.currentCell);
                earliest = std::min(earliest, node.nextMoveCheck);
            }
            if (!members.empty())
            {
                low = std::min(low, cell);
                high = std::max(high, cell);
            }
            ++cell;
            enteringBlock = cell % GRID_MAP_CELLS == 0;
        }
    };
    const std::int32_t start = mResumeCell > mLowCell && mResumeCell <= mHighCell ? mResumeCell : mLowCell;
    walkCells(start, [this] { return mHighCell; });
    if (start > mLowCell)
        walkCells(mLowCell, [start] { return start - 1; });
    mLowCell = low;
    mHighCell = high;
    mEarliestCheck = std::min(mEarliestCheck, earliest);
    mResumeCell = heldBack;
}
