// Where a blink lands: within reach, clamped to reach + 300, stepped back along the line by the path test, or the
// caster's own position.
#include "GameSrv/skill/BlinkLanding.h"

#include <gtest/gtest.h>

namespace
{
TEST(BlinkLandingTest, ClampedToReachPlusThreeHundredAndSteppedBackByThePathTest)
{
    struct Case
    {
        const char* name;
        BlinkPoint requested;
        float wall; // the path test refuses points with x beyond this
        BlinkPoint landing;
    };
    const BlinkPoint from{1000.0f, 2000.0f};
    const Case cases[] = {
        {"within reach", {1400.0f, 2000.0f}, 1e9f, {1400.0f, 2000.0f}},
        {"exactly reach + 300", {1800.0f, 2000.0f}, 1e9f, {1800.0f, 2000.0f}},
        {"beyond: clamped along the line", {3000.0f, 2000.0f}, 1e9f, {1800.0f, 2000.0f}},
        {"a wall: the farthest tenth it accepts", {3000.0f, 2000.0f}, 1500.0f, {1480.0f, 2000.0f}},
        {"every point refused: the caster stays", {3000.0f, 2000.0f}, 1000.0f, {1000.0f, 2000.0f}},
        {"aimed at the caster", {1000.0f, 2000.0f}, 1e9f, {1000.0f, 2000.0f}},
    };
    for (const Case& c : cases)
    {
        const BlinkPoint landing = BlinkLandingPoint(from, c.requested, 500.0f,
                                                     [&c](const BlinkPoint& to) { return to.x <= c.wall; });
        EXPECT_FLOAT_EQ(c.landing.x, landing.x) << c.name;
        EXPECT_FLOAT_EQ(c.landing.y, landing.y) << c.name;
    }
}
} // namespace
