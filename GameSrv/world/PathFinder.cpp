/*
 * Turns two world positions into a short list of turning points across a field's walkable points.
 * BuildNodes must come first: it makes and links the nodes, and until then FindPath refuses every
 * request because mDim is 0. FindPath tries the straight segment, then lets Search expand nodes
 * from the open list, reverses the parent links into next links and has Tighten drop the points
 * that need no turn. Costs, parents and closed marks live in the nodes themselves, so a finder can
 * serve only one search at a time.
 */
#include "GameSrv/world/PathFinder.h"

#include <cmath>

#include "GameSrv/world/NaviField.h"

namespace
{
// Neighbour offsets in link order, and their step costs.
constexpr int DX[8] = {0, 1, 0, -1, 1, 1, -1, -1};
constexpr int DY[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
// Index k means the same direction in DX, DY, COST and a node's neighbours, so reordering one
// means reordering them all. 14 approximates 10 times the square root of 2.
constexpr std::uint16_t COST[8] = {10, 10, 10, 10, 14, 14, 14, 14};
constexpr float SAMPLE_STEP = 20.0f;

// The point that stands for the 100-unit square centred on it.
std::int64_t PointOf(float coordinate)
{
    // Adding half a cell rounds to the nearest point: 149 gives 1 and 150 gives 2.
    const float point = std::floor((coordinate + 50.0f) / NAVI_CELL);
    // Far outside any field: mapped to a value every bounds test refuses.
    if (!(point > -2.0f && point < 1.0e9f))
        return -1;
    return static_cast<std::int64_t>(point);
}

Vector2D PositionOf(std::uint16_t x, std::uint16_t y)
{
    return {NAVI_CELL * x, NAVI_CELL * y};
}
} // namespace

cPathFinder::cPathFinder(std::uint32_t openCapacity) : mOpen(std::size_t{openCapacity} + 1), mOpenCapacity(openCapacity)
{
    mRecorded.reserve(PATH_POINT_LIMIT + 1);
}

void cPathFinder::Release()
{
    mSize = 0;
    mDim = 0;
    mGrid.clear();
    mNodes.clear();
}

void cPathFinder::BuildNodes(const cNaviField& field)
{
    Release();
    if ((field.GetSize() & 511) != 0 || field.GetDim() == 0)
        return;
    mSize = field.GetSize();
    mDim = field.GetDim();
    mGrid.assign(std::size_t{mDim} * mDim, NONE);
    for (std::uint32_t j = 1; j < mSize; ++j)
        for (std::uint32_t i = 1; i < mSize; ++i)
            if (field.GetCellAttr(i, j) != 0)
            {
                mGrid[std::size_t{j} * mDim + i] = static_cast<std::int32_t>(mNodes.size());
                Node node{};
                node.x = static_cast<std::uint16_t>(i);
                node.y = static_cast<std::uint16_t>(j);
                mNodes.push_back(node);
            }
    // Linking waits until the grid holds every node index, since a node's neighbours in the next
    // row are created after it.
    for (Node& node : mNodes)
        LinkNeighbours(node);
    // Added after linking and never entered in mGrid, so no node has it as a neighbour.
    mNodes.push_back(Node{}); // the spare start node
}

std::int32_t cPathFinder::NodeAt(std::int64_t i, std::int64_t j) const
{
    if (i < 0 || j < 0 || i >= mDim || j >= mDim)
        return NONE;
    return mGrid[static_cast<std::size_t>(j) * mDim + static_cast<std::size_t>(i)];
}

void cPathFinder::LinkNeighbours(Node& node) const
{
    for (int k = 0; k < 8; ++k)
        node.neighbours[k] = NodeAt(std::int64_t{node.x} + DX[k], std::int64_t{node.y} + DY[k]);
}

std::uint16_t cPathFinder::Heuristic(const Node& node) const
{
    const float dx = static_cast<float>(node.x) - static_cast<float>(mGoalX);
    const float dy = static_cast<float>(node.y) - static_cast<float>(mGoalY);
    // Five per point is half the straight step cost, so the estimate stays below the real
    // remaining cost: a goal 3 and 4 points away gives 25, while the cheapest way, three diagonal
    // steps and one straight, costs 52.
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::sqrt(dx * dx + dy * dy) * 5.0f));
}

