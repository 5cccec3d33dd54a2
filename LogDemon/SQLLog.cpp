#include "LogDemon/SQLLog.h"

#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include "LogDemon/DailyLog.h"
#include "LogDemon/LogJobTable.h"
#include "LogDemon/LogRecordView.h"
#include "LogDemon/SQLLogStmt.h"
#include "common/db/SQLConnection.h"

namespace
{
bool Succeeded(SQLRETURN ret) { return ret == SQL_SUCCESS || ret == SQL_SUCCESS_WITH_INFO; }

// Failure-log texts are one line each: control characters from the driver's text become blanks.
std::string OneLine(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, ' ');
    return text;
}

void WriteRefusal(std::uint32_t job, SQLRETURN ret, const cSQLLogStmt& statement)
{
    char line[1024];
    if (ret == SQL_NO_DATA)
    {
        std::snprintf(line, sizeof(line), "cSQLLog::lParam[%d]:Returns[%d]", static_cast<int>(job), ret);
    }
    else
    {
        const SQLDiagnostic diagnostic = statement.ReadDiagnostic();
        std::snprintf(line, sizeof(line),
                      "cSQLLog::lParam[%d]:Returns[%d] - SQL Error State string[%s] - Native Error code[%d] - SQL "
                      "Error Text string[%s]",
                      static_cast<int>(job), static_cast<int>(static_cast<std::int16_t>(ret)), diagnostic.state,
                      static_cast<int>(diagnostic.nativeError), OneLine(diagnostic.message).c_str());
    }
    cDailyLog::WriteFailure(line);
}

bool IsEntryJob(std::uint32_t job) { return job == eLOG_JOB_DROPITEM_EVENT || job == eLOG_JOB_INFCASH_EVENT; }

bool SetAutoCommit(SQLHDBC connection, bool on)
{
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    return Succeeded(SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0));
}
} // namespace

cSQLLog::~cSQLLog()
{
    Shutdown();
}

void cSQLLog::SetHandBack(HandBack handBack)
{
    std::lock_guard lock(mLock);
    mHandBack = std::move(handBack);
}

SQLContext* cSQLLog::CreateConnection()
{
    return CreateConnectionWith(std::make_unique<cSQLLogStmt>());
}

bool cSQLLog::PostCompletion(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    if (context == EXIT_MARKER)
        return cThreadPool::PostCompletion(key, context, bytes);
    {
        std::lock_guard lock(mLock);
        if (GetWorkerCount() == 0 || mDropping || mPending >= mMaxPending)
            return false;
        ++mPending;
    }
    if (cThreadPool::PostCompletion(key, context, bytes))
        return true;
    std::lock_guard lock(mLock);
    --mPending;
    mIdle.notify_all();
    return false;
}

void cSQLLog::WorkerThread()
{
    std::uintptr_t key = 0;
    PerIoContext* context = nullptr;
    std::uint32_t bytes = 0;
    while (GetQueuedCompletion(key, context, bytes) && context != EXIT_MARKER)
    {
        if (!context || bytes == 0)
            continue;
        const auto job = static_cast<std::uint32_t>(key);
        if (mDropping)
        {
            Drop(job, context, "Shutdown");
            continue;
        }
        SQLContext* connection = AcquireConnection();
        if (!connection)
        {
            Retry(key, context, bytes);
            continue;
        }
        bool keep = true;
        bool done = true;
        try
        {
            done = RunJob(*connection, job, context, keep);
        }
        catch (const std::exception& e)
        {
            keep = false;
            Drop(job, context, (std::string("Exception ") + e.what()).c_str());
            context = nullptr;
        }
        catch (...)
        {
            keep = false;
            Drop(job, context, "Exception");
            context = nullptr;
        }
        if (keep)
            ReleaseConnection(connection);
        else
            DiscardConnection(connection);
        if (!context)
            continue;
        if (done)
            Finish(job, context);
        else
            Retry(key, context, bytes);
    }
}

bool cSQLLog::RunJob(SQLContext& connection, std::uint32_t job, PerIoContext* context, bool& keep)
{
    auto& statement = static_cast<cSQLLogStmt&>(*connection.statement);
    const SQLHDBC handle = connection.connection->GetHandle();
    // The entries of one record are stored together: a lost server leaves none of them behind, so the retry
    // stores each once.
    const bool entries = IsEntryJob(job);
    if (entries && !SetAutoCommit(handle, false))
    {
        keep = false;
        return false;
    }
    const SQLRETURN ret = statement.Run(job, cLogRecordView(context->buffer, context->offset));
    const bool stored = Succeeded(ret);
    if (!stored && ret != SQL_NO_DATA && (statement.IsCommunicationError() || connection.connection->IsDead()))
    {
        keep = false;
        return false;
    }
    if (!stored)
        WriteRefusal(job, ret, statement);
    if (entries && (!Succeeded(SQLEndTran(SQL_HANDLE_DBC, handle, SQL_COMMIT)) || !SetAutoCommit(handle, true)))
    {
        keep = false;
        if (stored)
            return false; // the commit was lost with the server: the whole record again
    }
    if (stored)
        ++mStored;
    else
        ++mDropped;
    return true;
}

void cSQLLog::Drop(std::uint32_t job, PerIoContext* context, const char* reason)
{
    WriteDroppedRecord(job, reason, context->buffer, context->offset);
    ++mDropped;
    Finish(job, context);
}

void cSQLLog::Finish(std::uint32_t job, PerIoContext* context)
{
    HandBack handBack;
    {
        std::lock_guard lock(mLock);
        handBack = mHandBack;
    }
    if (handBack)
        handBack(job, context, context->offset);
    std::lock_guard lock(mLock);
    --mPending;
    mIdle.notify_all();
}

void cSQLLog::Retry(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(RETRY_PAUSE_MS));
    // Another worker takes it; a job taken after the pool began dropping goes to the failure log.
    cThreadPool::PostCompletion(key, context, bytes);
}

void cSQLLog::Drain(std::uint32_t timeoutMs)
{
    std::unique_lock lock(mLock);
    mIdle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return mPending == 0; });
    mDropping = true;
    mIdle.wait(lock, [this] { return mPending == 0 || GetWorkerCount() == 0; });
}

void cSQLLog::Shutdown()
{
    Drain(0);
    cSQLPool::Shutdown();
}

void cSQLLog::WriteDroppedRecord(std::uint32_t job, const char* reason, const char* record, std::uint32_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (std::uint32_t i = 0; i < length; ++i)
    {
        const auto byte = static_cast<unsigned char>(record[i]);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    char head[256];
    std::snprintf(head, sizeof(head), "cSQLLog::lParam[%d]:%s - Kind[%d] - Length[%u] - Record[",
                  static_cast<int>(job), OneLine(reason).c_str(), length ? static_cast<unsigned char>(record[0]) : -1,
                  length);
    cDailyLog::WriteFailure(head + hex + "]");
}
