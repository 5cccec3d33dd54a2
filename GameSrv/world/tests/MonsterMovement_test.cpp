#include <cmath>

#include "GameSrv/world/NaviField.h"
#include "GameSrv/world/PathFinder.h"
#include "GameSrv/world/tests/MonsterTestWorld.h"
#include "GameSrv/world/tests/WorldTestObjects.h"
#include "common/ReplaceFile.h"
#include "tools/navigen/NaviGen.h"

namespace
{
// Entry 1001 walks pattern 1 (back and forth), entry 1002 pattern 2 (a loop); the points have no scatter.
constexpr const char* kMovementZone = "1 {\t1\t0\t0\t15000\t0\t0\t0\n"
                              "\t1001\t12000\t12000\t0\t0\t0\t0\t1\n"
                              "\t1001\t12000\t12000\t0\t0\t0\t0\t2\n}\n";
constexpr const char* kPatterns = "1 0 {\n\t12000\t12000\t0\t0\t0\n\t12400\t12000\t0\t1\t7\n\t12800\t12000\t0\t0\t0\n}\n"
                                  "2 1 {\n\t12000\t12000\t0\t0\t0\n\t12400\t12000\t0\t0\t0\n\t12800\t12000\t0\t0\t0\n}\n";

class MonsterMovement : public MonsterWorld
{
protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        LoadTestZone(kMovementZone, kPatterns);
    }
    // The x of each next roaming point.
    std::vector<float> Walk(cMonster& monster, int steps)
    {
        std::vector<float> xs;
        for (int i = 0; i < steps; ++i)
        {
            float x = 0.0f, y = 0.0f;
            EXPECT_TRUE(monster.Movement().SelectNextPath(x, y));
            xs.push_back(x);
        }
        return xs;
    }
};
} // namespace

TEST_F(MonsterMovement, PatternsRunBackAndForthOrLoop)
{
    ASSERT_TRUE(monsters[0].Init(1, TEST_MONSTER, 1001, 0, TEST_ZONE));
    EXPECT_EQ(monsters[0].Movement().GetPathMode(), 2); // waits for its family's start
    EXPECT_EQ(Walk(monsters[0], 5), (std::vector<float>{12400, 12800, 12400, 12000, 12400}));
    EXPECT_EQ(monsters[0].Movement().GetPatternPause(), 7u); // the flagged point's pause
    ASSERT_TRUE(monsters[1].Init(2, TEST_MONSTER, 1002, 0, TEST_ZONE));
    EXPECT_EQ(Walk(monsters[1], 5), (std::vector<float>{12400, 12800, 12000, 12400, 12800}));
}

TEST_F(MonsterMovement, ARandomPointBetweenEqualDistancesIsTheGivenPoint)
{
    Place(monsters[0], 1, 12000.0f, 12000.0f);
    const Vector2D same = monsters[0].Movement().GetRandomPoint(5000.0f, 6000.0f, 100, 100);
    EXPECT_FLOAT_EQ(same.x, 5000.0f);
    EXPECT_FLOAT_EQ(same.y, 6000.0f);
    // r = 0, angle 0: straight along -y at the minimum distance.
    randoms = {0, 0, 0};
    const Vector2D away = monsters[0].Movement().GetRandomPoint(12000.0f, 12000.0f, 100, 200);
    EXPECT_FLOAT_EQ(away.x, 12000.0f);
    EXPECT_FLOAT_EQ(away.y, 11900.0f);
}

