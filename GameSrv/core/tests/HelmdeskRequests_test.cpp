// The console's requests to a world server: a game process on loopback with the sample content, its start-up
// stages marked done, and a framed client as the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "GameSrv/services/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "common/net/HelmdeskMessages.h"
#include "common/tests/WaitUntil.h"
#include "tools/testkit/FrameClient.h"
#include "common/tests/TestPaths.h"

namespace
{
// The explicit size keeps zero bytes inside the record, which a terminated string would cut off.
std::string Bytes(const void* record, std::size_t size) { return std::string(static_cast<const char*>(record), size); }

// Each test calls Start, then Connect for each client, and reads replies from the socket or lines
// from the captured log. The working directory and the log sink belong to the whole process, so
// SetUp saves both and TearDown puts them back for the tests that follow.
class HelmdeskRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
        // The sink captures this fixture, so it must be replaced before the fixture is destroyed.
        // It locks because the server may log while the test's own thread searches the lines.
        mSink = SetLogSink([this](std::string_view line) {
            std::lock_guard guard(mLogLock);
            mLog.emplace_back(line);
            return true;
        });
    }
    void TearDown() override
    {
        // The game goes first, while the sink and the working directory it ran with are still in
        // place, so lines logged as it stops still land in a live mLog.
        mGame.reset();
        SetLogSink(std::move(mSink));
        std::filesystem::current_path(mPrevious);
    }

    // A world server (server 3, channel 201) that dispatches at once: no databases behind it.
    void Start(cPeerNetworks operators = LoopbackOnly())
    {
        mGame = std::make_unique<cGameProcess>(3, 201, "127.0.0.1");
        mGame->Configure({std::move(operators)});
        // Fills 50 units and leaves the one after them alone; the server information test expects
        // that one to be zero.
        std::fill_n(mGame->StartUp().mChannelName, 50, u'채');
        mGame->StartUp().mStartStage = START_LOGGED | START_TABLES | START_DEFAULT_ITEMS | START_CHANNEL_CHECKED |
                                       START_DB_INITIALISED | START_THEMES;
        mGame->StartUp().mRunStage = RUN_ECHO | RUN_CAPTCHA;
        // Port 0 lets the system pick a free port, which Connect reads back through GetListenPort.
        ASSERT_TRUE(mGame->Initialize("127.0.0.1", 0, 1, 16384));
    }

    // A console connection past the welcome frame.
    void Connect(cFrameClient& console)
    {
        // Reading the welcome here leaves the server's answer as the next frame a test reads.
        ASSERT_TRUE(console.Connect("127.0.0.1", mGame->GetListenPort()));
        const auto welcome = console.ReadFrame();
        ASSERT_TRUE(welcome) << console.LastError();
        ASSERT_EQ(welcome->header.tos, TOS_SERVER_WELCOME);
    }

    // Polls, since the line may be written after the client has seen its connection close. The
    // whole line must match, not a part of it.
    bool Logged(const std::string& line)
    {
        return WaitUntil([&] {
            std::lock_guard guard(mLogLock);
            return std::find(mLog.begin(), mLog.end(), line) != mLog.end();
        });
    }

    std::filesystem::path mPrevious;
    LogSink mSink;
    std::mutex mLogLock;
    std::vector<std::string> mLog;
    std::unique_ptr<cGameProcess> mGame;
};

TEST_F(HelmdeskRequests, PingIsEchoedWithTheConnectionCount)
{
    Start();
    cFrameClient other, console;
    Connect(other);
    Connect(console);
    const sConsolePing ping{{kCategoryHelmdesk, NM_HELMDESK_PING}, 0xCAFE1234};
    ASSERT_TRUE(console.SendFrame(TOS_CONSOLE, Bytes(&ping, sizeof(ping))));
    const auto frame = console.ReadFrame();
    ASSERT_TRUE(frame) << console.LastError();
    EXPECT_EQ(frame->header.tos, TOS_SERVER_MESSAGE);
    // 26 is the header's 8 bytes and a payload of 18: the two-byte root and four 32-bit numbers.
    EXPECT_EQ(frame->header.tlen, 26);
    EXPECT_EQ(frame->header.Hlen(), 8);
    ASSERT_EQ(frame->payload.size(), sizeof(sConsolePingReply));
    sConsolePingReply reply;
    std::memcpy(&reply, frame->payload.data(), sizeof(reply));
    EXPECT_EQ(reply.root.category, kCategoryHelmdesk);
    EXPECT_EQ(reply.root.protocol, NM_HELMDESK_PING_REPLY);
    EXPECT_EQ(reply.echo, 0xCAFE1234u);
    EXPECT_EQ(reply.userCount, 2u); // both connections, the console's own included
    EXPECT_EQ(reply.loginMode, 0xFFFFFFFFu);
    EXPECT_EQ(reply.reserved, 0u);
}

