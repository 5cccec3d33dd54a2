#include "common/db/SQLConnection.h"

#include <sqlext.h>

#include <mutex>

#include "common/db/SQLEnvironment.h"

namespace
{
// The driver manager looks up its configuration files in a static buffer while it connects, so connects of several
// threads are made one at a time; requests on open connections go on meanwhile.
std::mutex gConnectLock;
} // namespace

cSQLConnection::~cSQLConnection()
{
    FreeConnect();
}

bool cSQLConnection::AllocConnect(SQLHENV environment)
{
    return SQLAllocHandle(SQL_HANDLE_DBC, environment, &mHandle) == SQL_SUCCESS;
}

bool cSQLConnection::AllocConnect(const cSQLEnvironment& environment)
{
    return AllocConnect(environment.mHandle);
}

void cSQLConnection::FreeConnect()
{
    if (mHandle == SQL_NULL_HDBC)
        return;
    Disconnect();
    SQLFreeHandle(SQL_HANDLE_DBC, mHandle);
    mHandle = SQL_NULL_HDBC;
}

bool cSQLConnection::Connect(const char* dataSource, const char* user, const char* password)
{
    std::lock_guard lock(gConnectLock);
    const SQLRETURN result = SQLConnect(mHandle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(dataSource)), SQL_NTS,
                                        reinterpret_cast<SQLCHAR*>(const_cast<char*>(user)), SQL_NTS,
                                        reinterpret_cast<SQLCHAR*>(const_cast<char*>(password)), SQL_NTS);
    mConnected = SQL_SUCCEEDED(result);
    if (!mConnected)
        SQLDisconnect(mHandle);
    return mConnected;
}

bool cSQLConnection::DriverConnect(const char* connectionString, SQLSMALLINT length, char* outString,
                                   SQLSMALLINT outSize, SQLSMALLINT* outLength)
{
    std::lock_guard lock(gConnectLock);
    const SQLRETURN result =
        SQLDriverConnect(mHandle, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString)), length,
                         reinterpret_cast<SQLCHAR*>(outString), outSize, outLength, SQL_DRIVER_NOPROMPT);
    mConnected = SQL_SUCCEEDED(result);
    if (!mConnected)
        SQLDisconnect(mHandle);
    return mConnected;
}

bool cSQLConnection::IsDead()
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(mHandle, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)))
        return false;
    return dead == SQL_CD_TRUE;
}

void cSQLConnection::Disconnect()
{
    if (mHandle != SQL_NULL_HDBC && mConnected)
        SQLDisconnect(mHandle);
    mConnected = false;
}
