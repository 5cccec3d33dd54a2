#pragma once
// The own connection of one offline maintenance operation: environment, connection and statement, opened with the
// data source and login and released (statement, connection, environment) when it goes out of scope.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>

#include "common/db/SQLConnection.h"
#include "common/db/SQLEnvironment.h"
#include "common/db/SQLStatement.h"

namespace maintenance
{
inline bool Succeeded(SQLRETURN result)
{
    return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO;
}

// One operation's own connection; members go in reverse order: statement, connection, environment.
struct Link
{
    cSQLEnvironment environment;
    cSQLConnection connection;
    cSQLStatement statement;

    bool Open(const char* dataSource, const char* user, const char* password)
    {
        return SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment.mHandle) == SQL_SUCCESS &&
               Succeeded(SQLSetEnvAttr(environment.mHandle, SQL_ATTR_ODBC_VERSION,
                                       reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) &&
               connection.AllocConnect(environment) && connection.Connect(dataSource, user, password) &&
               statement.AllocStmt(connection);
    }
    SQLRETURN Execute(const char* text)
    {
        return SQLExecDirect(statement.GetHandle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
    }
    // The first column of the current result set's next row.
    bool FetchInt(std::int32_t& value)
    {
        SQLLEN indicator = 0;
        return Succeeded(SQLFetch(statement.GetHandle())) &&
               Succeeded(SQLGetData(statement.GetHandle(), 1, SQL_C_SLONG, &value, 0, &indicator)) &&
               indicator != SQL_NULL_DATA;
    }
    bool Count(const char* query, std::int32_t& value)
    {
        value = 0;
        const bool counted = Succeeded(Execute(query)) && FetchInt(value);
        statement.DrainResults();
        return counted;
    }
};

} // namespace maintenance
