/*
 * Opens, watches and closes a single ODBC connection through the driver manager. Connect copies
 * the process-wide time limits, takes the connect lock, turns down a data source that leads back
 * to this process, and only then hands the driver a connection string built from the login and the
 * limits. A handle must have been allocated before either connect call. The result is kept in
 * mConnected, which decides whether a later Disconnect has anything to end.
 */
#include "common/db/SQLConnection.h"

#include <odbcinst.h>
#include <sqlext.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "common/DbSecrets.h"
#include "common/db/SQLEnvironment.h"
#include "common/db/SelfConnect.h"

namespace
{
// The driver manager looks up its configuration files in a static buffer while it connects, so connects of several
// threads are made one at a time; requests on open connections go on meanwhile.
std::mutex gConnectLock;
// Guards gLimits alone, so reading or changing the limits does not wait for a connect that holds
// gConnectLock.
std::mutex gLimitsLock;
sSQLTimeLimits gLimits;

// A connection string value in braces, so that it may hold ';' and '='; a '}' inside is doubled.
std::string Braced(const char* value)
{
    std::string text = "{";
    // For example, the value a;b}c becomes {a;b}}c}, which the driver manager reads back as the
    // original text.
    for (const char* c = value; *c; ++c)
        text += *c == '}' ? std::string("}}") : std::string(1, *c);
    return text + "}";
}

std::string DataSourceValue(const char* dataSource, const char* key)
{
    char value[256] = {};
    // A missing key gives the empty default, and a value is cut to fit the 256 bytes with its
    // terminator.
    SQLGetPrivateProfileString(dataSource, key, "", value, sizeof(value), "odbc.ini");
    return value;
}

// The data source's server could be reached only by a connection to oneself.
bool OnlyItselfAt(const char* dataSource, const sSQLTimeLimits& limits)
{
    // A missing or non-numeric Port parses as 0. Like 70000, that fails the range test below, so
    // the answer is false and Connect goes on.
    const unsigned long port = std::strtoul(DataSourceValue(dataSource, "Port").c_str(), nullptr, 10);
    return port > 0 && port <= 0xFFFF &&
           !ReachesOtherThanItself(DataSourceValue(dataSource, "Server"), static_cast<std::uint16_t>(port),
                                   static_cast<int>(limits.connectSeconds * 1000));
}
} // namespace

void cSQLConnection::SetTimeLimits(const sSQLTimeLimits& limits)
{
    std::lock_guard lock(gLimitsLock);
    gLimits = limits;
}

sSQLTimeLimits cSQLConnection::GetTimeLimits()
{
    std::lock_guard lock(gLimitsLock);
    return gLimits;
}

cSQLConnection::~cSQLConnection()
{
    FreeConnect();
}

bool cSQLConnection::AllocConnect(SQLHENV environment)
{
    // The new handle overwrites mHandle, so a handle already held has to be freed with FreeConnect
    // first.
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
    // ODBC does not free the handle of an open connection, so the disconnect has to come first.
    Disconnect();
    SQLFreeHandle(SQL_HANDLE_DBC, mHandle);
    mHandle = SQL_NULL_HDBC;
}

bool cSQLConnection::Connect(const char* dataSource, const char* user, const char* password)
{
    const sSQLTimeLimits limits = GetTimeLimits();
    std::lock_guard lock(gConnectLock);
    if (OnlyItselfAt(dataSource, limits))
        return false;
    // The login timeout counts only when set before the connect. ODBC takes the number itself in
    // the pointer argument, not an address.
    SQLSetConnectAttr(mHandle, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN{limits.loginSeconds}), 0);
    // The driver's own keys for the limits it has no attribute for.
    std::string text = "DSN=" + std::string(dataSource) + ";UID=" + Braced(user) + ";PWD=" + Braced(password) +
                       ";CONN_TIMEOUT=" + std::to_string(limits.connectSeconds) +
                       ";READ_TIMEOUT=" + std::to_string(limits.readSeconds) +
                       ";WRITE_TIMEOUT=" + std::to_string(limits.writeSeconds) + ";";
    const SQLRETURN result = SQLDriverConnect(mHandle, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                              nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    // The text holds the password in clear, so it is wiped whether or not the connect worked.
    WipeSecret(text);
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
    // When the attribute cannot be read the answer is false, so false does not prove that the
    // connection is alive.
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(mHandle, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)))
        return false;
    return dead == SQL_CD_TRUE;
}

void cSQLConnection::Disconnect()
{
    if (mHandle != SQL_NULL_HDBC && mConnected)
        SQLDisconnect(mHandle);
    // Clearing the flag makes a second call do nothing; the handle stays allocated.
    mConnected = false;
}
