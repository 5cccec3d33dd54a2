// The world server's start against the private database: item tables, default items, channel check and the game
// database's initialisation through the real pools; a table whose verify fails stops the start with a log line.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "GameSrv/services/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "tools/testkit/ChannelLock.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/core/database/GameSQLRequests.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLAccount.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"
#include "common/tests/TestPaths.h"

namespace
{
// The game catalogue with the item definitions' verify answered by a procedure that refuses.
const cSQLCatalogue& FailingDefineRequests()
{
    static const cSQLCatalogue catalogue = [] {
        std::vector<SQLRequest> requests(GameRequests().All().begin(), GameRequests().All().end());
        for (SQLRequest& request : requests)
        {
            if (request.code == SQL_GAME_PROCESS_VERIFY_ITEM_DEFINE)
                request.procedure = "GP_TEST_VERIFY_REFUSED";
        }
        return cSQLCatalogue(std::move(requests));
    }();
    return catalogue;
}

class GameStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
        mSink = SetLogSink([this](std::string_view line) {
            std::lock_guard lock(mLock);
            mLog.emplace_back(line);
            mChanged.notify_all();
            return true;
        });
    }
    void TearDown() override
    {
        SetLogSink(std::move(mSink));
        std::filesystem::current_path(mPrevious);
    }

    // Starts the pools and the game process as the world server does; the pools stop after the game process.
    void Run(const cSQLCatalogue& gameRequests, const std::string& awaited)
    {
        const TestDbLogin login = ReadTestDbLogin();
        cSQLAccount member;
        cSQLGame game(gameRequests);
        ASSERT_TRUE(member.Startup("NYRA_MEMBERDB", login.user.c_str(), login.password.c_str(), 1, 32'768));
        ASSERT_TRUE(game.Startup("NYRA_GAMEDB", login.user.c_str(), login.password.c_str(), 1, 32'768));
        // The start registers channel 1 in the member database, whose row the end-to-end runs on channel 1 hand
        // their clients over by: it takes its turn with them.
        const cChannelLock channel(1);
        ASSERT_TRUE(channel.Held());
        {
            cGameProcess world(1, 1, "127.0.0.1");
            ConnectSQLPools(&world, &member, &game);
            ASSERT_TRUE(world.Initialize("127.0.0.1", 0, 1, 16'384));
            EXPECT_TRUE(WaitLine(awaited)) << awaited;
            {
                // The case that wrote the line has let the lock go once it can be taken.
                cCSLock lock(world.Lock());
                mTablesLoaded = world.StartUp().mTableLoaded;
                mStartStage = world.StartUp().mStartStage;
            }
            world.Shutdown(10'000);
            ConnectSQLPools(nullptr, &member, &game);
        }
    }

    bool WaitLine(const std::string& part)
    {
        std::unique_lock lock(mLock);
        return mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return HasLineLocked(part); });
    }
    bool HasLine(const std::string& part)
    {
        std::lock_guard lock(mLock);
        return HasLineLocked(part);
    }

    std::uint32_t mTablesLoaded = 0;
    std::uint8_t mStartStage = 0;

private:
    bool HasLineLocked(const std::string& part) const
    {
        for (const std::string& line : mLog)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::filesystem::path mPrevious;
    LogSink mSink;
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<std::string> mLog;
};
} // namespace

TEST_F(GameStart, StartsWithTheItemTablesOfTheContent)
{
    // The initialisation follows the channel check.
    Run(GameRequests(), "ServerNum(=1)::ChannelNum(=1)is the result of the Game Database initialization.");
    EXPECT_TRUE(HasLine("ServerNum(=1) - ChannelNum(=1) is started."));
    EXPECT_EQ(mTablesLoaded, 0x3FFFu);
    EXPECT_TRUE(mStartStage & START_DEFAULT_ITEMS);
    EXPECT_TRUE(mStartStage & START_CHANNEL_CHECKED);
    EXPECT_TRUE(mStartStage & START_DB_INITIALISED);
    EXPECT_FALSE(HasLine("The start stops"));
}

TEST_F(GameStart, AFailedItemTableVerifyStopsTheStart)
{
    Run(FailingDefineRequests(), "The start stops: SQL_GAME_PROCESS_VERIFY_ITEM_DEFINE.");
    EXPECT_TRUE(HasLine("Error - SQL_GAME_PROCESS_VERIFY_ITEM_DEFINE - Count(=0), Return Value(=7)."));
    EXPECT_EQ(mTablesLoaded & 1u, 0u);
    EXPECT_FALSE(HasLine("is started."));
}
