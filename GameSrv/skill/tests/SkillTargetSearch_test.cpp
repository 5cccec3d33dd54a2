#include "GameSrv/skill/SkillTargetSearch.h"

#include <gtest/gtest.h>

#include <numbers>

namespace
{
TEST(SkillTargetSearch, MaxTargetsStaysWithinFifty)
{
    struct Row
    {
        std::uint8_t stepMax;
        std::int32_t bonus;
        std::uint32_t most;
    };
    const Row rows[] = {{0, 0, 50}, {60, 0, 50}, {10, 5, 15}, {45, 10, 50}, {10, -5, 10}, {1, 0, 1}, {50, 0, 50}};
    for (const Row& row : rows)
        EXPECT_EQ(SkillMaxTargets(row.stepMax, row.bonus), row.most) << int(row.stepMax) << " + " << row.bonus;
}

TEST(SkillTargetSearch, ACircleAroundTheCentreCountsTheObjectsRadius)
{
    const SkillArea circle{.centreX = 100.0f, .centreY = 100.0f, .range = 50.0f};
    EXPECT_TRUE(InSkillArea(circle, 150.0f, 100.0f, 0.0f)); // on the edge
    EXPECT_FALSE(InSkillArea(circle, 151.0f, 100.0f, 0.0f));
    EXPECT_TRUE(InSkillArea(circle, 160.0f, 100.0f, 10.0f)); // its body touches the edge
    EXPECT_TRUE(InSkillArea(circle, 130.0f, 140.0f, 0.0f));  // 30, 40: 50 away
}

TEST(SkillTargetSearch, ARectangleRunsAlongTheAttackersFacing)
{
    // From (0, 0), 200 long and 60 wide, facing +y.
    SkillArea ahead{.originX = 0.0f, .originY = 0.0f, .facing = std::numbers::pi_v<float> / 2, .range = 60.0f,
                    .length = 200.0f};
    struct Row
    {
        float x, y;
        bool inside;
    };
    const Row rows[] = {{0.0f, 100.0f, true},  {29.0f, 199.0f, true}, {31.0f, 100.0f, false},
                        {0.0f, 201.0f, false}, {0.0f, -1.0f, false},  {100.0f, 0.0f, false}};
    for (const Row& row : rows)
        EXPECT_EQ(InSkillArea(ahead, row.x, row.y, 0.0f), row.inside) << row.x << ", " << row.y;
    // Turned to face +x, the same points fall otherwise.
    ahead.facing = 0.0f;
    EXPECT_TRUE(InSkillArea(ahead, 100.0f, 0.0f, 0.0f));
    EXPECT_FALSE(InSkillArea(ahead, 0.0f, 100.0f, 0.0f));
}
} // namespace
