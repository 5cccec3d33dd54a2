// The console against a real world server's game process on loopback (sample content, start-up stages marked
// done, no databases behind it) named by a recording agent as a theme server.
#include <filesystem>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "Helmdesk/tests/HelmdeskTestKit.h"
#include "common/tests/TestPaths.h"

namespace
{
// Runs a game process in the sample data folder and lets the console reach it through a recording
// agent's list. The working directory belongs to the whole test program, so SetUp remembers it and
// TearDown puts it back for the tests that follow.
class ConsoleWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
        mGame = std::make_unique<cGameProcess>(2, 201, "127.0.0.1");
        // Set before Initialize, so that the process counts as started without having gone through
        // these stages.
        mGame->StartUp().mStartStage = START_LOGGED | START_TABLES | START_DEFAULT_ITEMS | START_CHANNEL_CHECKED |
                                       START_DB_INITIALISED | START_THEMES;
        mGame->StartUp().mRunStage = RUN_ECHO | RUN_CAPTCHA;
        ASSERT_TRUE(mGame->Initialize("127.0.0.1", 0, 1, 16384));
    }
    void TearDown() override
    {
        // The process ends while the data folder is still the current one.
        mGame.reset();
        std::filesystem::current_path(mPrevious);
    }

    std::filesystem::path mPrevious;
    std::unique_ptr<cGameProcess> mGame;
};

TEST_F(ConsoleWorld, WorldServerAnswersItsInformationAndThePing)
{
    cRecordingPeer agent;
    // The 1 is the login port. It is not used, as the agent names no login server.
    sConsoleUnderTest console{sToolPorts{agent.Port(), 1, mGame->GetListenPort()}};
    console.dialog.OnInitDialog("Ops", {"127.0.0.1"});
    ASSERT_TRUE(console.Pump([&] { return agent.Frames().size() == 1; }));
    agent.SendFrame(kTosReply, ServerList({{"ThemeServer201", "127.0.0.1"}}));
    ASSERT_TRUE(console.Pump([&] { return console.dialog.GameRows().size() == 1; }));
    const sServerRow& row = console.dialog.GameRows()[0];
    EXPECT_EQ(row.connection->kind, TOOL_THEME);
    // 201 and the server number 2 are the values the game process was created with.
    ASSERT_TRUE(console.Pump([&] { return row.connection->channelNo == 201; }));
    EXPECT_EQ(row.connection->serverNo, 2u);
    EXPECT_EQ(row.state, "ON");

    console.Advance(1'000);
    // The count arrives with the reply to the ping that the second above made due.
    ASSERT_TRUE(console.Pump([&] { return row.users == "1"; })) << row.users; // the console's own connection
    EXPECT_NE(console.dialog.Summary().find("＊THEMA\t   :  1 / 1 "), std::string::npos) << console.dialog.Summary();
}
} // namespace
