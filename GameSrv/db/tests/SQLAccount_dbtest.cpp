// The member-database pool: its own log texts (one diagnostic line, its stop lines).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameSrv/db/tests/TestSQLGame.h"

namespace
{
// Sends a pool of cSQLAccount a code it does not handle and compares the log with exact texts,
// first for the failed call and then for the shutdown. The context goes back to the pool before
// the stop, and the log is cleared between the two comparisons so that the second sees the stop's
// lines alone.
TEST(SQLAccountTest, FailedCallIsOneLineAndTheStopIsLogged)
{
    cSQLPoolHarness<cSQLAccount> harness;
    ASSERT_TRUE(harness.Start(0, "NYRA_MEMBERDB"));
    const char record[12] = {};
    // The code appears in decimal in the log: 0x2001 is 8193.
    PerIoContext* context = harness.Run(0x2001, record, sizeof(record)); // not a member-database code
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->requestResult, 1u);
    EXPECT_EQ(harness.Lines(), std::vector<std::string>{"cSQLAccount::IParam[8193]:Returns[-1] - SQL Error State "
                                                        "string[] Native Error code[0] SQL Error Text string[]"});
    harness.mPool.Release(context);

    harness.ClearLines();
    harness.mPool.Shutdown();
    EXPECT_EQ(harness.Lines(),
              (std::vector<std::string>{
                  "cSQLAccount - Have received a request from the manager to stop the game server is shutting down.",
                  "cSQLAccount - IoContextPool Working Set Size (=1), Quota Paged Pool Usage (=0), Quota None Paged Pool "
                  "Usage (=1).",
                  "cSQLAccount - Shutdown has completed."}));
}
} // namespace
