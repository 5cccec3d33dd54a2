#include "GameSrv/data/StageScript.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TableFixture.h"

namespace
{
class StageScriptTest : public TableFixture
{
protected:
    // Portal 100 on map 1 (range 40) leads to arrival point 200 on map 2; 101 is an arrival point on map 1.
    void WriteWorld(const std::string& extraPositions = "")
    {
        Write("MapChangePos.txt", "100 gate 1 1000 1000 40 200 0 1 0\n"
                                  "101 town 257 500 500 0.5 0 90 0 0\n"
                                  "102 inn 1 900 900 10 0 0 0 0\n"
                                  "200 field 2 3000 3000 0.5 0 180 0 0\n" +
                                      extraPositions);
        Write("doorposlist.txt", "1 1 1 gate 0 0 0 90 x 10 0 10 10 0 10 0 0\n");
        Write("MapData.txt", "1 1 0 0 0 0 0 1 0 0 0 0 1.0\n2 2 0 0 0 0 0 10 0 0 0 1 1.5\n101 7 0 0 0 0 3 0 0 0 0 0 1\n");
    }

    cStageScript mStage;
};

TEST_F(StageScriptTest, LoadsMapsPortalsAndDoors)
{
    WriteWorld();
    ASSERT_TRUE(mStage.Load()) << mStage.GetLoadError();
    EXPECT_EQ(STAGESCRIPT, &mStage);
    // Map 257 keeps its low 8 bits.
    EXPECT_EQ(mStage.FindMapChangePos(101)->mMapNumber, 1);
    EXPECT_EQ(mStage.FindMapChangePos(200)->mDirection, 3.1415927f);
    EXPECT_EQ(mStage.GetPortalList(1).size(), 1u);
    EXPECT_EQ(mStage.GetStartPosList(1).size(), 2u);
    EXPECT_TRUE(mStage.GetPortalList(3).empty());
    const MapDataRecord* field = mStage.GetMapData(2, 256);  // sub index modulo 256
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->mFieldPvP);
    EXPECT_EQ(field->mLowestLevel, 10);
    EXPECT_FLOAT_EQ(field->mMoneyDropFactor, 1.5f);
    EXPECT_NE(mStage.GetMapData(101, 3), nullptr);
    const DoorPosRecord* door = mStage.GetDoorPos(1);
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->mFlag);
    EXPECT_FLOAT_EQ(door->mArea[0].x, 0.0f);  // corner 1 from the last two columns
    EXPECT_FLOAT_EQ(door->mArea[1].x, 10.0f);
    EXPECT_EQ(mStage.GetDoorPosList(1).size(), 1u);
}

TEST_F(StageScriptTest, RefusedTables)
{
    struct Case
    {
        const char* file;
        const char* text;
        bool loads;
    } cases[] = {
        // A type-0 portal to another map, and one of type 1.
        {"MapChangePos.txt", "1 a 1 0 0 1 2 0 0 0\n2 b 2 0 0 1 0 0 0 0\n", false},
        {"MapChangePos.txt", "1 a 1 0 0 1 2 0 1 0\n2 b 2 0 0 1 0 0 0 0\n", true},
        {"MapChangePos.txt", "1 a 1 0 0 1 0 0 0 0\n1 b 1 0 0 1 0 0 0 0\n", false},
        {"MapChangePos.txt", "1 a 1 0 0 1 0 0 0", false},
        {"MapData.txt", "5 1 0 0 0 0 1 0 0 0 0 0 1\n", false},      // field map with a sub index
        {"MapData.txt", "101 1 0 0 0 0 1 0 0 0 0 0 1\n", true},
        {"MapData.txt", "1000 1 0 0 0 0 0 0 0 0 0 0 1\n", false},
        {"MapData.txt", "101 1 0 0 0 0 0 0 0 0 0 0 1\n101 2 0 0 0 0 1 0 0 0 0 0 1\n", false},  // second folder
        {"MapData.txt", "101 1 0 0 0 0 0 0 0 0 0 0 1\n101 1 0 0 0 0 0 0 0 0 0 0 1\n", false},
        {"doorposlist.txt", "1 1 1 d 0 0 0 0 x 1 2 3", true},       // a broken door list does not stop the load
    };
    for (const Case& c : cases)
    {
        WriteWorld();
        Write(c.file, c.text);
        cStageScript stage;
        EXPECT_EQ(stage.Load(), c.loads) << c.file << ": " << c.text << " " << stage.GetLoadError();
    }
    WriteWorld();
    Remove("MapData.txt");
    EXPECT_FALSE(mStage.Load());
}

