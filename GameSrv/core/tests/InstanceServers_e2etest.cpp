// The instanced world servers on the sample content: a PvP, a theme and a tutorial server start, each says which
// kind it is, and the login server, which hears them as every channel, hands a fresh login to none of them. A PvP
// server whose channel has no start time stops its start with the reason.
#include "GameSrv/core/tests/WorldProgramsKit.h"

namespace
{
class InstanceServersRun : public WorldProgramsRun
{
protected:
    InstanceServersRun()
    {
        mChannel = 101;
        mOtherChannels = {200, 501};
        mLinkFromOwnAddress = true;
        mAccountLevels = {{"a", 1}};
    }
};

TEST_F(InstanceServersRun, EachKindStartsSaysWhichItIsAndTakesNoLogin)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    const char* kinds[] = {"_E_ST_ID_PVP_", "_E_ST_ID_THEME_", "_E_ST_ID_TUTORIAL_"};
    for (std::size_t i = 0; i < WorldCount(); ++i)
    {
        const auto lines = WorldLines(i);
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("cGameProcess::Initialize() = ") + kinds[i]),
                  lines.end())
            << "channel " << Channel(i) << "\n" << WorldLog(i);
    }

    // Only instanced channels run: the server is listed, but a login is handed to none of them.
    auto client = LoggedIn("a");
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->ChooseServer(1));
    const auto choice = client->ReadUntil(kCategoryUser, NM_USER_SERVER_CHOICE_RESULT);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->Code(), 1u);
}

class InstanceServerWithoutContentRun : public WorldProgramsRun
{
protected:
    InstanceServerWithoutContentRun()
    {
        mChannel = 102;
        mLinkFromOwnAddress = true;
        // The flag-mode channel's start times are gone; the stone mode keeps its own.
        std::string times;
        std::istringstream shipped(Shipped("pvp_time.txt"));
        for (std::string line; std::getline(shipped, line);)
            if (line.rfind("102", 0) != 0)
                times += line + "\n";
        mContentFiles["pvp_time.txt"] = times;
    }
};

TEST_F(InstanceServerWithoutContentRun, StopsItsStartWithTheReason)
{
    ASSERT_TRUE(world.Start({"/TEST", "-DEF", mService, "-EVENT"}));
    ASSERT_NE(world.Wait(), -1) << "the server did not stop: " << world.Console();
    const std::string console = world.Console();
    EXPECT_NE(console.find("cGameProcess::Initialize() = _E_ST_ID_PVP_"), std::string::npos) << console;
    EXPECT_NE(console.find("cGameProcess::Initialize() - cPVPManager::Init failed: pvp_time has no start time of "
                           "channel 102"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("Initialize fail."), std::string::npos) << console;
    EXPECT_EQ(console.find("Running the Server in Console mode."), std::string::npos) << console;
}
} // namespace