// A node's search state as this search sees it: cleared the first time the search touches the node.
cPathFinder::Node& cPathFinder::Touch(std::int32_t index)
{
    Node& node = mNodes[static_cast<std::size_t>(index)];
    if (node.search != mSearch)
    {
        node.search = mSearch;
        node.parent = NONE;
        node.closed = 0;
    }
    return node;
}

bool cPathFinder::IsStraightWalkable(const Vector2D& from, const Vector2D& to) const
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The negated test also refuses a NaN length, which must not reach the integer conversion
    // below.
    if (!(length < 1.0e9f))
        return false;
    // The division truncates, so samples lie at least 20 units apart: 130 units give 6 samples
    // about 21.7 apart. Below 20 units only the end is tested.
    const auto samples = static_cast<std::uint32_t>(length / SAMPLE_STEP);
    if (samples == 0)
        return HasNode(PointOf(to.x), PointOf(to.y));
    for (std::uint32_t k = 1; k <= samples; ++k)
    {
        const float t = static_cast<float>(k) / static_cast<float>(samples);
        const float x = (1.0f - t) * from.x + t * to.x;
        const float y = (1.0f - t) * from.y + t * to.y;
        if (!HasNode(PointOf(x), PointOf(y)))
            return false;
    }
    return true;
}

// Min-heap on f from index 1: a pushed entry rises only above strictly larger keys.
bool cPathFinder::Push(std::int32_t index)
{
    if (mOpenCount >= mOpenCapacity)
        return false;
    const std::uint16_t f = mNodes[static_cast<std::size_t>(index)].f;
    std::uint32_t slot = ++mOpenCount;
    while (slot > 1 && mNodes[static_cast<std::size_t>(mOpen[slot / 2])].f > f)
    {
        mOpen[slot] = mOpen[slot / 2];
        slot /= 2;
    }
    mOpen[slot] = index;
    return true;
}

// The top entry; a sinking entry passes children with an equal key and takes the right one of two equal children.
std::int32_t cPathFinder::Pop()
{
    const std::int32_t top = mOpen[1];
    const std::int32_t last = mOpen[mOpenCount--];
    const std::uint16_t f = mNodes[static_cast<std::size_t>(last)].f;
    std::uint32_t slot = 1;
    for (;;)
    {
        std::uint32_t child = slot * 2;
        if (child > mOpenCount)
            break;
        if (child + 1 <= mOpenCount &&
            mNodes[static_cast<std::size_t>(mOpen[child + 1])].f <= mNodes[static_cast<std::size_t>(mOpen[child])].f)
            ++child;
        if (mNodes[static_cast<std::size_t>(mOpen[child])].f > f)
            break;
        mOpen[slot] = mOpen[child];
        slot = child;
    }
    mOpen[slot] = last;
    return top;
}

bool cPathFinder::Search(std::int32_t goal)
{
    while (mOpenCount > 0)
    {
        const std::int32_t index = Pop();
        Node& node = Touch(index);
        // A node whose cost dropped while it was waiting was pushed again, so it can surface more
        // than once; later copies are skipped here.
        if (node.closed != 0)
            continue;
        node.closed = 1;
        if (index == goal)
            return true;
        for (int k = 0; k < 8; ++k)
        {
            const std::int32_t next = node.neighbours[k];
            if (next == NONE)
                continue;
            Node& neighbour = Touch(next);
            if (neighbour.closed != 0)
                continue;
            const auto g = static_cast<std::uint16_t>(node.g + COST[k]);
            // No parent means this search has not reached the node yet, so its estimate is
            // computed just once. The start has no parent either, but the first pop closes it, so
            // it never gets here.
            if (neighbour.parent == NONE)
                neighbour.h = Heuristic(neighbour);
            else if (g >= neighbour.g)
                continue;
            neighbour.parent = index;
            neighbour.f = static_cast<std::uint16_t>(neighbour.h + g);
            neighbour.g = g;
            if (!Push(next))
                return false;
        }
    }
    return false;
}