TEST_F(MonsterMovement, PullKnockBackAndPush)
{
    Place(monsters[0], 1, 12000.0f, 12000.0f); // radius 30
    cTestObject near(eOBJECTTYPE_PLAYER, 5, 1, 11950.0f, 12000.0f);
    monsters[0].Movement().OnHitReaction(406, &near, 0); // contact 130 > 50: already nearer
    EXPECT_FALSE(monsters[0].GetStatePushPull());
    EXPECT_TRUE(gBroadcasts.empty());

    cTestObject far(eOBJECTTYPE_PLAYER, 6, 1, 11000.0f, 12000.0f);
    monsters[0].Movement().OnHitReaction(406, &far, 0); // pulled to 130 from the attacker
    ASSERT_TRUE(monsters[0].GetStatePushPull());
    EXPECT_FLOAT_EQ(monsters[0].Movement().GetWaypoint().x, 11130.0f);
    EXPECT_FLOAT_EQ(monsters[0].Movement().GetWaypoint().y, 12000.0f);
    // A second reaction while pushed does nothing.
    monsters[0].Movement().OnHitReaction(414, &far, 500);
    EXPECT_FLOAT_EQ(monsters[0].Movement().GetWaypoint().x, 11130.0f);
    // The push moves 2000 units a second toward its point and ends short of passing it.
    EXPECT_TRUE(monsters[0].Movement().PushPullStep(100));
    EXPECT_FLOAT_EQ(monsters[0].GetX(), 11800.0f);
    EXPECT_TRUE(monsters[0].Movement().PushPullStep(300));
    EXPECT_FALSE(monsters[0].Movement().PushPullStep(100));

    Place(monsters[1], 2, 12000.0f, 12000.0f);
    monsters[1].Movement().OnHitReaction(405, &near, 300); // knocked back to 330 from the attacker
    EXPECT_FLOAT_EQ(monsters[1].Movement().GetWaypoint().x, 12280.0f);
}

TEST_F(MonsterMovement, MoveStepWalksThePathAndStopsAtItsEnd)
{
    Place(monsters[0], 1, 12000.0f, 12000.0f);
    monsters[0].SetMoveSpeed(100, 1);
    ASSERT_GT(monsters[0].Movement().SetPath(12300.0f, 12000.0f), 0u);
    EXPECT_TRUE(monsters[0].Movement().MoveStep(1000));
    EXPECT_FLOAT_EQ(monsters[0].GetX(), 12100.0f);
    EXPECT_TRUE(monsters[0].Movement().MoveStep(1000));
    EXPECT_FALSE(monsters[0].Movement().MoveStep(1500)); // passes the last point: placed on it
    EXPECT_FLOAT_EQ(monsters[0].GetX(), 12300.0f);
    EXPECT_EQ(monsters[0].Movement().GetPathCount(), 0u);
    EXPECT_FALSE(monsters[0].Movement().MoveStep(100)); // no path left
    // Facing: an angle faces (-sin, -cos), so a walk toward +x faces -pi/2.
    EXPECT_NEAR(monsters[0].GetDirection(), -std::numbers::pi_v<float> / 2.0f, 1e-5f);
}

TEST_F(MonsterMovement, APathLongerThanTheMonstersArrayIsRefused)
{
    // A field of north-south walls with the gap alternately at either end: every wall costs two turns.
    NaviFieldImage maze;
    maze.Resize(512);
    for (std::uint32_t k = 1; k * 4 < 508; ++k)
    {
        if (k % 2 == 1)
            maze.Wall(k * 4, 0, k * 4, 500);
        else
            maze.Wall(k * 4, 12, k * 4, 512);
    }
    cTempFolder folder("monstermaze");
    const std::string path = (folder.Path() / "099.navifield").string();
    ReplaceFile(path, EncodeNaviField(maze));
    cNaviField field;
    ASSERT_TRUE(field.Load(path.c_str()));
    cPathFinder finder(AI_OPEN_CAPACITY);
    finder.BuildNodes(field);
    Vector2D points[PATH_POINT_LIMIT];
    std::uint32_t count = 0;
    ASSERT_TRUE(finder.FindPath(points, count, PATH_POINT_LIMIT, {200.0f, 25000.0f}, {50600.0f, 25000.0f}));
    ASSERT_GT(count, MONSTER_PATH_POINTS);

    Place(monsters[0], 1, 200.0f, 25000.0f);
    monsters[0].Movement().SetPathFinder(&finder);
    monsters[0].SetMoveSpeed(100, 1);
    gBroadcasts.clear();
    EXPECT_EQ(monsters[0].Movement().SetPath(50600.0f, 25000.0f), 0u);
    EXPECT_EQ(monsters[0].Movement().GetPathCount(), 0u);
    EXPECT_TRUE(gBroadcasts.empty());
}
