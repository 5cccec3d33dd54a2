/*
 * Checks what cVerbose writes to standard output under different settings. Each test switches
 * flags in the global OPTIONS, runs a trace call through Output, and compares the captured text.
 * The verbose flag governs the lines tested here, and batch lines need the packet flag as well.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <regex>
#include <string>

#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/services/Verbose.h"
#include "common/IoContextPool.h"
#include "common/net/SocketContextPool.h"

namespace
{
class VerboseTrace : public ::testing::Test
{
protected:
    // OPTIONS is shared by the whole process, so a flag left on would change the next test's
    // output.
    void TearDown() override { ResetGameSrvSettings(); }

    // Only one capture of standard output can be active at a time, so calls to this must not be
    // nested.
    template <class Call>
    std::string Output(Call call)
    {
        ::testing::internal::CaptureStdout();
        call();
        return ::testing::internal::GetCapturedStdout();
    }

    cCriticalSection mLock;
};
} // namespace

TEST_F(VerboseTrace, PrintNeedsVerboseEvenWithEvent)
{
    OPTIONS.event = true;
    EXPECT_EQ(Output([] { cVerbose::Print("hidden %d", 1); }), "");
    OPTIONS.verbose = true;
    EXPECT_EQ(VERBOSE, nullptr); // works before the trace object exists
    std::string line = Output([] { cVerbose::Print("shown %d", 2); });
    // The line break comes first, not last, and the time varies, so only its shape is matched.
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\n\[\d\d:\d\d:\d\d\.\d{3}\] shown 2)"))) << line;
}

TEST_F(VerboseTrace, LongLineIsCutTo1023Characters)
{
    OPTIONS.verbose = true;
    std::string text(2000, 'x');
    std::string line = Output([&] { cVerbose::Print("%s", text.c_str()); });
    // The limit applies to the text alone: a 16-character prefix plus 1023 gives 1039.
    EXPECT_EQ(line.size(), std::string("\n[00:00:00.000] ").size() + 1023);
}

TEST_F(VerboseTrace, CallbackPrintsOnlyFailedResults)
{
    OPTIONS.verbose = true;
    PerIoContext request{};
    request.iParam = 0x2001;
    // A zeroed request has result 0, which counts as success and prints nothing.
    EXPECT_EQ(Output([&] { cVerbose::TraceCallback(mLock, &request); }), "");
    request.requestResult = 100;
    EXPECT_EQ(Output([&] { cVerbose::TraceCallback(mLock, &request); }),
              "GAMEPROCESS::CALLBACK COMPLETE::iParam(=8193):RequestResult(=100).\n");
}

TEST_F(VerboseTrace, ConnectionAndBatchLines)
{
    PerSocketContext connection{};
    connection.socket = 42;
    connection.addr.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.9", &connection.addr.sin_addr);
    EXPECT_EQ(Output([&] { cVerbose::TraceAccept(mLock, &connection); }), "");
    OPTIONS.verbose = true;
    EXPECT_EQ(Output([&] { cVerbose::TraceAccept(mLock, &connection); }),
              "AcceptComplete\n\t[SOCKET:42] 127.0.0.9 (에서) 연결되었습니다.\n");
    EXPECT_EQ(Output([&] { cVerbose::TraceClose(mLock, &connection); }),
              "SocketManager\n\t[SOCKET:42] 127.0.0.9 (에서) 연결이 종료되었습니다.\n");

    // The last two bytes are the category, 5, and the protocol, where 0xFE is printed as signed,
    // hence -2.
    const char frame[10] = {static_cast<char>(0x81), 0, 10, 0, 1, 0, 0, 0, 5, static_cast<char>(0xFE)};
    // Verbose is already on here, but without the packet flag the batch stays silent.
    EXPECT_EQ(Output([&] { cVerbose::TraceBatch(mLock, frame, sizeof(frame)); }), "");
    OPTIONS.packet = true;
    std::string line = Output([&] { cVerbose::TraceBatch(mLock, frame, sizeof(frame)); });
    EXPECT_NE(line.find("GameProcess::BatchComplete:MsgRoot::Category:5/Protocol:-2.\n"), std::string::npos) << line;
    EXPECT_EQ(Output([&] { cVerbose::TraceBatch(mLock, frame, 9); }), ""); // protocol byte not present
}
