/*
 * Sorts the placed objects of one kind into map cells, so that neighbours are found by cell
 * instead of by searching. A position becomes a cell number, and the node is linked into both that
 * cell's list and its member array, which must change together. Adding, moving and removing also
 * keep a count per map, and the first two widen the occupied range; the walk over due checks skips
 * maps and cells by these. Removed nodes are kept and handed out again.
 */
#include "GameSrv/world/GridPool.h"

#include <algorithm>
#include <cmath>

#include "GameSrv/world/BaseObject.h"

namespace
{
// The single-precision 0.01 (slightly below it), so that 1,600.0 still lies in column 0.
constexpr double CELL_SCALE = static_cast<double>(0.01f);

// Column or row of a coordinate; -1 outside the map's 32 cells (a far coordinate would otherwise run into the
// next row or map).
std::int32_t Coordinate(float value)
{
    // One step is about 100 units and 16 steps make a cell: 5,000 units scale to 49, and 49 >> 4
    // gives column 3. The negated test also turns NaN into -1.
    const double scaled = std::trunc(static_cast<double>(value) * CELL_SCALE);
    if (!(scaled >= 0.0 && scaled < GRID_MAP_SIDE * 16.0))
        return -1;
    return static_cast<std::int32_t>(scaled) >> 4;
}
} // namespace

cGridPool::cGridPool(std::int32_t cellCount, bool positionBased)
    : mCellCount(cellCount), mPositionBased(positionBased), mBlocks(static_cast<std::size_t>(cellCount / GRID_MAP_CELLS)),
      mSkipMap(static_cast<std::size_t>(cellCount / GRID_MAP_CELLS), 0), mLowCell(cellCount)
{
}

std::int32_t cGridPool::CellOf(std::uint16_t map, float x, float y) const
{
    if (map == 0 || map > mCellCount / GRID_MAP_CELLS)
        return -1;
    const std::int32_t cx = mPositionBased ? Coordinate(x) : 1;
    const std::int32_t cy = mPositionBased ? Coordinate(y) : 1;
    if (cx < 0 || cy < 0)
        return -1;
    // Maps count from 1: map 2, row 1, column 3 gives (32 + 1) * 32 + 3 = 1,059.
    return ((map - 1) * GRID_MAP_SIDE + cy) * GRID_MAP_SIDE + cx;
}

GridNode* cGridPool::Add(cBaseObject* object)
{
    const std::int32_t cell = CellOf(object->GetMapIndex(), object->GetX(), object->GetY());
    // Both refusals come before anything is changed, so a failed add leaves no trace.
    if (cell < 0 || mIndex.Find(object->GetObjectId()) != nullptr)
        return nullptr;
    GridNode* node;
    if (!mFree.empty())
    {
        node = mFree.back();
        mFree.pop_back();
    }
    else
    {
        // Each node is allocated on its own, so its address survives growth of the vector; lists,
        // index and arrays all point to it.
        mNodes.push_back(std::make_unique<GridNode>());
        node = mNodes.back().get();
    }
    node->id = object->GetObjectId();
    node->object = object;
    mEarliestCheck = 0; // its first check is due at the next pass
    // The handle must be set before Link, which copies it into the cell's member array.
    node->handle = object->GetConnectionHandle();
    mIndex.Insert(node->id, node, object, node->handle);
    Link(*node, cell);
    node->previousCell = cell;
    Widen(cell);
    ++mSkipMap[static_cast<std::size_t>(cell / GRID_MAP_CELLS)];
    object->SetGridCell(cell);
    return node;
}

bool cGridPool::Remove(std::uint32_t id)
{
    GridNode* found = mIndex.Find(id);
    if (found == nullptr)
        return false;
    GridNode& node = *found;
    mIndex.Erase(id);
    Unlink(node);
    // Unlink leaves currentCell as it was, so it still names the map to count down. The occupied
    // range is not narrowed here; the next walk does that.
    std::int32_t& count = mSkipMap[static_cast<std::size_t>(node.currentCell / GRID_MAP_CELLS)];
    if (count > 0)
        --count;
    // Reset for reuse; the window keeps its room so that a re-add allocates nothing.
    node.id = 0;
    node.object = nullptr;
    node.previousCell = node.currentCell = 0;
    node.nextMoveCheck = 0;
    node.window.clear();
    mFree.push_back(&node);
    return true;
}

GridNode* cGridPool::Find(std::uint32_t id) const
{
    return mIndex.Find(id);
}

bool cGridPool::Move(GridNode& node, std::uint64_t tick)
{
    if (tick <= node.nextMoveCheck)
        return false;
    // Set before the position is looked at, so an object that stayed put or lies outside the grid
    // also waits: checked at 1,000, it is due again from 1,101. Link then copies the new time,
    // which keeps a walk from visiting the node again in a later cell.
    node.nextMoveCheck = tick + GRID_MOVE_CHECK_MS;
    const std::int32_t cell = CellOf(node.object->GetMapIndex(), node.object->GetX(), node.object->GetY());
    if (cell < 0 || cell == node.currentCell)
        return false;
    const std::int32_t old = node.currentCell;
    Unlink(node);
    Link(node, cell);
    --mSkipMap[static_cast<std::size_t>(old / GRID_MAP_CELLS)];
    ++mSkipMap[static_cast<std::size_t>(cell / GRID_MAP_CELLS)];
    node.previousCell = old;
    Widen(cell);
    node.object->SetGridCell(cell);
    return true;
}

void cGridPool::Link(GridNode& node, std::int32_t cell)
{
    auto& block = mBlocks[static_cast<std::size_t>(cell / GRID_MAP_CELLS)];
    if (!block)
        block = std::make_unique<CellBlock>(); // heads value-initialised: all null
    const auto place = static_cast<std::size_t>(cell % GRID_MAP_CELLS);
    GridNode*& head = block->heads[place];
    node.previous = nullptr;
    node.next = head;
    if (head != nullptr)
        head->previous = &node;
    head = &node;
    node.currentCell = cell;
    block->members[place].push_back({node.object, node.handle, &node, node.id, node.nextMoveCheck});
}

// The node must be linked, since its cell's block is used without a test. A node without a
// predecessor is the head, so the head moves on to its successor.
void cGridPool::Unlink(GridNode& node)
{
    CellBlock& block = *mBlocks[static_cast<std::size_t>(node.currentCell / GRID_MAP_CELLS)];
    const auto place = static_cast<std::size_t>(node.currentCell % GRID_MAP_CELLS);
    if (node.previous != nullptr)
        node.previous->next = node.next;
    else
        block.heads[place] = node.next;
    if (node.next != nullptr)
        node.next->previous = node.previous;
    node.next = node.previous = nullptr;
    // The others keep their order; a cell holds a few dozen at most, and is read far more often than left.
    std::vector<CellMember>& members = block.members[place];
    const auto leaving = std::ranges::find(members, &node, &CellMember::node);
    if (leaving != members.end())
        members.erase(leaving);
}

// An empty pool starts with low above high, so the first object sets both ends to its own cell.
void cGridPool::Widen(std::int32_t cell)
{
    mLowCell = std::min(mLowCell, cell);
    mHighCell = std::max(mHighCell, cell);
}
