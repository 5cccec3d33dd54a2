#pragma once
// Plane tests used by skills, totems, doors and rooms; all in 32-bit floats.

#include <cstdint>

struct StagePoint
{
    float x;
    float y;
};

// Even-odd rule with a horizontal ray to the right; a polygon without corners has every point outside.
bool IsPointOutsidePolygon(const StagePoint* corners, uint32_t count, float px, float py);

// Whether segment 1-2 meets segment 3-4; parallel and collinear segments never do.
bool IsSegmentCrossing(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
