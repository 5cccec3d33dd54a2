#include <gtest/gtest.h>

#include "common/DbSecrets.h"
#include "common/db/SQLTimeLimitsSetting.h"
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

// The limits are settings of the database login's file; a bad value sets nothing.
TEST(SQLConnection, TimeLimitsFromTheLoginFile)
{
    const cLimitsFor scope({});
    std::string error;
    ASSERT_TRUE(SetSQLTimeLimits(cDbSecrets::Parse("DB_USER: u\nDB_READ_SECONDS: 7\nDB_CONNECT_SECONDS: 2\n"), error));
    EXPECT_EQ(cSQLConnection::GetTimeLimits().readSeconds, 7u);
    EXPECT_EQ(cSQLConnection::GetTimeLimits().connectSeconds, 2u);
    EXPECT_EQ(cSQLConnection::GetTimeLimits().loginSeconds, sSQLTimeLimits{}.loginSeconds);
    for (const char* bad : {"DB_READ_SECONDS: 0\n", "DB_LOGIN_SECONDS: 3601\n", "DB_WRITE_SECONDS: soon\n"})
    {
        EXPECT_FALSE(SetSQLTimeLimits(cDbSecrets::Parse(bad), error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(cSQLConnection::GetTimeLimits().readSeconds, 7u);
}
