// The hooks of the request pool for pools with their own jobs (the log collector's): the job on its connection
// with the completion key, its own failure report, and a connection that is not kept after an exception.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameSrv/db/tests/TestSQLGame.h"

namespace
{
// These codes reach the job as context.iParam; the +offsets are byte positions in context.buffer.
constexpr std::uint32_t JOB_DOUBLE = 1; // +0 i32 in value; +4 i32 out doubled; +8 the completion key
constexpr std::uint32_t JOB_SIGNAL = 2; // +0 i32 in code
constexpr std::uint32_t JOB_THROW = 3;
constexpr std::uint32_t JOB_LOST_UNCOMMITTED = 4; // as JOB_DOUBLE; the first try loses its connection uncommitted

class cJobPool : public cSQLRequestPool
{
public:
    cJobPool() : cSQLRequestPool("cJobPool", false) {}
    // Shutdown runs here while the overrides and the members below still exist. After this body
    // the members are destroyed and a virtual call no longer reaches cJobPool.
    ~cJobPool() override { Shutdown(); }

    std::mutex mLock;
    std::vector<std::string> mFailures;
    // Counts the runs of JOB_LOST_UNCOMMITTED alone: the && in ExecuteOn skips the increment for
    // other codes.
    int mTries = 0;

protected:
    // Each job runs in a transaction of its own on the connection.
    SQLRETURN ExecuteOn(SQLContext& connection, std::uintptr_t key, PerIoContext& context) override
    {
        using namespace sqlrec;
        // Four bytes of the key go to +8, whatever the job, so a record needs 12 bytes where its
        // caller reads the key back.
        std::memcpy(context.buffer + 8, &key, sizeof(std::uint32_t));
        const SQLHDBC handle = connection.connection->GetHandle();
        // From here the work stays open until SQLEndTran. The throw below comes after this switch
        // on purpose: it leaves the connection with autocommit off, the state in which the pool
        // must not hand it out again.
        SQLSetConnectAttr(handle, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        SQLRETURN result = SQL_ERROR;
        if (context.iParam == JOB_THROW)
            throw std::runtime_error("job fault");
        // On the first run mTries is 0 and the branch is taken; on the second it is 1 and the job
        // falls through to the normal call below.
        if (context.iParam == JOB_LOST_UNCOMMITTED && mTries++ == 0)
        {
            static constexpr SQLField kParams[] = {In(0, i32), Out(4, i32)};
            cSQLStatement& statement = *connection.statement;
            if (!SQL_SUCCEEDED(RunProcedure(statement, "{call GP_TEST_DOUBLE(?, ?)}", context.buffer, kParams)))
                return SQL_ERROR;
            // The session ends itself, and the server rolls back the doubling that was not yet
            // committed.
            SQLExecDirect(statement.GetHandle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>("KILL CONNECTION_ID()")),
                          SQL_NTS);
            statement.DrainResults();
            // COMMIT goes out as a statement rather than through SQLEndTran, so its failure is
            // posted on the statement handle.
            result = SQLExecDirect(statement.GetHandle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>("COMMIT")),
                                   SQL_NTS);
            statement.ClearExecuted(); // nothing was committed
            return result;
        }
        if (context.iParam == JOB_DOUBLE || context.iParam == JOB_LOST_UNCOMMITTED)
        {
            static constexpr SQLField kParams[] = {In(0, i32), Out(4, i32)};
            result = RunProcedure(*connection.statement, "{call GP_TEST_DOUBLE(?, ?)}", context.buffer, kParams);
        }
        else if (context.iParam == JOB_SIGNAL)
        {
            static constexpr SQLField kParams[] = {In(0, i32)};
            result = RunProcedure(*connection.statement, "{call GP_TEST_SIGNAL(?)}", context.buffer, kParams);
        }
        // A code that no branch handles keeps SQL_ERROR and is rolled back too.
        SQLEndTran(SQL_HANDLE_DBC, handle, SQL_SUCCEEDED(result) ? SQL_COMMIT : SQL_ROLLBACK);
        // This has to follow SQLEndTran: in ODBC, switching autocommit on commits a transaction
        // that is still open, so a failed job's work would be kept.
        SQLSetConnectAttr(handle, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        return result;
    }

