// The game-database worker loop against the private instance: results, log lines, ignored completions,
// slow calls on the injected clock, and a connection ended by the server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GameSrv/db/tests/TestSQLGame.h"

namespace
{
// Each test starts its own harness. A context that Run returns belongs to the test, which reads
// the answer from its buffer and then has to release it to the pool.
class SQLGameTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(mHarness.Start(0)) << "run scripts/db start and eval \"$(scripts/db env)\""; }
    cSQLGameHarness mHarness;
};

TEST_F(SQLGameTest, SuccessWithInformationIsSuccessAndNotLogged)
{
    // The answer needs 11 bytes: a 4-byte number, the 2-byte return code at offset 4, and at
    // offset 6 four characters with their terminator.
    const char record[11] = {};
    PerIoContext* context = mHarness.Run(TEST_WARNING, record, sizeof(record));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->requestResult, 0u);
    std::int32_t out = 0;
    std::memcpy(&out, context->buffer, sizeof(out));
    EXPECT_EQ(out, 5);
    // Starts as an error, so the code compared below must have come from the buffer.
    SQLRETURN result = SQL_ERROR;
    std::memcpy(&result, context->buffer + 4, sizeof(result));
    EXPECT_EQ(result, SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(context->buffer + 6, "a te");
    EXPECT_TRUE(mHarness.Lines().empty());
    mHarness.mPool.Release(context);
}

TEST_F(SQLGameTest, NoDataIsAFailureWithTheShortLine)
{
    const std::int32_t key = 1;
    PerIoContext* context = mHarness.Run(TEST_NO_ROWS, &key, sizeof(key));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->requestResult, 1u);
    // 100 is SQL_NO_DATA. It carries no diagnostic record, so the line ends after the return code.
    EXPECT_EQ(mHarness.Lines(), std::vector<std::string>{"cSQLGame::IParam[8194]:Returns[100]"});
    mHarness.mPool.Release(context);
}

TEST_F(SQLGameTest, SignalledErrorGivesTheTwoDiagnosticLines)
{
    const std::int32_t code = 9;
    PerIoContext* context = mHarness.Run(TEST_SIGNAL, &code, sizeof(code));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->requestResult, 1u);
    const std::vector<std::string> lines = mHarness.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 matches at the start of the line or not at all. The driver may put its
    // own words before the message, so the text is cut here and its end looked for separately.
    EXPECT_EQ(lines[0].rfind("cSQLGame::IParam[8195]:Returns[-1] - SQL Error State string[45000] Native Error "
                             "code[3001] SQL Error Text string[",
                             0),
              0u)
        << lines[0];
    EXPECT_NE(lines[0].find("test refusal]"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("cSQLGame::IParam[8195]:Returns[-1] - ODBCRowNumber[", 0), 0u) << lines[1];
    // These fields belong to SQL Server's diagnostics; with this database they are logged as 0 or
    // empty. The row number before them is left unchecked.
    EXPECT_NE(lines[1].find("] SSrvrLine[0] SSrvrMsgState[0] SSrvrSeverity[0] SSrvrProcname[] SSrvrSrvname[]"),
              std::string::npos)
        << lines[1];
    mHarness.mPool.Release(context);
}

TEST_F(SQLGameTest, ErrorAfterTheFirstRowSetIsAFailure)
{
    const char record[8] = {};
    PerIoContext* context = mHarness.Run(TEST_SIGNAL_AFTER_ROWS, record, sizeof(record));
    ASSERT_NE(context, nullptr);
    // The rows already read do not save the request: the later error decides its result.
    EXPECT_EQ(context->requestResult, 1u);
    EXPECT_TRUE(mHarness.HasLine("Native Error code[3002]"));
    mHarness.mPool.Release(context);
}

TEST_F(SQLGameTest, RowsBeyondTheBufferAreReportedAndTheRestKept)
{
    // Asks for 9000 rows. The buffer has 32768 bytes, 8 of them ahead of the rows, so 32760 / 4 =
    // 8190 numbers fit and the other 810 are dropped.
    const std::int32_t record[2] = {9000, 0};
    PerIoContext* context = mHarness.Run(TEST_SEQUENCE, record, sizeof(record));
    ASSERT_NE(context, nullptr);
    // Rows cut off are a warning in the log and not a failure, so a caller can tell only by the
    // count.
    EXPECT_EQ(context->requestResult, 0u);
    EXPECT_EQ(context->offset, cSQLGameHarness::BUFFER_SIZE);
    std::uint32_t count = 0;
    std::memcpy(&count, context->buffer + 4, sizeof(count));
    EXPECT_EQ(count, 8190u);
    EXPECT_EQ(mHarness.Lines(), std::vector<std::string>{"WARNING - cSQLGame::IParam[8200]:Rows stopped at 8190, the "
                                                         "next one does not fit the record (32768 bytes)"});
    mHarness.mPool.Release(context);
}

TEST_F(SQLGameTest, CodesWithoutHandlerFailAndLeaveTheBufferAlone)
{
    char record[64];
    // The 64 bytes run from 1 to 190 in steps of 3, none zero and no two alike, so a cleared or
    // shifted buffer cannot compare equal.
    for (std::size_t i = 0; i < sizeof(record); ++i)
        record[i] = static_cast<char>(i * 3 + 1);
    for (std::uint32_t code : {0x20A5u, 0x2000u, 0x20F4u, 0x1001u})
    {
        PerIoContext* context = mHarness.Run(code, record, sizeof(record));
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->requestResult, 1u) << code;
        EXPECT_EQ(context->offset, sizeof(record));
        EXPECT_EQ(std::memcmp(context->buffer, record, sizeof(record)), 0) << code;
        // The log has the code in decimal: 0x20A5 appears as 8357.
        EXPECT_TRUE(mHarness.HasLine("cSQLGame::IParam[" + std::to_string(code) + "]:Returns[-1] - SQL Error State"));
        mHarness.mPool.Release(context);
    }
}

