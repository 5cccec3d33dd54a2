#pragma once
// A reach test held as the square of its radius, so the tests need no square root. A radius of 0 means no limit:
// everything is in range and nothing out of range. A point exactly at the radius is in range.

class cRange
{
public:
    void SetRange(float range) { rangeSquared = range * range; }

    bool InRange(float x1, float y1, float z1, float x2, float y2, float z2) const
    {
        return rangeSquared == 0.0f || DistanceSquared(x2 - x1, y2 - y1, z2 - z1) <= rangeSquared;
    }
    bool InRange(float x1, float y1, float x2, float y2) const { return InRange(x1, y1, 0.0f, x2, y2, 0.0f); }

    bool OutOfRange(float x1, float y1, float z1, float x2, float y2, float z2) const
    {
        return rangeSquared != 0.0f && DistanceSquared(x2 - x1, y2 - y1, z2 - z1) > rangeSquared;
    }
    bool OutOfRange(float x1, float y1, float x2, float y2) const { return OutOfRange(x1, y1, 0.0f, x2, y2, 0.0f); }

private:
    static float DistanceSquared(float dx, float dy, float dz) { return dx * dx + dy * dy + dz * dz; }

    float rangeSquared = 0.0f;
};