    // Writes one line per failure as "code result state"; SQL_ERROR for JOB_SIGNAL with SQLSTATE
    // 45000 gives "2 -1 45000".
    void ReportFailure(const PerIoContext& context, SQLRETURN result, const SQLDiagnostic& diagnostic) override
    {
        std::lock_guard lock(mLock);
        mFailures.push_back(std::to_string(context.iParam) + " " + std::to_string(result) + " " + diagnostic.state);
    }
};

// GoogleTest builds a new fixture for each test, so mTries starts at 0 and mFailures empty every
// time.
class SQLRequestHooksTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(mHarness.Start(0)) << "run scripts/db start and eval \"$(scripts/db env)\""; }
    cSQLPoolHarness<cJobPool> mHarness;
};

TEST_F(SQLRequestHooksTest, JobRunsOnItsConnectionWithItsKey)
{
    const std::int32_t record[3] = {21, 0, 0};
    PerIoContext* context = mHarness.Run(JOB_DOUBLE, record, sizeof(record));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->requestResult, 0u);
    std::int32_t out[3];
    std::memcpy(out, context->buffer, sizeof(out));
    EXPECT_EQ(out[1], 42);
    // The key was cut to 32 bits when it was stored, so the expected one is cut the same way.
    EXPECT_EQ(static_cast<std::uint32_t>(out[2]), static_cast<std::uint32_t>(cSQLPoolHarness<cJobPool>::KEY));
    mHarness.mPool.Release(context);
}

TEST_F(SQLRequestHooksTest, FailuresGoToThePoolsOwnReport)
{
    const std::int32_t code = 7;
    PerIoContext* context = mHarness.Run(JOB_SIGNAL, &code, sizeof(code));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->requestResult, 1u);
    mHarness.mPool.Release(context);
    std::lock_guard lock(mHarness.mPool.mLock);
    EXPECT_EQ(mHarness.mPool.mFailures, std::vector<std::string>{"2 -1 45000"});
    // The failure must not turn up in the harness's lines as well.
    for (const std::string& line : mHarness.Lines())
        EXPECT_EQ(line.find("IParam["), std::string::npos) << line;
}

TEST_F(SQLRequestHooksTest, ConnectionIsNotKeptAfterAnException)
{
    const std::int32_t record[3] = {1, 0, 0};
    // The exception must come back as requestResult 1, like a failed call, and not leave the pool.
    PerIoContext* failed = mHarness.Run(JOB_THROW, record, sizeof(record));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->requestResult, 1u);
    std::uint32_t busy = 0, free = 0, total = 0;
    mHarness.mPool.GetConnectionCount(busy, free, total);
    EXPECT_EQ(total, 0u); // its transaction was left open
    // With no connection left, this job can succeed only on a new one. The failed context is still
    // held meanwhile, so both are released at the end.
    PerIoContext* next = mHarness.Run(JOB_DOUBLE, record, sizeof(record));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->requestResult, 0u);
    mHarness.mPool.Release(failed);
    mHarness.mPool.Release(next);
}
} // namespace

namespace
{
TEST_F(SQLRequestHooksTest, JobThatLeftNothingBehindRunsAgainAfterALostConnection)
{
    const std::int32_t record[3] = {5, 0, 0};
    PerIoContext* context = mHarness.Run(JOB_LOST_UNCOMMITTED, record, sizeof(record));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->requestResult, 0u);
    // One lost try and one full try. The first doubling was rolled back, so 10 comes from the
    // second run.
    EXPECT_EQ(mHarness.mPool.mTries, 2);
    std::int32_t out[2];
    std::memcpy(out, context->buffer, sizeof(out));
    EXPECT_EQ(out[1], 10);
    mHarness.mPool.Release(context);
    std::lock_guard lock(mHarness.mPool.mLock);
    // A lost connection that the second try makes good is not reported as a failure.
    EXPECT_TRUE(mHarness.mPool.mFailures.empty());
}
} // namespace
