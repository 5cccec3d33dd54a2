/*
 * Lends ODBC connections to worker threads and takes them back. Records sit on one of two doubly
 * linked lists, busy or free, and mLock guards both lists and the three counts. Acquiring moves a
 * record from free to busy, or makes a new one when none is free; releasing moves it back, and
 * discarding destroys it. Slow work such as connecting and disconnecting is done outside the lock,
 * while the record is on neither list.
 */
#include "common/db/SQLPool.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <thread>

cSQLPool::~cSQLPool()
{
    cSQLPool::Shutdown();
}

bool cSQLPool::Initialize(const char* dataSource, const char* user, const char* password,
                          std::uint32_t threadsPerProcessor)
{
    // A text of 259 characters passes and one of 260 is refused. The check comes before any member
    // changes.
    if (std::strlen(dataSource) > MAX_LOGIN_TEXT || std::strlen(user) > MAX_LOGIN_TEXT ||
        std::strlen(password) > MAX_LOGIN_TEXT)
        return false;
    mEnvironment = std::make_unique<cSQLEnvironment>();
    mDataSource = dataSource;
    mUser = user;
    mPassword = password;
    if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &mEnvironment->mHandle) != SQL_SUCCESS)
        return false;
    // The ODBC version has to be set before a connection handle can be allocated from the
    // environment.
    if (SQLSetEnvAttr(mEnvironment->mHandle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0) !=
        SQL_SUCCESS)
        return false;
    // Comes last because the workers connect with the environment and the login stored above.
    return Create(0, threadsPerProcessor);
}

SQLContext* cSQLPool::CreateConnection()
{
    return CreateConnectionWith(std::make_unique<cSQLStatement>());
}

SQLContext* cSQLPool::CreateConnectionWith(std::unique_ptr<cSQLStatement> statement)
{
    // There is no environment before Initialize or after Shutdown.
    if (!mEnvironment)
        return nullptr;
    auto connection = std::make_unique<cSQLConnection>();
    if (!connection->AllocConnect(*mEnvironment))
        return nullptr;
    // An unreachable server must not hold a worker for minutes: the connection's time limits end the try.
    if (!connection->Connect(mDataSource.c_str(), mUser.c_str(), mPassword.c_str()) ||
        !statement->AllocStmt(*connection))
        return nullptr;
    // From here the record owns both objects through plain pointers, and DestroyConnection has to
    // delete them.
    auto* context = new SQLContext{connection.release(), statement.release(), nullptr, nullptr};
    cCSLock lock(mLock);
    ++mTotalCount;
    return context;
}

void cSQLPool::DestroyConnection(SQLContext*& context)
{
    if (!context)
        return;
    // The statement belongs to the connection, so it goes first. The record must already be off
    // both lists, or a list would keep a pointer to freed memory.
    delete context->statement;
    delete context->connection;
    delete context;
    context = nullptr;
    cCSLock lock(mLock);
    --mTotalCount;
}

void cSQLPool::GetConnectionCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total)
{
    cCSLock lock(mLock);
    busy = mBusyCount;
    free = mFreeCount;
    total = mTotalCount;
}

SQLContext* cSQLPool::AcquireConnection()
{
    SQLContext* context = nullptr;
    {
        cCSLock lock(mLock);
        if (mFreeHead)
        {
            // Push adds at the head too, so the record released last is reused first.
            context = mFreeHead;
            Unlink(mFreeHead, context);
            --mFreeCount;
        }
    }
    // Connecting happens outside the lock: a slow connect must not hold up the other workers.
    if (!context && !(context = CreateConnection()))
        return nullptr;
    // Between the two locked parts the record is on neither list, so busy plus free can be less
    // than the total for a moment.
    cCSLock lock(mLock);
    Push(mBusyHead, context);
    ++mBusyCount;
    return context;
}

void cSQLPool::ReleaseConnection(SQLContext* context)
{
    // Done while the record is still the caller's alone, so the lock is not held during the
    // driver's work.
    context->statement->Reset();
    cCSLock lock(mLock);
    Unlink(mBusyHead, context);
    --mBusyCount;
    Push(mFreeHead, context);
    ++mFreeCount;
}

void cSQLPool::DiscardConnection(SQLContext* context)
{
    {
        cCSLock lock(mLock);
        Unlink(mBusyHead, context);
        --mBusyCount;
    }
    // Outside the locked block, so a slow disconnect does not hold up other workers.
    DestroyConnection(context);
}

void cSQLPool::WorkerThread()
{
    std::uintptr_t key = 0;
    PerIoContext* overlapped = nullptr;
    std::uint32_t bytes = 0;
    while (GetQueuedCompletion(key, overlapped, bytes) && overlapped != EXIT_MARKER)
    {
        if (!overlapped || bytes == 0)
            continue;
        SQLContext* context = AcquireConnection();
        if (!context)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(RETRY_MS));
            PostCompletion(key, overlapped, bytes);
            continue;
        }
        ReleaseConnection(context);
    }
}

void cSQLPool::Shutdown()
{
    // The workers must have ended before the records they may be using are destroyed below.
    cThreadPool::Shutdown();
    SQLContext* doomed = nullptr;
    {
        cCSLock lock(mLock);
        // Both lists are emptied into a local one, so that the disconnects run without the lock.
        for (SQLContext** head : {&mBusyHead, &mFreeHead})
        {
            while (*head)
            {
                SQLContext* context = *head;
                Unlink(*head, context);
                Push(doomed, context);
            }
        }
        // mTotalCount is left alone here because each DestroyConnection below lowers it by one.
        mBusyCount = mFreeCount = 0;
    }
    while (doomed)
    {
        SQLContext* context = doomed;
        Unlink(doomed, context);
        DestroyConnection(context);
    }
    // The environment goes after the last connection allocated from it.
    mEnvironment.reset();
    ForgetLogin();
}

void cSQLPool::ForgetLogin()
{
    // The password must not linger in freed memory.
    std::fill(mPassword.begin(), mPassword.end(), '\0');
    mPassword.clear();
    mUser.clear();
    mDataSource.clear();
}

void cSQLPool::Unlink(SQLContext*& head, SQLContext* context)
{
    // No prev means the record is first, so the head moves instead. In A, B, C, unlinking B joins
    // A and C, while unlinking A makes B the head. The caller must pass the head of the list that
    // holds the record.
    if (context->prev)
        context->prev->next = context->next;
    else
        head = context->next;
    if (context->next)
        context->next->prev = context->prev;
    context->next = context->prev = nullptr;
}

void cSQLPool::Push(SQLContext*& head, SQLContext* context)
{
    context->prev = nullptr;
    context->next = head;
    if (head)
        head->prev = context;
    head = context;
}