TEST_F(SQLGameTest, HandlerExceptionIsAFailureAndTheWorkerGoesOn)
{
    const std::int32_t value = 0;
    PerIoContext* failed = mHarness.Run(TEST_THROW, &value, sizeof(value));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->requestResult, 1u);
    EXPECT_TRUE(mHarness.HasLine("cSQLGame::IParam[" + std::to_string(TEST_THROW) + "]:Exception[handler fault]"));
    // A second request on the same harness shows that the exception ended the one call and not the
    // worker.
    PerIoContext* next = mHarness.Run(TEST_WARNING, &value, sizeof(value));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->requestResult, 0u);
    mHarness.mPool.Release(failed);
    mHarness.mPool.Release(next);
}

TEST_F(SQLGameTest, ResultRefusedByTheOwnerGoesBackToThePool)
{
    // Returning false stands for an owner that does not take the result. No context comes back
    // then, so the test posts and waits for the log line instead of using Run.
    mHarness.mPool.SetCompletionTarget([](std::uintptr_t, PerIoContext*, std::uint32_t) { return false; });
    const std::int32_t value = 0;
    mHarness.Post(TEST_WARNING, &value, sizeof(value), sizeof(value));
    ASSERT_TRUE(mHarness.WaitLine("the result could not be posted"));
    // busy starts at 1, so the 0 expected below has to be written by the pool.
    std::uint32_t busy = 1, free = 0, total = 0;
    mHarness.mPool.GetIoContextCount(busy, free, total);
    EXPECT_EQ(busy, 0u);
    EXPECT_EQ(free, total);
}

TEST_F(SQLGameTest, ZeroByteCompletionIsIgnored)
{
    // One worker takes completions in order: the empty one is behind it when the second comes back.
    const std::int32_t value = 0;
    // The last argument is the byte count of the completion, here 0 although the record is there.
    // The worker leaves such a context alone, so the test still owns it and releases it at the
    // end.
    PerIoContext* ignored = mHarness.Post(TEST_WARNING, &value, sizeof(value), 0);
    PerIoContext* served = mHarness.Run(TEST_WARNING, &value, sizeof(value));
    ASSERT_NE(served, nullptr);
    EXPECT_TRUE(mHarness.DoneList().empty());
    EXPECT_EQ(mHarness.Last().key, cSQLGameHarness::KEY);
    EXPECT_EQ(mHarness.Last().bytes, sizeof(value));
    std::int32_t untouched = -1;
    std::memcpy(&untouched, ignored->buffer, sizeof(untouched));
    // The handler would have put 5 here; the 0 that was sent shows it did not run.
    EXPECT_EQ(untouched, 0);
    mHarness.mPool.Release(served);
    mHarness.mPool.Release(ignored);
}

TEST_F(SQLGameTest, OnlyCallsOverThirtySecondsAreReported)
{
    cManualClock clock;
    // The handler reaches the clock through this pointer, so the delay is made on the clock
    // without a real wait. The clock must outlive both calls.
    gTestSlowClock = &clock;
    // Both sides of the limit: exactly 30000 ms is not reported, 30001 is, so the log holds one
    // line.
    for (std::uint32_t ms : {30'000u, 30'001u})
    {
        PerIoContext* context = mHarness.Run(TEST_SLOW, &ms, sizeof(ms));
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->requestResult, 0u);
        mHarness.mPool.Release(context);
    }
    EXPECT_EQ(mHarness.Lines(), std::vector<std::string>{"QUERY - cSQLGame::iParam(=8197) Delay Time(=30001)"});
}

TEST_F(SQLGameTest, ConnectionEndedByTheServerIsReplaced)
{
    // Eight bytes, as the connection's id is written back over the request as a 64-bit number.
    const std::int64_t zero = 0;
    PerIoContext* first = mHarness.Run(TEST_CONNECTION, &zero, sizeof(zero));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->requestResult, 0u);
    std::int64_t id = 0;
    std::memcpy(&id, first->buffer, sizeof(id));
    mHarness.mPool.Release(first);
    ASSERT_GT(id, 0);

    // The kill needs a connection of its own; the worker's is idle at this point, since its first
    // request has been answered.
    cTestConnection killer;
    ASSERT_TRUE(killer.Connected());
    ASSERT_TRUE(killer.Run(("KILL CONNECTION " + std::to_string(id)).c_str()));

    PerIoContext* second = mHarness.Run(TEST_CONNECTION, &zero, sizeof(zero));
    ASSERT_NE(second, nullptr);
    // The request that meets the dead connection is itself served, so the caller sees no failure.
    EXPECT_EQ(second->requestResult, 0u);
    std::int64_t replacement = 0;
    std::memcpy(&replacement, second->buffer, sizeof(replacement));
    EXPECT_NE(replacement, id);
    EXPECT_GT(replacement, 0);
    // One lost connection is replaced at once; it is no outage.
    EXPECT_FALSE(mHarness.HasLine("cannot be reached"));
    mHarness.mPool.Release(second);
    std::uint32_t busy = 0, free = 0, total = 0;
    mHarness.mPool.GetConnectionCount(busy, free, total);
    // One in total: the new connection took the place of the dead one and was not added beside it.
    EXPECT_EQ(total, 1u);
}
} // namespace
