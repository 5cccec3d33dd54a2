#pragma once
// World positions and offsets, single precision.
#include <cmath>

struct Vector2D
{
    float x;
    float y;
};

struct Vector3D
{
    float x;
    float y;
    float z;
};

// a - b per axis.
inline Vector2D& GetDelta2D(Vector2D& out, const Vector2D& a, const Vector2D& b)
{
    out = {a.x - b.x, a.y - b.y};
    return out;
}

// The flat distance between two points.
inline float GetDistance2D(const Vector2D& a, const Vector2D& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

inline Vector3D& GetDelta3D(Vector3D& out, const Vector3D& a, const Vector3D& b)
{
    out = {a.x - b.x, a.y - b.y, a.z - b.z};
    return out;
}
