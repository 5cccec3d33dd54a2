#include "common/Range.h"
#include "common/Vector.h"

#include <gtest/gtest.h>

namespace
{
TEST(Range, SquaredDistanceAgainstTheSquaredRadius)
{
    struct Case
    {
        float range;
        float a[3];
        float b[3];
        bool in2D;
        bool in3D;
    };
    const Case cases[] = {
        {0.0f, {0, 0, 0}, {1e6f, -1e6f, 1e6f}, true, true}, // no limit
        {5.0f, {0, 0, 0}, {3, 4, 0}, true, true},            // exactly at the range
        {5.0f, {1, 1, 0}, {4, 5, 1}, true, false},           // the height pushes it out
        {5.0f, {0, 0, 0}, {3, 4.01f, 0}, false, false},
        {-5.0f, {10, 10, 0}, {7, 6, 0}, true, true}, // a radius is squared, so its sign does not matter
        {1000.0f, {0, 0, 0}, {600, 800, 0}, true, true},
    };
    for (const Case& c : cases)
    {
        cRange range;
        range.SetRange(c.range);
        EXPECT_EQ(range.InRange(c.a[0], c.a[1], c.b[0], c.b[1]), c.in2D) << c.range;
        EXPECT_EQ(range.OutOfRange(c.a[0], c.a[1], c.b[0], c.b[1]), !c.in2D) << c.range;
        EXPECT_EQ(range.InRange(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]), c.in3D) << c.range;
        EXPECT_EQ(range.OutOfRange(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]), !c.in3D) << c.range;
    }
    EXPECT_TRUE(cRange().InRange(0, 0, 1, 1)); // a range never set is no limit either
}

TEST(Vector, DeltaIsFirstMinusSecond)
{
    Vector2D d2{};
    EXPECT_EQ(&GetDelta2D(d2, {5, 1}, {2, 3}), &d2);
    EXPECT_EQ(d2.x, 3.0f);
    EXPECT_EQ(d2.y, -2.0f);
    Vector3D d3{};
    GetDelta3D(d3, {1, 2, 3}, {0.5f, 4, -1});
    EXPECT_EQ(d3.x, 0.5f);
    EXPECT_EQ(d3.y, -2.0f);
    EXPECT_EQ(d3.z, 4.0f);
}
} // namespace
