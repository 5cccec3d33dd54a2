#include <gtest/gtest.h>

#include "common/tests/TestConnection.h"

namespace
{
// The process's limits for one test, the defaults again after it.
class cLimitsFor
{
public:
    explicit cLimitsFor(const sSQLTimeLimits& limits) { cSQLConnection::SetTimeLimits(limits); }
    ~cLimitsFor() { cSQLConnection::SetTimeLimits({}); }
};
} // namespace

// A server that stops answering ends the call with a communication error once the read limit passes, instead of
// holding the worker; within the limit the same call answers.
TEST(SQLConnection, ReadLimitEndsACallTheServerDoesNotAnswer)
{
    sSQLTimeLimits limits;
    limits.readSeconds = 1;
    const cLimitsFor scope(limits);
    cTestConnection connection;
    ASSERT_TRUE(connection.Connected());
    EXPECT_EQ(connection.Scalar("SELECT 7"), 7);
    SQLHSTMT statement = connection.Statement().GetHandle();
    EXPECT_FALSE(SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("DO SLEEP(3)")),
                                             SQL_NTS)));
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, nullptr, 0, &length);
    EXPECT_STREQ(reinterpret_cast<const char*>(state), "08S01");

    cSQLConnection::SetTimeLimits({});
    cTestConnection patient;
    ASSERT_TRUE(patient.Connected());
    EXPECT_TRUE(patient.Run("DO SLEEP(2)"));
}
