// scripts/run brings up the whole server from the built programs: the collector, the login server, five world
// servers (field channels 1 and 2, PvP 101, theme 200, tutorial 501), each its own service at its own address,
// and the agent. The login server hands fresh logins to the field channels, whose loads each world server lists;
// a bot enters channel 1, changes to channel 2 through the hand-over and whispers to a bot that stayed on channel 1.
// The run takes its own addresses, link ports and folder; `scripts/run stop` ends it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GameSrv/core/session/PayloadScramble.h"
#include "tools/testkit/ChannelLock.h"
#include "LoginSrv/LoginCipher.h"
#include "LoginSrv/LoginSecrets.h"
#include "common/tests/FreePorts.h"
#include "common/tests/TempFolder.h"
#include "common/tests/TestPaths.h"
#include "tools/accounts/AccountAdmin.h"
#include "tools/worldclient/PlayBot.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
constexpr std::uint32_t RUN_CHANNELS[] = {1, 2, 101, 102, 200, 501};
constexpr const char* WORLD_SERVICES[] = {"GameServer1",  "GameServer2",    "PvPServer101",
                                          "PvPServer102", "ThemeServer200", "TutorialServer501"};

// A UDP port p with p + 2 and p + 4 free too: the collector's, the login server's and the world servers' ports.
std::uint16_t FreeLinkPorts()
{
    for (;;)
    {
        const std::uint16_t port = FreeUdpPorts<1>()[0];
        if (port > 65000)
            continue;
        asio::io_context io;
        asio::ip::udp::socket login(io), game(io);
        asio::error_code error;
        login.open(asio::ip::udp::v4(), error);
        login.bind({asio::ip::udp::v4(), static_cast<std::uint16_t>(port + 2)}, error);
        if (error)
            continue;
        game.open(asio::ip::udp::v4(), error);
        game.bind({asio::ip::udp::v4(), static_cast<std::uint16_t>(port + 4)}, error);
        if (!error)
            return port;
    }
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

class ScriptsRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("NYRA_DB_SECRET"), nullptr) << "the private database instance must run";
        // The whole server's login, PvP, theme and tutorial servers reach the member database's rows of other
        // channels than their own, so the run takes every channel's turn (ascending, as every run does): no other
        // end-to-end run shares the database with it meanwhile.
        std::vector<std::uint32_t> channels;
        for (std::uint32_t channel = 1; channel <= 42; ++channel)
            channels.push_back(channel);
        channels.insert(channels.end(), {101, 102, 200, 201, 202, 203, 501, 701});
        for (const std::uint32_t channel : channels)
        {
            mLocks.push_back(std::make_unique<cChannelLock>(channel));
            ASSERT_TRUE(mLocks.back()->Held()) << "channel " << channel << "'s lock";
        }
        mAddress = FreeLoopbackAddress(14400);
        std::string worlds;
        for (const std::string& address : FreeLoopbackAddresses(14600, std::size(RUN_CHANNELS)))
            worlds += (worlds.empty() ? "" : " ") + address;
        std::ostringstream env;
        env << "cd " << Quoted(nyra::test::SourceDir()) << " && NYRA_RUN_PREPARED=1 NYRA_BUILD_DIR="
            << Quoted(nyra::test::BuildDir().string()) << " NYRA_RUN_VAR=" << Quoted(mFolder.Path().string())
            << " NYRA_RUN_ADDRESS=" << mAddress << " NYRA_RUN_WORLD_ADDRESSES=" << Quoted(worlds)
            << " NYRA_RUN_UDP_PORT=" << FreeLinkPorts() << " ";
        mEnv = env.str();

        std::string error;
        const auto secrets = cLoginSecrets::Load(std::getenv("NYRA_DB_SECRET"), error);
        ASSERT_TRUE(secrets) << error;
        ASSERT_TRUE(mAccounts.Open(secrets->web.user, secrets->web.password, error)) << error;
        const auto keys = cLoginCipher::LoadKeyTable(nyra::test::LoginKeyFile(), error);
        ASSERT_TRUE(keys) << error;
        const auto scramble =
            LoadScrambleTable(nyra::test::SourceDir() + "/data/Script/PayloadScramble.txt", error);
        ASSERT_TRUE(scramble) << error;
        mTarget.loginHost = mAddress;
        mTarget.keys = *keys;
        mTarget.scramble = *scramble;
    }
    void TearDown() override
    {
        if (mStarted)
        {
            EXPECT_EQ(Script("scripts/run stop"), 0) << ReadOutput();
        }
    }

    // Runs the command line in the source tree with the run's settings; its exit code. Output goes to a file.
    int Script(const std::string& command)
    {
        const int status = std::system((mEnv + command + " > " + Quoted(Output()) + " 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output() const { return (mFolder.Path() / "script.out").string(); }
    std::string ReadOutput() const
    {
        std::ifstream file(Output());
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // An account of this run (a player, level 4) and its bot in the world, handed over by the login server once a
    // field channel runs there. The world servers answer the login server a moment after their start, and on a busy
    // machine a hand-over may still name one that is not taking clients yet: the bot then logs in again (a login
    // the world never took is let go once its hand-over's 60 s are over).
    std::unique_ptr<cPlayBot> EnteredBot(const std::string& account, std::uint32_t channel)
    {
        std::string error;
        const auto password = mAccounts.Provide(account, 4, 20, error);
        if (!password)
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        mTargets.push_back(std::make_unique<sPlayTarget>(mTarget));
        mTargets.back()->channel = channel;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(150);
        for (;;)
        {
            auto bot = std::make_unique<cPlayBot>(*mTargets.back(), account, *password);
            if (bot->LogIn() && bot->EnterWorld())
                return bot;
            if (std::chrono::steady_clock::now() > until)
            {
                ADD_FAILURE() << account << " did not enter the world: " << bot->Error();
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }

    // The run's tag in its account names: its process number and the ten seconds it started in (the database
    // outlives the runs, and an account of an earlier run with the same number keeps its character).
    static std::string Tag()
    {
        const long long slot =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count() /
            10 % 100000;
        char text[16];
        std::snprintf(text, sizeof(text), "%05d%05lld", static_cast<int>(::getpid() % 100000), slot);
        return text;
    }

    std::vector<std::unique_ptr<cChannelLock>> mLocks;
    cTempFolder mFolder{"scriptsrun"};
    std::string mAddress;
    std::string mEnv;
    bool mStarted = false;
    cAccountAdmin mAccounts;
    sPlayTarget mTarget;
    std::vector<std::unique_ptr<sPlayTarget>> mTargets; // each bot keeps a reference to its own
};
} // namespace

TEST_F(ScriptsRunTest, WholeServerComesUpAndABotChangesChannelAndWhispersBack)
{
    mStarted = true;
    ASSERT_EQ(Script("scripts/run"), 0) << ReadOutput();
    const std::string output = ReadOutput();
    for (const char* service : WORLD_SERVICES)
        EXPECT_NE(output.find(std::string("Worldhost   ") + service + ":"), std::string::npos) << output;
    ASSERT_EQ(Script("NYRA_SERVICE_ROOT=" + Quoted((mFolder.Path() / "services").string()) + " " +
                     Quoted(nyra::test::BuiltProgram("tools/servicectl/servicectl")) + " list"),
              0);
    // "NAME STATE pid=... DISPLAY NAME" a line.
    std::map<std::string, std::string> states;
    std::istringstream lines(ReadOutput());
    for (std::string name, state, rest; lines >> name >> state && std::getline(lines, rest);)
        states[name] = state;
    for (const char* service : WORLD_SERVICES)
        EXPECT_EQ(states[service], "running") << service;

    // Both bots are handed over by the login server and enter channel 1.
    const std::string tag = Tag();
    auto mover = EnteredBot("srm" + tag, 1);
    ASSERT_TRUE(mover);
    auto stayer = EnteredBot("srs" + tag, 1);
    ASSERT_TRUE(stayer);

    // The world server lists the field channels with the loads the login server reported, and no instanced one.
    std::vector<MsgExtChannelEntry> listed;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (listed.size() < 2 && std::chrono::steady_clock::now() < until)
    {
        const auto channels = mover->Channels();
        ASSERT_TRUE(channels) << mover->Error();
        listed = *channels;
        if (listed.size() < 2)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    ASSERT_EQ(listed.size(), 2u);
    for (std::size_t i = 0; i < listed.size(); ++i)
    {
        EXPECT_EQ(listed[i].channel, i + 1);
        EXPECT_GE(listed[i].level, 1);
        EXPECT_LE(listed[i].level, 5);
    }

    // The mover goes to channel 2 through the hand-over and whispers to the one who stayed on channel 1.
    ASSERT_TRUE(mover->ChangeChannel(2)) << mover->Error();
    EXPECT_EQ(mover->Channel(), 2u);
    const std::u16string stayerName = u"srs" + std::u16string(tag.begin(), tag.end());
    const std::string whisper = chat::Whisper(stayerName, u"from channel 2");
    ASSERT_TRUE(mover->Client().Send(whisper.data(), whisper.size()));
    const auto heard = chat::Await(stayer->Client(), NM_CHAT, NM_CHAT_WHISPER);
    ASSERT_TRUE(heard) << stayer->Client().LastError();
    EXPECT_EQ(heard->text, u"from channel 2");
    const auto delivered = chat::Await(mover->Client(), NM_CHAT, NM_CHAT_WHISPER_RESULT);
    ASSERT_TRUE(delivered) << mover->Client().LastError();
    EXPECT_EQ(delivered->result, WHISPER_DELIVERED);
}