TEST_F(HelmdeskRequests, ServerInformationCarriesTheChannelNameAndNumbers)
{
    Start();
    cFrameClient console;
    Connect(console);
    // An ignored protocol keeps the connection and answers nothing: the next frame is the information.
    ASSERT_TRUE(console.SendFrame(TOS_CONSOLE, std::string{char(kCategoryHelmdesk), char(NM_HELMDESK_SERVER_LIST_REQ)}));
    ASSERT_TRUE(console.SendFrame(TOS_CONSOLE, std::string{char(kCategoryHelmdesk), char(NM_HELMDESK_SERVER_INFO_REQ)}));
    const auto frame = console.ReadFrame();
    ASSERT_TRUE(frame) << console.LastError();
    // The header's 8 bytes leave 116 for the payload.
    EXPECT_EQ(frame->header.tlen, 124);
    ASSERT_EQ(frame->payload.size(), sizeof(sConsoleServerInfo));
    sConsoleServerInfo info;
    std::memcpy(&info, frame->payload.data(), sizeof(info));
    EXPECT_EQ(info.root.protocol, NM_HELMDESK_SERVER_INFO);
    EXPECT_EQ(std::u16string(info.channelName, 50), std::u16string(50, u'채'));
    EXPECT_EQ(info.channelName[50], u'\0'); // the field's last two bytes
    EXPECT_EQ(info.serverNo, 3u);
    EXPECT_EQ(info.channelNo, 201u);
}

TEST_F(HelmdeskRequests, ScrambledConsoleFrameClosesWithItsLine)
{
    Start();
    std::string error;
    const auto table = LoadScrambleTable(SCRAMBLE_FILE, error);
    ASSERT_TRUE(table) << error;
    cFrameClient console;
    Connect(console);
    const sConsolePing ping{{kCategoryHelmdesk, NM_HELMDESK_PING}, 7};
    // NextFrame only builds the frame, so its bytes can be changed before SendRaw sends them.
    std::vector<char> frame = console.NextFrame(TOS_CLIENT_SCRAMBLED, Bytes(&ping, sizeof(ping)));
    const std::uint8_t row = 5;
    // The low four bits of the first byte carry the table row and the high four are kept: 0x80
    // would become 0x85. The same row must go to ScramblePayload.
    frame[0] = static_cast<char>((frame[0] & 0xF0) | row);
    ScramblePayload(*table, row, static_cast<std::uint16_t>(frame.size()), frame.data());
    ASSERT_TRUE(console.SendRaw(frame));
    EXPECT_TRUE(console.WaitClosed());
    // A close alone could have other causes; the line shows that the service type was the reason.
    EXPECT_TRUE(Logged("END TASK - WRONG TYPE OF SERVICE(=1):INETNUM(=127.0.0.1)."));
}

TEST_F(HelmdeskRequests, ConsoleOutsideTheOperatorsNetworksIsRefused)
{
    cPeerNetworks operators;
    ASSERT_TRUE(operators.Parse("10.1.0.0/16"));
    Start(operators);
    cFrameClient console;
    // The welcome still arrives: the refusal comes with the first console request, not with the
    // connection.
    Connect(console);
    const sConsolePing ping{{kCategoryHelmdesk, NM_HELMDESK_PING}, 7};
    ASSERT_TRUE(console.SendFrame(TOS_CONSOLE, Bytes(&ping, sizeof(ping))));
    EXPECT_TRUE(console.WaitClosed());
    EXPECT_TRUE(Logged("END TASK - NOT AN OPERATOR NM_HELMDESK::PROTOCOL(=0):INETNUM(=127.0.0.1)."));
}
} // namespace
