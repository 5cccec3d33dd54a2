#pragma once
// A world for the AI tests: the sample content (stages, navigation fields, the object manager's tables) with the
// regeneration groups of the test in place of the sample's, a grid, an object manager and AI managers whose
// announcements, channel and random numbers the test holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GameSrv/services/GameLog.h"
#include "GameSrv/services/pools/MemoryPool.h"
#include "GameSrv/services/pools/TakeDamagePool.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/player/PlayerWorldPort.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/monster/MonsterClock.h"
#include "common/FileSystem.h"
#include "common/tests/TestPaths.h"

// An AI manager of one channel: its switch announcements are kept for the test to deliver.
class cChannelAI : public cAIManager
{
public:
    explicit cChannelAI(std::uint32_t channel) : mChannel(channel) {}

    std::vector<std::pair<std::uint32_t, std::uint32_t>> outbox; // (zone, switch id)
    std::uint32_t random = 0;

protected:
    void SendRegenSync(std::uint32_t zone, std::uint32_t switchId) override { outbox.emplace_back(zone, switchId); }
    std::uint32_t GetChannelNumber() const override { return mChannel; }
    std::uint32_t Random() override { return random; }

private:
    std::uint32_t mChannel;
};

class AIWorld : public ::testing::Test
{
protected:
    void TearDown() override
    {
        mAIs.clear();
        mObjects.reset();
        SetLogSink(mPreviousSink);
        mTable.reset();
        if (!mPrevious.empty())
            std::filesystem::current_path(mPrevious);
        if (!mRoot.empty())
            std::filesystem::remove_all(mRoot);
    }

    // Map 1's regeneration groups and movement patterns are the given texts; everything else is the sample
    // content.
    void Start(const std::string& regenText, const std::string& patternText = "")
    {
        namespace fs = std::filesystem;
        mPreviousSink = SetLogSink([this](std::string_view line) {
            mLogs.emplace_back(line);
            return true;
        });
        mPrevious = fs::current_path();
        const fs::path data = fs::path(nyra::test::SourceDir()) / "data";
        mRoot = fs::temp_directory_path() / ("nyra_ai_test_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mRoot / "Script" / "Resource");
        std::ofstream(mRoot / "Script" / "Resource" / "MonsterRegen1_0.txt") << regenText;
        std::ofstream(mRoot / "Script" / "Resource" / "monsterpattern1_0.txt") << patternText;
        // The test's table comes first, so it is the global one the monsters and the AI read.
        mTable = std::make_unique<cMonsterTable>();
        ASSERT_TRUE(mTable->LoadMonsterList((data / "Script" / "Resource" / "MonsterList.txt").c_str()));
        fs::current_path(mRoot);
        ASSERT_TRUE(mTable->LoadZone(1, 0)) << mTable->GetLoadError();
        fs::current_path(data);
        ASSERT_TRUE(mStages.Load());
        ASSERT_TRUE(mSkills.Load()) << mSkills.GetLoadError();
        ASSERT_TRUE(mGrid.Init(2, 0));
        mObjects = std::make_unique<cObjectManager>();
        ASSERT_TRUE(mObjects->Init(0));
    }

    cChannelAI& AddChannel(std::uint32_t channel)
    {
        mAIs.push_back(std::make_unique<cChannelAI>(channel));
        EXPECT_TRUE(mAIs.back()->Init(0, 0));
        return *mAIs.back();
    }

    std::vector<std::string> mLogs;
    LogSink mPreviousSink;
    std::filesystem::path mPrevious;
    std::filesystem::path mRoot;
    cMemoryPool mMemory;
    cTakeDamagePool mTakeDamage;
    cFileSystem mFiles;
    std::unique_ptr<cMonsterTable> mTable;
    cStageScript mStages;
    cSkillScript mSkills;
    cPlayerWorldPort mPlayers;
    cGridManager mGrid;
    std::unique_ptr<cObjectManager> mObjects;
    std::vector<std::unique_ptr<cChannelAI>> mAIs;
};

// The same world run frame by frame on an injected clock: one AI manager of channel 1 and the regeneration groups
// of the test.
class AIFrameWorld : public AIWorld
{
protected:
    void StartFrames(const std::string& regenText)
    {
        mPreviousClock = SetMonsterClock([this] { return mClock; });
        Start(regenText);
        mAI = &AddChannel(1);
        Frame();
    }
    void TearDown() override
    {
        SetMonsterClock(mPreviousClock);
        AIWorld::TearDown();
    }

    // One 16 ms frame of the world: the objects, the AI manager, the grid.
    void Frame()
    {
        mClock += 16;
        mObjects->Process(16, static_cast<std::uint32_t>(mClock));
        mAI->Process(16, mClock);
        mGrid.Process(mClock);
    }
    void RunFor(std::uint64_t ms)
    {
        for (const std::uint64_t end = mClock + ms; mClock < end;)
            Frame();
    }
    cMonster* Monster(std::uint32_t regenId) { return mObjects->GetMonster(mAI->GetRegenMonster(regenId)); }

    std::uint64_t mClock = 100000;
    std::function<std::uint64_t()> mPreviousClock;
    cChannelAI* mAI = nullptr;
};
