/*
 * Checks the loading of navigation fields, the heights read from them and the path search over
 * them. Each field starts as an image in memory, is encoded, written to a temporary file and
 * loaded back, so the tests cover the file format as well as the lookups. PathTest goes one step
 * further and builds a finder from the loaded field. A size of 512 means 513 points a side, and
 * one cell is 100 units wide.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GameSrv/world/NaviField.h"
#include "GameSrv/world/PathFinder.h"
#include "common/ReplaceFile.h"
#include "common/tests/TempFolder.h"
#include "tools/navigen/NaviGen.h"

namespace
{
class NaviFieldTest : public ::testing::Test
{
protected:
    // The counter gives every file its own name, so one test can write many without overwriting.
    std::string Write(const std::vector<unsigned char>& bytes)
    {
        const std::string path = (folder.Path() / ("f" + std::to_string(++files))).string();
        EXPECT_TRUE(ReplaceFile(path, bytes));
        return path;
    }
    // An open field of size 512 (walkable everywhere), with the walls a test adds.
    static NaviFieldImage Open()
    {
        NaviFieldImage image;
        image.Resize(512);
        return image;
    }
    // Encodes a well-formed file of the given version, then overwrites the 32-bit size stored at
    // byte 18. That offset is not a multiple of four, hence memcpy instead of a pointer cast.
    static std::vector<unsigned char> Header(std::uint32_t version, std::uint32_t stored)
    {
        NaviFieldImage image = Open();
        std::vector<unsigned char> bytes = EncodeNaviField(image, version);
        std::memcpy(bytes.data() + 18, &stored, sizeof(stored));
        return bytes;
    }

    cTempFolder folder{"navifield"};
    int files = 0;
};
} // namespace

TEST_F(NaviFieldTest, HeaderAndVersionCases)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool accepted;
    };
    std::vector<unsigned char> badMagic = Header(4, 512);
    badMagic[13] = 'x';
    std::vector<unsigned char> shortBlocks = Header(4, 512);
    shortBlocks.resize(shortBlocks.size() - 1);
    std::vector<unsigned char> shortHeader = Header(4, 512);
    shortHeader.resize(29);
    // 0x80000000 is itself a multiple of 512, so the cap alone has to refuse it.
    const Case cases[] = {
        {"version 4 stores the size", Header(4, 512), true},
        {"version 3 stores size + 1", Header(3, 513), true},
        {"version 2 stores size + 1", Header(2, 513), true},
        {"version 3 with the bare size", Header(3, 512), false},
        {"version 5", Header(5, 512), false},
        {"version 1", Header(1, 513), false},
        {"size not a multiple of 512", Header(4, 500), false},
        {"size above the cap (a 32-bit product would wrap)", Header(4, 0x80000000u), false},
        {"magic differs", badMagic, false},
        {"heights cut short", shortBlocks, false},
        {"header cut short", shortHeader, false},
    };
    for (const Case& c : cases)
    {
        cNaviField field;
        EXPECT_EQ(field.Load(Write(c.bytes).c_str()), c.accepted) << c.name;
        // A refused file leaves the field empty with dimension 0; an accepted one has 512 + 1 =
        // 513.
        EXPECT_EQ(field.GetDim(), c.accepted ? 513u : 0u) << c.name;
    }
}

TEST_F(NaviFieldTest, AttributeOutsideTheFieldIsZero)
{
    cNaviField field;
    ASSERT_TRUE(field.Load(Write(EncodeNaviField(Open())).c_str()));
    // Index 512 is the last of the 513 columns and still answers the walkable attribute; 513 is
    // the first one outside.
    EXPECT_EQ(field.GetCellAttr(512, 0), 1);
    EXPECT_EQ(field.GetCellAttr(513, 0), 0);
}

TEST_F(NaviFieldTest, HeightIsInterpolatedOverTheCellsTriangles)
{
    NaviFieldImage image = Open();
    image.heights[0] = 0.0f;    // h00
    image.heights[1] = 10.0f;   // h10
    // Heights are stored row by row with 513 to a row, so index 513 lies directly above index 0.
    image.heights[513] = 20.0f; // h01
    image.heights[514] = 30.0f; // h11
    cNaviField field;
    ASSERT_TRUE(field.Load(Write(EncodeNaviField(image)).c_str()));
    float height = -1.0f;
    // The point lies 0.5 across and 0.25 up the cell: 0 + 10 * 0.5 + (30 - 10) * 0.25 = 10.
    ASSERT_TRUE(field.CalcHeight(height, 50.0f, 25.0f)); // slope 0.5: the south-east triangle
    EXPECT_FLOAT_EQ(height, 10.0f);
    ASSERT_TRUE(field.CalcHeight(height, 25.0f, 50.0f)); // slope 2: the north-west triangle
    EXPECT_FLOAT_EQ(height, 20.0f + 10.0f * 0.25f - 20.0f * 0.5f);
    height = -1.0f;
    // 51200 is 512 cells of 100 units, the first coordinate past the far edge. A refusal leaves
    // the caller's height as it was.
    EXPECT_FALSE(field.CalcHeight(height, 51200.0f, 10.0f));
    EXPECT_FALSE(field.CalcHeight(height, -150.0f, 10.0f));
    EXPECT_EQ(height, -1.0f);
}

namespace
{
// A field with a wall across column 50 from row 10 to row 90 and a finder over it.
class PathTest : public NaviFieldTest
{
protected:
    // The field has to be loaded before BuildNodes, which makes the finder's nodes from it. The
    // capacity bounds the open list of the search.
    void Build(std::uint32_t openCapacity = 4096)
    {
        NaviFieldImage image = Open();
        image.Wall(50, 10, 50, 90);
        ASSERT_TRUE(field.Load(Write(EncodeNaviField(image)).c_str()));
        finder = std::make_unique<cPathFinder>(openCapacity);
        finder->BuildNodes(field);
    }
    cNaviField field;
    std::unique_ptr<cPathFinder> finder;
    Vector2D points[128] = {};
    std::uint32_t count = 0;
};
} // namespace

TEST_F(PathTest, ShortStraightMoveIsOnePointAtTheDestination)
{
    Build();
    ASSERT_TRUE(finder->FindPath(points, count, 128, {3000.0f, 3000.0f}, {3010.0f, 3011.0f}));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(points[0].x, 3010.0f);
    EXPECT_EQ(points[0].y, 3011.0f);
}

TEST_F(PathTest, PathAroundAWallEndsAtTheGoalWithoutTheStart)
{
    Build();
    const Vector2D from{3000.0f, 5000.0f}, to{7000.0f, 5030.0f};
    // Makes sure the wall really blocks the direct line, so the search has to find a way round.
    ASSERT_FALSE(finder->IsStraightWalkable(from, to));
    ASSERT_TRUE(finder->FindPath(points, count, 128, from, to));
    ASSERT_GE(count, 2u);
    EXPECT_EQ(points[count - 1].x, to.x);
    EXPECT_EQ(points[count - 1].y, to.y);
    EXPECT_FALSE(points[0].x == 3000.0f && points[0].y == 5000.0f);
    // Every leg is walkable, and the path passes the wall's end.
    Vector2D at = from;
    bool pastTheEnd = false;
    for (std::uint32_t k = 0; k < count; ++k)
    {
        EXPECT_TRUE(finder->IsStraightWalkable(at, points[k])) << k;
        // The wall covers rows 10 to 90, which is y from 1000 to 9100, so a way round it has a
        // point beyond one of those ends.
        pastTheEnd = pastTheEnd || points[k].y <= 900.0f || points[k].y >= 9100.0f;
        at = points[k];
    }
    EXPECT_TRUE(pastTheEnd);
}

TEST_F(PathTest, RefusedSearchesLeaveTheOutputUntouched)
{
    // Sixteen open entries are too few for the way round the wall, though the first two searches
    // fail for reasons of their own.
    Build(16);
    points[0] = {-7.0f, -7.0f};
    count = 99;
    // Blocked goal, goal outside the field, open list overflowing.
    EXPECT_FALSE(finder->FindPath(points, count, 128, {3000.0f, 5000.0f}, {5000.0f, 5000.0f}));
    EXPECT_FALSE(finder->FindPath(points, count, 128, {3000.0f, 5000.0f}, {60000.0f, 5000.0f}));
    EXPECT_FALSE(finder->FindPath(points, count, 128, {3000.0f, 5000.0f}, {7000.0f, 5000.0f}));
    EXPECT_EQ(count, 99u);
    EXPECT_EQ(points[0].x, -7.0f);
}

TEST_F(PathTest, PathNeverLongerThanTheCallersCapacity)
{
    // A zigzag of walls needs a turn at every wall end.
    NaviFieldImage image = Open();
    // Ten walls alternate between rows 10 to 200 and rows 30 to 220. Both kinds cross row 100,
    // where start and goal lie, so the direct line is blocked at each of them.
    for (std::uint32_t column = 20; column <= 200; column += 20)
        image.Wall(column, column % 40 == 0 ? 10 : 30, column, column % 40 == 0 ? 200 : 220);
    ASSERT_TRUE(field.Load(Write(EncodeNaviField(image)).c_str()));
    cPathFinder zigzag(4096);
    zigzag.BuildNodes(field);
    const Vector2D from{1000.0f, 10000.0f}, to{21000.0f, 10000.0f};
    ASSERT_TRUE(zigzag.FindPath(points, count, 128, from, to));
    ASSERT_GT(count, 4u);
    const std::uint32_t needed = count;
    Vector2D guarded[6];
    // With a capacity of 4 this is the first slot past the end, so a write beyond the limit would
    // change it.
    guarded[4] = {-1.0f, -1.0f};
    count = 0;
    EXPECT_FALSE(zigzag.FindPath(guarded, count, 4, from, to));
    EXPECT_EQ(guarded[4].x, -1.0f);
    EXPECT_EQ(count, 0u);
    // A capacity equal to the path's length is enough; no spare slot is needed.
    EXPECT_TRUE(zigzag.FindPath(points, count, needed, from, to));
}
