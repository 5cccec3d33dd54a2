#pragma once
// Where a blink lands: the requested point, brought back to the skill's reach + 300 along the line, then the
// farthest of ten points back along the line that the path test accepts, or the caster's own position.
#include <functional>

struct BlinkPoint
{
    float x;
    float y;
};

// The path test: true when a move from the caster's position to the point is allowed.
using BlinkPathTest = std::function<bool(const BlinkPoint& to)>;

BlinkPoint BlinkLandingPoint(const BlinkPoint& from, const BlinkPoint& requested, float targetDist,
                             const BlinkPathTest& canMove);
