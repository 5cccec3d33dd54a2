#pragma once
// Owner of one ODBC environment handle; the connection pool allocates the handle into it.
#include <sql.h>

class cSQLEnvironment
{
public:
    cSQLEnvironment() = default;
    virtual ~cSQLEnvironment();
    cSQLEnvironment(const cSQLEnvironment&) = delete;
    cSQLEnvironment& operator=(const cSQLEnvironment&) = delete;

    SQLHENV mHandle = SQL_NULL_HENV;
};
