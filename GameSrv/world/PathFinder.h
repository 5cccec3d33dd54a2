#pragma once
// A* over the walkable points of a navigation field: eight neighbours at costs 10 and 14, a straight-line try
// first, and the found path pulled tight afterwards so that it keeps only the points where it must turn.
#include <cstdint>
#include <vector>

#include "common/Vector.h"

class cNaviField;

inline constexpr std::uint32_t PATH_POINT_LIMIT = 2048;

class cPathFinder
{
public:
    // The open list holds openCapacity entries at once; a search that needs more fails.
    explicit cPathFinder(std::uint32_t openCapacity);

    // A node for every walkable interior point, linked to its eight neighbours; nothing for a field whose size is
    // not a multiple of 512.
    void BuildNodes(const cNaviField& field);
    void Release();

    // The points from `from` to `to` without the start, the last exactly `to`. False (points and count untouched)
    // for a start or goal outside the field, a blocked goal, an exhausted open list, no way through, a start that
    // is the goal, and a path longer than the caller's capacity.
    bool FindPath(Vector2D* points, std::uint32_t& count, std::uint32_t capacity, const Vector2D& from,
                  const Vector2D& to);
    // Whether every 20-unit sample of the segment, the start excepted, lies on a point that has a node.
    bool IsStraightWalkable(const Vector2D& from, const Vector2D& to) const;
    bool HasNode(std::int64_t i, std::int64_t j) const { return NodeAt(i, j) >= 0; }

private:
    static constexpr std::int32_t NONE = -1;
    struct Node
    {
        std::uint16_t x;
        std::uint16_t y;
        std::int32_t parent;
        std::int32_t neighbours[8];
        std::int32_t next;
        std::uint16_t f;
        std::uint16_t g;
        std::uint16_t h;
        std::uint8_t closed;
        std::uint32_t search; // the search that last touched the node: older state counts as cleared
    };

    std::int32_t NodeAt(std::int64_t i, std::int64_t j) const;
    void LinkNeighbours(Node& node) const;
    std::uint16_t Heuristic(const Node& node) const;
    Node& Touch(std::int32_t index);
    bool Push(std::int32_t index);
    std::int32_t Pop();
    bool Search(std::int32_t goal);
    void Tighten(std::int32_t start, std::int32_t goal);

    std::uint32_t mSize = 0;
    std::uint32_t mDim = 0;
    std::vector<std::int32_t> mGrid; // node index per point, NONE for blocked and border points
    std::vector<Node> mNodes; // the last one is the spare start node
    std::vector<std::int32_t> mOpen; // heap from index 1
    std::uint32_t mOpenCapacity;
    std::uint32_t mOpenCount = 0;
    std::uint32_t mSearch = 0;
    std::uint16_t mGoalX = 0;
    std::uint16_t mGoalY = 0;
    std::vector<Vector2D> mRecorded;
};