bool cPathFinder::FindPath(Vector2D* points, std::uint32_t& count, std::uint32_t capacity, const Vector2D& from,
                           const Vector2D& to)
{
    const std::int64_t si = PointOf(from.x), sj = PointOf(from.y);
    const std::int64_t gi = PointOf(to.x), gj = PointOf(to.y);
    auto outside = [this](std::int64_t v) { return v <= 0 || v >= mDim; };
    if (outside(si) || outside(sj) || outside(gi) || outside(gj) || capacity == 0)
        return false;
    const std::int32_t goal = NodeAt(gi, gj);
    if (goal == NONE)
        return false;
    if (IsStraightWalkable(from, to))
    {
        points[0] = to;
        count = 1;
        return true;
    }

    mGoalX = static_cast<std::uint16_t>(gi);
    mGoalY = static_cast<std::uint16_t>(gj);
    mOpenCount = 0;
    ++mSearch;
    std::int32_t start = NodeAt(si, sj);
    // A start on a blocked point borrows the spare node, relinked to the points around it, so that
    // a path can still lead out.
    if (start == NONE)
    {
        start = static_cast<std::int32_t>(mNodes.size() - 1);
        Node& spare = mNodes.back();
        spare.x = static_cast<std::uint16_t>(si);
        spare.y = static_cast<std::uint16_t>(sj);
        LinkNeighbours(spare);
    }
    Node& first = Touch(start);
    first.g = 0;
    first.h = Heuristic(first);
    first.f = first.h;
    Push(start);
    if (!Search(goal) || goal == start)
        return false;

    // Parents point back towards the start; the walk below writes the forward links that Tighten
    // follows, and this NONE ends them.
    mNodes[static_cast<std::size_t>(goal)].next = NONE;
    for (std::int32_t index = goal; index != start;)
    {
        const std::int32_t parent = mNodes[static_cast<std::size_t>(index)].parent;
        mNodes[static_cast<std::size_t>(parent)].next = index;
        index = parent;
    }
    Tighten(start, goal);
    // The recorded list begins with the start, which is not handed out, so one entry is taken off
    // before comparing.
    if (mRecorded.size() - 1 > capacity)
        return false;

    count = static_cast<std::uint32_t>(mRecorded.size() - 1);
    for (std::uint32_t k = 0; k < count; ++k)
        points[k] = mRecorded[k + 1];
    // The path ends on a grid point, so its last entry is moved to the exact target: for a target
    // of (1230, 480) that entry was (1200, 500).
    if (count > 0 && (points[count - 1].x != to.x || points[count - 1].y != to.y))
        points[count - 1] = to;
    return true;
}

// Keeps the start, every point where the straight line from the last kept point is blocked, and the goal.
void cPathFinder::Tighten(std::int32_t start, std::int32_t goal)
{
    mRecorded.clear();
    auto record = [this](std::int32_t index) {
        const Node& node = mNodes[static_cast<std::size_t>(index)];
        mRecorded.push_back(PositionOf(node.x, node.y));
    };
    std::int32_t anchor = start, current = start, candidate = NONE;
    for (;;)
    {
        // The candidate is NONE at the start and again at the goal, so both are recorded. On a
        // path A, B, C, D where A sees C but not D, B is dropped, C is recorded and becomes the
        // anchor, and D closes the list.
        if (candidate == NONE)
            record(current);
        else if (!IsStraightWalkable(PositionOf(mNodes[static_cast<std::size_t>(anchor)].x,
                                                mNodes[static_cast<std::size_t>(anchor)].y),
                                     PositionOf(mNodes[static_cast<std::size_t>(candidate)].x,
                                                mNodes[static_cast<std::size_t>(candidate)].y)))
        {
            anchor = current;
            record(current);
        }
        current = mNodes[static_cast<std::size_t>(current)].next;
        if (current == NONE || mRecorded.size() >= PATH_POINT_LIMIT)
            break;
        candidate = mNodes[static_cast<std::size_t>(current)].next;
    }
    const Node& end = mNodes[static_cast<std::size_t>(goal)];
    const Vector2D goalPoint = PositionOf(end.x, end.y);
    // After a stop at the limit the goal can still be missing and is added here, giving at most
    // 2,049 entries, the number the constructor reserves.
    if (mRecorded.back().x != goalPoint.x || mRecorded.back().y != goalPoint.y)
        mRecorded.push_back(goalPoint);
}
