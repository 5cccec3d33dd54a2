#pragma once
// The tests' way to the private instance: the programs' login from the secrets file that NYRA_DB_SECRET names
// (scripts/db env), and a connected statement on a data source.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "common/db/SQLConnection.h"
#include "common/db/SQLEnvironment.h"
#include "common/db/SQLStatement.h"

struct TestDbLogin
{
    std::string user;
    std::string password;
};

inline TestDbLogin ReadTestDbLogin()
{
    TestDbLogin login;
    const char* path = std::getenv("NYRA_DB_SECRET");
    std::ifstream in(path ? path : "");
    std::string line;
    while (std::getline(in, line))
    {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        if (line.compare(0, colon, "DB_USER") == 0)
            login.user = value;
        else if (line.compare(0, colon, "DB_PASSWORD") == 0)
            login.password = value;
    }
    return login;
}

// One connection with one statement, for tests that drive the binding layer or the server directly.
class cTestConnection
{
public:
    explicit cTestConnection(const char* dataSource = "NYRA_GAMEDB")
    {
        const TestDbLogin login = ReadTestDbLogin();
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &mEnvironment.mHandle);
        SQLSetEnvAttr(mEnvironment.mHandle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        mConnected = mConnection.AllocConnect(mEnvironment) &&
                     mConnection.Connect(dataSource, login.user.c_str(), login.password.c_str()) &&
                     mStatement.AllocStmt(mConnection);
    }
    bool Connected() const { return mConnected; }
    cSQLStatement& Statement() { return mStatement; }
    cSQLConnection& Connection() { return mConnection; }

    // Runs a statement that returns nothing; true on success.
    bool Run(const char* sql)
    {
        const SQLRETURN result = SQLExecDirect(mStatement.GetHandle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
        mStatement.DrainResults();
        return SQL_SUCCEEDED(result);
    }

    // The first column of the first row as a 32-bit integer; -1 when the query gives no row.
    std::int32_t Scalar(const char* query)
    {
        SQLHSTMT statement = mStatement.GetHandle();
        std::int32_t value = -1;
        SQLLEN indicator = 0;
        if (SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query)), SQL_NTS)) &&
            SQL_SUCCEEDED(SQLFetch(statement)))
            SQLGetData(statement, 1, SQL_C_SLONG, &value, 0, &indicator);
        mStatement.DrainResults();
        return value;
    }

private:
    cSQLEnvironment mEnvironment;
    cSQLConnection mConnection;
    cSQLStatement mStatement;
    bool mConnected = false;
};
