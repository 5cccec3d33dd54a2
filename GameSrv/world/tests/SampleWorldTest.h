#pragma once
// The sample content's tables, a field server's grid and an object manager of the test's kind, started as the
// server does (from the sample content directory).
#include <gtest/gtest.h>

#include <filesystem>

#include "GameSrv/player/PlayerWorldPort.h"
#include "GameSrv/services/pools/MemoryPool.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "common/FileSystem.h"
#include "common/tests/TestPaths.h"

template <class Objects = cObjectManager>
class tSampleWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
        ASSERT_TRUE(stages.Load());
        ASSERT_TRUE(skills.Load());
        ASSERT_TRUE(grid.Init(2, 0));
        ASSERT_TRUE(objects.Init(0));
    }
    void TearDown() override
    {
        objects.Release();
        std::filesystem::current_path(mPrevious);
    }

    std::filesystem::path mPrevious;
    cMemoryPool memory;
    cFileSystem files;
    cStageScript stages;
    cSkillScript skills;
    cPlayerWorldPort playerPort;
    cGridManager grid;
    Objects objects;
};
