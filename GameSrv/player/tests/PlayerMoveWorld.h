#pragma once
// Two players on the grid of sample map 1 with its navigation field (open ground, a north-south wall at
// x = 30,000 from y = 4,000 to 42,000): the mover (member 41, character 7) and a viewer in sight (member 42,
// character 8), for the movement tests.
#include <filesystem>

#include "GameSrv/data/StageScript.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/player/tests/PlayerTestKit.h"
#include "GameSrv/world/AIManager.h"
#include "common/FileSystem.h"
#include "common/tests/TestPaths.h"

class PlayerMoveTest : public PlayerOnGridTest
{
protected:
    void SetUp() override
    {
        PlayerOnGridTest::SetUp();
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
        ASSERT_TRUE(mStages.Load());
        // The field's navigation is loaded before the spawning, which needs monster tables this test does not load.
        mAI.Init(0);
        ASSERT_NE(mAI.GetPathFinder(1), nullptr);
        viewer.Init(42, 8, 0, 0, "viewer");
        viewer.SetConnectionHandle(42);
    }
    void TearDown() override
    {
        grid.RemovePlayer(&viewer);
        mAI.Release();
        std::filesystem::current_path(mPrevious);
        PlayerOnGridTest::TearDown();
    }
    // Both placed in the world: the mover at (x, y), the viewer 200 units east of him.
    void Place(float x, float y)
    {
        player.Character().SetLoginPosition(1, x, y);
        viewer.Character().SetLoginPosition(1, x + 200.0f, y);
        ASSERT_TRUE(grid.AddPlayer(&player));
        ASSERT_TRUE(grid.AddPlayer(&viewer));
        sends.sent.clear();
    }
    // Frames of 16 ms until the mover stands still (at most `frames`).
    void RunFrames(std::uint32_t frames)
    {
        for (std::uint32_t i = 0; i < frames && player.States().GetState() == eOBJECT_STATE_MOVE; ++i)
        {
            now += 16;
            player.Update(16, now);
        }
    }
    void Move(float cx, float cy, float dx, float dy, std::uint8_t protocol = NM_PLAYER_MOVE_REQ)
    {
        player.Movement().MoveRequest(protocol, cx, cy, dx, dy, 0, 0.0f, ObjectKey{}, 0.0f, 0.0f);
    }

    cPlayer viewer;
    cFileSystem mFiles;
    cStageScript mStages;
    cAIManager mAI;
    std::filesystem::path mPrevious;
};
