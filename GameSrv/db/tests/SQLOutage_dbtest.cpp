// A database that goes away and comes back: on a second private instance of its own (so the other database
// tests keep theirs), the test stops the server under a pool that holds a connection, posts a request, and starts
// the server again; the request waits and then runs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "GameSrv/db/tests/TestSQLGame.h"
#include "common/tests/TestPaths.h"

namespace
{
std::uint16_t FreePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length);
    close(s);
    return ntohs(addr.sin_port);
}

class SQLOutageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDir = std::filesystem::path(nyra::test::ProgramDir()) / ("outage-db-" + std::to_string(getpid()));
        // One port per process: the driver manager keeps the data sources it has read, so a repeated test
        // must find its instance where the first one was.
        static const std::uint16_t port = FreePort();
        // The test's requests read no content: the item tables come from the item files, not from the world
        // server's table upload.
        mScript = "NYRA_WORLDHOST= NYRA_DB_VAR='" + mDir.string() + "' NYRA_DB_PORT=" + std::to_string(port) + " '" +
                  nyra::test::SourceDir() + "/scripts/db' ";
        ASSERT_EQ(Db("start"), 0);
        setenv("ODBCINI", (mDir / "odbc" / "odbc.ini").c_str(), 1);
        setenv("ODBCSYSINI", (mDir / "odbc").c_str(), 1);
        setenv("NYRA_DB_SECRET", (mDir / "db.secret").c_str(), 1);
    }
    void TearDown() override
    {
        mHarness.reset();
        Db("stop");
        std::filesystem::remove_all(mDir);
    }
    int Db(const char* command, const std::string& environment = {})
    {
        return std::system((environment + mScript + command + " >/dev/null").c_str());
    }

    std::filesystem::path mDir;
    std::string mScript;
    std::unique_ptr<cSQLGameHarness> mHarness = std::make_unique<cSQLGameHarness>();
};

TEST_F(SQLOutageTest, RequestWaitsForTheDatabaseAndRunsWhenItIsBack)
{
    ASSERT_TRUE(mHarness->Start(0));
    const std::int64_t zero = 0;
    PerIoContext* before = mHarness->Run(TEST_CONNECTION, &zero, sizeof(zero));
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->requestResult, 0u); // the worker now holds a connection
    mHarness->mPool.Release(before);
    mHarness->ClearLines();

    ASSERT_EQ(Db("stop"), 0);
    PerIoContext* waiting = mHarness->Post(TEST_CONNECTION, &zero, sizeof(zero), sizeof(zero));
    ASSERT_TRUE(mHarness->WaitLine("cSQLGame - The database cannot be reached; requests wait until it can."));
    // Back as it was: only the server starts, nothing is reloaded.
    ASSERT_EQ(Db("start", "NYRA_DB_ONLY=1 "), 0);

    ASSERT_TRUE(mHarness->WaitDone(waiting));
    EXPECT_EQ(waiting->requestResult, 0u);
    std::int64_t id = 0;
    std::memcpy(&id, waiting->buffer, sizeof(id));
    EXPECT_GT(id, 0);
    // The pool hands the request back before it writes that line.
    EXPECT_TRUE(mHarness->WaitLine("cSQLGame - The database can be reached again."));
    // The outage is one line, however often the request was tried; no failure line for the request itself.
    int outageLines = 0;
    std::string all;
    for (const std::string& line : mHarness->Lines())
    {
        outageLines += line.find("cannot be reached") != std::string::npos;
        EXPECT_EQ(line.find("IParam["), std::string::npos) << line;
        all += line + "\n";
    }
    EXPECT_EQ(outageLines, 1) << all;
    mHarness->mPool.Release(waiting);
}
} // namespace
