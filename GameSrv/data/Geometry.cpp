/*
 * Two stateless plane tests: a point against a polygon by the parity of edge crossings, and two
 * segments by solving for where their lines meet.
 */
#include "GameSrv/data/Geometry.h"

#include <algorithm>

bool IsPointOutsidePolygon(const StagePoint* corners, uint32_t count, float px, float py)
{
    if (count == 0)
        return true;
    uint32_t crossings = 0;
    StagePoint prev = corners[0];
    for (uint32_t i = 1; i <= count; ++i)
    {
        const StagePoint cur = corners[i % count];
        // The lower y bound is open and the upper closed, so with edges from y 0 to 5 and 5 to 10,
        // py 5 counts once.
        if (std::min(prev.y, cur.y) < py && py <= std::max(prev.y, cur.y) && px <= std::max(prev.x, cur.x) &&
            prev.y != cur.y && (prev.x == cur.x || px <= prev.x + (py - prev.y) * (cur.x - prev.x) / (cur.y - prev.y)))
        {
            ++crossings;
        }
        prev = cur;
    }
    return crossings % 2 == 0;
}

bool IsSegmentCrossing(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4)
{
    const float d = (x2 - x1) * (y4 - y3) - (y2 - y1) * (x4 - x3);
    // Parallel lines have no single meeting point, so even overlapping segments answer false.
    if (d == 0.0f)
        return false;
    const float ua = ((y1 - y3) * (x4 - x3) - (y4 - y3) * (x1 - x3)) / d;
    const float ub = ((x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3)) / d;
    return ua >= 0.0f && ua <= 1.0f && ub >= 0.0f && ub <= 1.0f;
}
