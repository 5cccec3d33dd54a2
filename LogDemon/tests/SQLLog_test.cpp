// The log-database pool without a database: jobs wait, the bound refuses more, and at shutdown what still waits
// goes to the failure log and back to its owner.
#include "LogDemon/SQLLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "LogDemon/DailyLog.h"
#include "common/IoContextPool.h"
#include "tools/logwriter/LogRecordWriter.h"

namespace
{
// Fixture that gives each test a pool without a reachable database, an empty record of what was
// handed back, and a scratch working directory.
class SQLLogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mPrevious = std::filesystem::current_path();
        // The process id keeps two test processes running at once out of each other's directory.
        mDirectory = std::filesystem::temp_directory_path() / ("chronicler_pool_" + std::to_string(::getpid()));
        std::filesystem::create_directories(mDirectory);
        std::filesystem::current_path(mDirectory);
        // A data source nobody has: every connection attempt fails at once, as while the database is down.
        ASSERT_TRUE(pool.Initialize("NYRA_NO_SUCH_SOURCE", "user", "password", 1));
        pool.SetHandBack([this](std::uint32_t key, PerIoContext* context, std::uint32_t bytes) {
            // The test body takes the same lock to read handedBack, so a hand-back on another
            // thread cannot race with its checks.
            std::lock_guard lock(mLock);
            handedBack.push_back({key, bytes});
            contexts.ReleaseIoContext(context);
        });
    }
    void TearDown() override
    {
        // The pool stops first: its hand-back uses mLock and handedBack, which are declared after
        // pool and so are destroyed before it.
        pool.Shutdown();
        // The process leaves the directory before it is removed, or its working directory would no
        // longer exist.
        std::filesystem::current_path(mPrevious);
        std::filesystem::remove_all(mDirectory);
    }
    // Builds a context as if the record had just been received. The caller owns it until
    // PostCompletion accepts it, and the record must fit the buffer because nothing here checks
    // its size.
    PerIoContext* Job(const std::string& record)
    {
        PerIoContext* context = contexts.AllocIoContext(INVALID_SOCKET, IO_REQUEST_POSTED);
        std::memcpy(context->buffer, record.data(), record.size());
        context->offset = static_cast<std::uint32_t>(record.size());
        context->iParam = 4096;
        return context;
    }
    std::string FailureLog()
    {
        std::ifstream in(cDailyLog::FailureFileName(cDailyLog::Now()));
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    cIoContextPool contexts{0x8000};
    cSQLLog pool;
    std::mutex mLock;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> handedBack;

private:
    std::filesystem::path mPrevious;
    std::filesystem::path mDirectory;
};

TEST_F(SQLLogTest, BoundRefusesJobsBeyondItAndShutdownWritesTheWaitingOnes)
{
    // The bound equals the number of jobs posted in the loop, so the fourth is the first one
    // refused.
    pool.SetMaxPendingJobs(3);
    const std::string record = cLogRecordWriter::Sample(0, 1, "waiting");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pool.PostCompletion(4096, Job(record), static_cast<std::uint32_t>(record.size())));
    PerIoContext* refused = Job(record);
    EXPECT_FALSE(pool.PostCompletion(4096, refused, static_cast<std::uint32_t>(record.size())));
    // A refused job stays with the caller, so the test releases it and the hand-back never sees
    // it.
    contexts.ReleaseIoContext(refused);
    EXPECT_EQ(pool.GetPendingCount(), 3u);

    // All three waiting jobs must count as dropped, not stored, and each must come back once with
    // its own key and byte count.
    pool.Drain(100);
    EXPECT_EQ(pool.GetPendingCount(), 0u);
    EXPECT_EQ(pool.GetStoredCount(), 0u);
    EXPECT_EQ(pool.GetDroppedCount(), 3u);
    {
        std::lock_guard lock(mLock);
        ASSERT_EQ(handedBack.size(), 3u);
        for (const auto& [key, bytes] : handedBack)
        {
            EXPECT_EQ(key, 4096u);
            EXPECT_EQ(bytes, record.size());
        }
    }
    const std::string failure = FailureLog();
    std::size_t lines = 0;
    // Counts matches of the text; the step past each match start keeps find from returning the
    // same one forever.
    for (std::size_t at = 0; (at = failure.find("cSQLLog::lParam[4096]:Shutdown - Kind[0] - Length[208] - Record[", at)) !=
                             std::string::npos;
         ++at)
        ++lines;
    EXPECT_EQ(lines, 3u) << failure;
    EXPECT_FALSE(pool.PostCompletion(4096, Job(record), 1)) << "a drained pool takes no more jobs";
}
} // namespace
