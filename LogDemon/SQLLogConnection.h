#pragma once
// One connection of the log-database pool with its statement. A worker keeps it between jobs and makes it
// again only after the server was lost.
#include <sql.h>
#include <sqlext.h>

#include <string>

#include "LogDemon/SQLLogStmt.h"

class cSQLLogConnection
{
public:
    static constexpr SQLUINTEGER LOGIN_TIMEOUT_S = 5;

    explicit cSQLLogConnection(SQLHENV environment) : mEnvironment(environment) {}
    ~cSQLLogConnection() { Disconnect(); }
    cSQLLogConnection(const cSQLLogConnection&) = delete;
    cSQLLogConnection& operator=(const cSQLLogConnection&) = delete;

    bool Connect(const std::string& dataSource, const std::string& user, const std::string& password);
    void Disconnect();
    bool IsConnected() const { return mStatement.GetHandle() != SQL_NULL_HSTMT; }
    // The driver's view of the connection after a failure.
    bool IsDead() const;
    // Autocommit on or off; false when the driver refuses.
    bool SetAutoCommit(bool on);
    bool Commit();

    cSQLLogStmt& Statement() { return mStatement; }

private:
    SQLHENV mEnvironment;
    SQLHDBC mConnection = SQL_NULL_HDBC;
    cSQLLogStmt mStatement;
};
