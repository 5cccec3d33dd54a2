#pragma once
// The player's tests without a game process: a game time the test moves, the log lines written, and the
// messages sent through the world's send path.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "GameSrv/player/PlayerWorldPort.h"
#include "GameSrv/services/GameLog.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPreviousClock = SetPlayerClock([this] { return now; });
        mPreviousSink = SetLogSink([this](std::string_view line) {
            log.emplace_back(line);
            return true;
        });
    }
    void TearDown() override
    {
        SetLogSink(std::move(mPreviousSink));
        SetPlayerClock(std::move(mPreviousClock));
    }

    bool Logged(const std::string& line) const
    {
        for (const std::string& entry : log)
            if (entry == line)
                return true;
        return false;
    }
    // The messages of one category and protocol sent to a connection key.
    std::vector<std::vector<std::uint8_t>> SentTo(std::uint32_t key, std::uint8_t category, std::uint8_t protocol) const
    {
        std::vector<std::vector<std::uint8_t>> found;
        for (const SentMessage& message : sends.sent)
            if (message.key == key && message.payload.size() >= 2 && message.payload[0] == category &&
                message.payload[1] == protocol)
                found.push_back(message.payload);
        return found;
    }

    std::uint32_t now = 1'000'000;
    std::vector<std::string> log;
    cSendRecorder sends;

private:
    PlayerClock mPreviousClock;
    LogSink mPreviousSink;
};

// A grid and a player (member 41, character 7) standing at (5000, 5000) of map 1, not yet placed on it.
class PlayerOnGridTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        ASSERT_TRUE(grid.Init(2, 0));
        player.Init(41, 7, 0, 0, "account");
        // The connection handle is the member index: the recorder sees one number for each player.
        player.SetConnectionHandle(41);
        player.Character().SetLoginPosition(1, 5000.0f, 5000.0f);
    }
    void TearDown() override
    {
        grid.RemovePlayer(&player);
        PlayerTest::TearDown();
    }

    cPlayerWorldPort playerPort;
    cGridManager grid;
    cPlayer player;
};

// The player and a viewer in his sight (member 42, character 8, 200 units east), both placed on the grid.
class PlayerWithViewerTest : public PlayerOnGridTest
{
protected:
    void SetUp() override
    {
        PlayerOnGridTest::SetUp();
        viewer.Init(42, 8, 0, 0, "viewer");
        viewer.SetConnectionHandle(42);
        viewer.Character().SetLoginPosition(1, 5200.0f, 5000.0f);
        ASSERT_TRUE(grid.AddPlayer(&player));
        ASSERT_TRUE(grid.AddPlayer(&viewer));
        sends.sent.clear();
    }
    void TearDown() override
    {
        grid.RemovePlayer(&viewer);
        PlayerOnGridTest::TearDown();
    }
    using Messages = std::vector<std::vector<std::uint8_t>>;

    cPlayer viewer;
};
