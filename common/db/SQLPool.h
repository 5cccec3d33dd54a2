#pragma once
// A worker thread pool with a pool of ODBC connections. A connection record keeps its connection and its
// statement between requests; it is replaced only when the connection is lost, so the workers never wait on
// each other or on the driver manager for a connect.
#include <sql.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/CSLock.h"
#include "common/db/SQLConnection.h"
#include "common/db/SQLEnvironment.h"
#include "common/db/SQLStatement.h"
#include "common/db/ThreadPool.h"

struct SQLContext
{
    cSQLConnection* connection;
    cSQLStatement* statement;
    SQLContext* next;
    SQLContext* prev;
};

class cSQLPool : public cThreadPool
{
public:
    // Longest data source name, login name or password that Initialize accepts.
    static constexpr std::size_t MAX_LOGIN_TEXT = 259;
    static constexpr std::uint32_t RETRY_MS = 10;

    cSQLPool() = default;
    ~cSQLPool() override;

    // Ends the workers, then destroys every connection record and the environment; forgets the login.
    void Shutdown() override;
    // Base worker: takes a connection for each request and gives it back; with none to be had the request is
    // posted again after RETRY_MS.
    void WorkerThread() override;
    // A connected record with a statement, or null; counted in the total.
    virtual SQLContext* CreateConnection();
    virtual void DestroyConnection(SQLContext*& context);
    virtual void GetConnectionCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total);
    // Environment (ODBC 3) and workers; connections are made by the workers when first needed. False when a
    // text is longer than MAX_LOGIN_TEXT or an ODBC step fails.
    virtual bool Initialize(const char* dataSource, const char* user, const char* password,
                            std::uint32_t threadsPerProcessor);

    // A free record (still connected) or a new one; null when no connection can be made.
    SQLContext* AcquireConnection();
    // Back to the free list, connected, its statement closed and unbound.
    void ReleaseConnection(SQLContext* context);
    // A record whose connection is lost: destroyed instead of being kept.
    void DiscardConnection(SQLContext* context);

protected:
    // CreateConnection with the statement class of the derived pool.
    SQLContext* CreateConnectionWith(std::unique_ptr<cSQLStatement> statement);

private:
    static void Unlink(SQLContext*& head, SQLContext* context);
    static void Push(SQLContext*& head, SQLContext* context);
    void ForgetLogin();

    cCriticalSection mLock;
    std::unique_ptr<cSQLEnvironment> mEnvironment;
    SQLContext* mBusyHead = nullptr;
    SQLContext* mFreeHead = nullptr;
    std::uint32_t mBusyCount = 0;
    std::uint32_t mFreeCount = 0;
    std::uint32_t mTotalCount = 0;
    std::string mDataSource;
    std::string mUser;
    std::string mPassword;
};
