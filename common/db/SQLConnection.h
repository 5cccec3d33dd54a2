#pragma once
// Owner of one ODBC connection handle. Every connection has time limits: a database that stops answering, or a
// connect that reached no server, ends in a failure the caller handles like any other, never in a wait without
// end. A connection whose server could only be this process itself is refused (SelfConnect.h).
#include <sql.h>

#include <cstdint>

class cSQLEnvironment;

// Seconds; 0 leaves the driver's own (no limit).
struct sSQLTimeLimits
{
    std::uint32_t connectSeconds = 5; // the TCP connect
    std::uint32_t loginSeconds = 5;   // the whole connect with the server's greeting and the login
    std::uint32_t readSeconds = 60;   // each wait for the server's answer (a procedure's longest silence)
    std::uint32_t writeSeconds = 60;  // each wait to send
};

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
    // The limits of the connections made from now on in this process (the defaults until set).
    static void SetTimeLimits(const sSQLTimeLimits& limits);
    static sSQLTimeLimits GetTimeLimits();

    // Connects to the data source with the time limits. SQL_SUCCESS and SQL_SUCCESS_WITH_INFO connect; anything
    // else, or a server that could only be this process itself, disconnects and answers false.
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
