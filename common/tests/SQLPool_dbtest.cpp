// The connection pool and the ODBC wrappers against the private instance.
#include <gtest/gtest.h>

#include <string>

#include "common/db/SQLPool.h"
#include "common/tests/TestConnection.h"

namespace
{
// Each connection is counted either busy or free, and the two add up to the total. Releasing moves
// one from busy to free; discarding takes it out of the total, here from 3 to 2.
TEST(SQLPoolTest, CountsStayBalancedOverAcquiresReleasesAndDiscards)
{
    const TestDbLogin login = ReadTestDbLogin();
    cSQLPool pool;
    ASSERT_TRUE(pool.Initialize("NYRA_GAMEDB", login.user.c_str(), login.password.c_str(), 1));
    SQLContext* a = pool.AcquireConnection();
    SQLContext* b = pool.AcquireConnection();
    SQLContext* c = pool.AcquireConnection();
    ASSERT_TRUE(a && b && c);
    std::uint32_t busy = 0, free = 0, total = 0;
    pool.GetConnectionCount(busy, free, total);
    EXPECT_EQ(busy, 3u);
    EXPECT_EQ(free, 0u);
    EXPECT_EQ(total, 3u);

    pool.ReleaseConnection(a);
    pool.ReleaseConnection(b);
    pool.DiscardConnection(c);
    pool.GetConnectionCount(busy, free, total);
    EXPECT_EQ(busy, 0u);
    EXPECT_EQ(free, 2u);
    EXPECT_EQ(total, 2u);

    // A kept connection comes back as it was: connected, its statement usable.
    SQLContext* again = pool.AcquireConnection();
    // Either released connection will do; the order in which the pool hands them out is not fixed
    // by this test.
    ASSERT_TRUE(again == a || again == b);
    EXPECT_EQ(again->statement->Echo("kept"), SQL_SUCCESS);
    EXPECT_FALSE(again->connection->IsDead());
    pool.ReleaseConnection(again);

    pool.Shutdown();
    pool.GetConnectionCount(busy, free, total);
    EXPECT_EQ(busy + free + total, 0u);
    // A second Shutdown has nothing left to close and must pass quietly.
    pool.Shutdown();
}

// Tries both sides of the limit: a text of exactly MAX_LOGIN_TEXT characters is accepted, one more
// is refused.
TEST(SQLPoolTest, RefusesLoginTextsLongerThanTheirFields)
{
    const std::string longest(cSQLPool::MAX_LOGIN_TEXT, 'x');
    const std::string tooLong(cSQLPool::MAX_LOGIN_TEXT + 1, 'x');
    cSQLPool pool;
    EXPECT_FALSE(pool.Initialize("NYRA_GAMEDB", "user", tooLong.c_str(), 0));
    cSQLPool other;
    // Succeeds although the login does not exist, so a true result here says nothing about the
    // login; the failure shows only when a connection is asked for.
    EXPECT_TRUE(other.Initialize("NYRA_GAMEDB", longest.c_str(), longest.c_str(), 0));
    EXPECT_EQ(other.AcquireConnection(), nullptr); // no such login
}

TEST(SQLPoolTest, ConnectionEndedByTheServerReadsDead)
{
    // Two connections, because the one to be ended first has to tell its server id, and the other
    // then ends it by that id.
    cTestConnection victim;
    cTestConnection killer;
    ASSERT_TRUE(victim.Connected() && killer.Connected());
    EXPECT_FALSE(victim.Connection().IsDead());
    SQLBIGINT id = 0;
    SQLLEN indicator = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(victim.Statement().GetHandle(),
                                            reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT CONNECTION_ID()")), SQL_NTS)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(victim.Statement().GetHandle())));
    SQLGetData(victim.Statement().GetHandle(), 1, SQL_C_SBIGINT, &id, 0, &indicator);
    // Finishes the SELECT's results, so that the later Echo fails because of the lost connection
    // and not because of an open cursor.
    victim.Statement().DrainResults();
    ASSERT_TRUE(killer.Run(("KILL CONNECTION " + std::to_string(id)).c_str()));
    EXPECT_NE(victim.Statement().Echo("gone"), SQL_SUCCESS);
    // Asked after a call has failed. The test does not promise that the loss is noticed before the
    // connection is used again.
    EXPECT_TRUE(victim.Connection().IsDead());
}

// The wrappers start with null handles, and the freeing calls must leave them null, so cleaning up
// needs no check of whether a connection was ever made.
TEST(SQLWrapperTest, FreeingWithoutAHandleDoesNothing)
{
    cSQLConnection connection;
    connection.FreeConnect();
    connection.Disconnect();
    cSQLStatement statement;
    statement.FreeStmt();
    EXPECT_EQ(connection.GetHandle(), nullptr);
    EXPECT_EQ(statement.GetHandle(), nullptr);
}
} // namespace