TEST_F(StageScriptTest, PortalDestinationReach)
{
    WriteWorld();
    ASSERT_TRUE(mStage.Load());
    struct Case
    {
        float x;
        float y;
        uint32_t map;
        uint32_t portal;
        uint16_t expectedMap;
    } cases[] = {
        {1350, 1000, 1, 100, 2},  // 350 away: range 40 + tolerance 20 + 300
        {1000, 1360, 1, 100, 2},  // exactly 360
        {1361, 1000, 1, 100, 0},
        {1000, 1000, 2, 100, 0},  // not on the portal's map
        {1000, 1000, 1, 101, 0},  // an arrival point is no portal
        {1000, 1000, 1, 999, 0},
    };
    for (const Case& c : cases)
    {
        const MapPosition pos = mStage.GetPortalDestination(c.x, c.y, c.map, 20.0f, c.portal);
        EXPECT_EQ(pos.mMap, c.expectedMap) << c.x << "," << c.y;
        if (c.expectedMap != 0)
        {
            EXPECT_EQ(pos.mX, 3000.0f);  // range 0.5: no spread
            EXPECT_EQ(pos.mDirection, 3.1415927f);
        }
    }
}

TEST_F(StageScriptTest, SpreadStaysWithinTheRange)
{
    WriteWorld();
    ASSERT_TRUE(mStage.Load());
    for (int i = 0; i < 200; ++i)
    {
        const MapPosition pos = mStage.GetMapChangePos(102);  // range 10
        EXPECT_EQ(pos.mMap, 1);
        EXPECT_LE(std::fabs(pos.mX - 900.0f), 9.0f);
        EXPECT_LE(std::fabs(pos.mY - 900.0f), 9.0f);
    }
    EXPECT_EQ(mStage.GetMapChangePos(404).mMap, 0);
    float x = 0;
    float y = 0;
    EXPECT_TRUE(mStage.CalcTargetMapPos(101, &x, &y));
    EXPECT_EQ(x, 500.0f);
    EXPECT_FALSE(mStage.CalcTargetMapPos(101, &x, nullptr));
    EXPECT_FALSE(mStage.CalcTargetMapPos(404, &x, &y));
}

TEST_F(StageScriptTest, NearestStartPosition)
{
    WriteWorld("103 far 3 0 0 0.5 0 0 0 0\n104 near 3 10 0 0.5 0 0 0 0\n105 lost 3 500 0 0.5 777 0 1 0\n");
    ASSERT_TRUE(mStage.Load());
    // A target that names no entry leaves an arrival point, not a portal.
    EXPECT_TRUE(mStage.GetPortalList(3).empty());
    EXPECT_EQ(mStage.GetStartPosList(3).size(), 3u);
    StagePoint p = mStage.GetNearestStartPos(3, 8, 0);
    EXPECT_EQ(p.x, 10.0f);
    p = mStage.GetNearestStartPos(9, 123, 456);  // a map without arrival points
    EXPECT_EQ(p.x, 123.0f);
    EXPECT_EQ(p.y, 456.0f);
}

TEST(StageGeometryTest, PointOutsidePolygon)
{
    const StagePoint square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case
    {
        float x;
        float y;
        bool outside;
    } cases[] = {
        // Of the borders, the top and right ones count as inside, the bottom and left ones as outside.
        {5, 5, false}, {15, 5, true}, {-1, 5, true}, {5, 10, false}, {5, 0, true}, {0, 5, true}, {10, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPointOutsidePolygon(square, 4, c.x, c.y), c.outside) << c.x << "," << c.y;
    EXPECT_TRUE(IsPointOutsidePolygon(square, 0, 5, 5));
}

TEST(StageGeometryTest, SegmentCrossing)
{
    struct Case
    {
        float v[8];
        bool crosses;
    } cases[] = {
        {{0, 0, 10, 10, 0, 10, 10, 0}, true},
        {{0, 0, 10, 0, 10, 0, 10, 10}, true},    // touching at an end point
        {{0, 0, 10, 0, 5, 0, 15, 0}, false},     // collinear and overlapping
        {{0, 0, 10, 0, 0, 1, 10, 1}, false},     // parallel
        {{0, 0, 4, 4, 10, 0, 6, 4}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSegmentCrossing(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], c.v[6], c.v[7]), c.crosses);
    cStageScript stage;
    const StagePoint area[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(stage.IsSegmentTouchingArea(area, 5, 5, 50, 50));     // an end inside
    EXPECT_TRUE(stage.IsSegmentTouchingArea(area, -5, 5, 15, 5));     // through the area
    EXPECT_FALSE(stage.IsSegmentTouchingArea(area, 20, 20, 30, 30));
}
} // namespace
