#pragma once
// Owner of one ODBC connection handle.
#include <sql.h>

class cSQLEnvironment;

class cSQLConnection
{
public:
    cSQLConnection() = default;
    // Disconnects and frees the handle when set.
    virtual ~cSQLConnection();
    cSQLConnection(const cSQLConnection&) = delete;
    cSQLConnection& operator=(const cSQLConnection&) = delete;

    // True only when the allocation returns SQL_SUCCESS.
    virtual bool AllocConnect(SQLHENV environment);
    virtual bool AllocConnect(const cSQLEnvironment& environment);
    virtual void FreeConnect();
    // SQL_SUCCESS and SQL_SUCCESS_WITH_INFO connect; anything else disconnects and answers false.
    virtual bool Connect(const char* dataSource, const char* user, const char* password);
    // Connects by connection string, never prompting; same result rule as Connect.
    virtual bool DriverConnect(const char* connectionString, SQLSMALLINT length, char* outString,
                               SQLSMALLINT outSize, SQLSMALLINT* outLength);
    // The driver's connection-dead attribute.
    virtual bool IsDead();
    virtual void Disconnect();

    SQLHDBC GetHandle() const { return mHandle; }

private:
    SQLHDBC mHandle = SQL_NULL_HDBC;
    bool mConnected = false;
};
