#include "GameSrv/skill/SkillTargetSearch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The angle a character at the origin faces when he turns toward (x, y).
float Toward(float x, float y)
{
    return std::atan2(-x, -y);
}

TEST(SkillTargetSearch, MaxTargetsStaysWithinFifty)
{
    struct Row
    {
        std::uint8_t stepMax;
        std::int32_t bonus;
        std::uint32_t most;
    };
    const Row rows[] = {{0, 0, 50},  {60, 0, 50}, {10, 5, 15}, {10, 45, 50},
                        {45, 10, 50}, {10, -5, 10}, {1, 0, 1},  {50, 0, 50}};
    for (const Row& row : rows)
        EXPECT_EQ(SkillMaxTargets(row.stepMax, row.bonus), row.most) << int(row.stepMax) << " + " << row.bonus;
}

TEST(SkillTargetSearch, ACircleReachesBothEdgesInThreeDimensions)
{
    // Radius 50 around (100, 100) at height 0, from a centre of radius 10.
    const SkillArea circle{.x = 100.0f, .y = 100.0f, .range = 50.0f, .centreRadius = 10.0f};
    struct Row
    {
        float x, y, z, radius;
        bool inside;
    };
    const Row rows[] = {
        {160.0f, 100.0f, 0.0f, 0.0f, true},  // on the edge
        {161.0f, 100.0f, 0.0f, 0.0f, false},
        {165.0f, 100.0f, 0.0f, 5.0f, true},  // a large body touches the edge
        {136.0f, 148.0f, 0.0f, 0.0f, true},  // 36, 48: 60 away
        {100.0f, 100.0f, 61.0f, 0.0f, false}, // above it
    };
    for (const Row& row : rows)
        EXPECT_EQ(InSkillArea(circle, row.x, row.y, row.z, row.radius), row.inside)
            << row.x << ", " << row.y << ", " << row.z;
}

TEST(SkillTargetSearch, ARectangleTurnsWithTheAttackersFacing)
{
    // From the origin, 200 long and 60 wide, ahead of an attacker facing +y.
    SkillArea ahead{.facing = Toward(0.0f, 1.0f), .range = 60.0f, .length = 200.0f, .ahead = true};
    struct Row
    {
        float x, y;
        bool inside;
    };
    const Row rows[] = {{0.0f, 100.0f, true},  {29.0f, 199.0f, true}, {31.0f, 100.0f, false},
                        {0.0f, 201.0f, false}, {0.0f, -1.0f, false},  {100.0f, 0.0f, false}};
    for (const Row& row : rows)
        EXPECT_EQ(InSkillArea(ahead, row.x, row.y, 0.0f, 0.0f), row.inside) << row.x << ", " << row.y;
    // Turned to face +x, the same points fall otherwise.
    ahead.facing = Toward(1.0f, 0.0f);
    EXPECT_TRUE(InSkillArea(ahead, 100.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(InSkillArea(ahead, 0.0f, 100.0f, 0.0f, 0.0f));
    EXPECT_FALSE(InSkillArea(ahead, -100.0f, 0.0f, 0.0f, 0.0f));
    // Centred, it reaches half its length behind the centre too.
    ahead.ahead = false;
    EXPECT_TRUE(InSkillArea(ahead, -99.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(InSkillArea(ahead, -101.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(InSkillArea(ahead, 101.0f, 0.0f, 0.0f, 0.0f));
}

TEST(SkillTargetSearch, OnlyTheCastersAndTheSidesBoundsRunAhead)
{
    for (std::uint32_t bound = 0; bound <= 5; ++bound)
        EXPECT_EQ(SkillAreaRunsAhead(bound), bound == 1 || bound == 2) << bound;
}
} // namespace
