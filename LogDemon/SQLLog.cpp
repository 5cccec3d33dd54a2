#include "LogDemon/SQLLog.h"

#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

#include "LogDemon/DailyLog.h"
#include "LogDemon/LogJobTable.h"
#include "LogDemon/LogRecordView.h"
#include "LogDemon/SQLLogConnection.h"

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
        sSQLDiagnostic diagnostic;
        statement.Diagnostic(diagnostic);
        std::snprintf(line, sizeof(line),
                      "cSQLLog::lParam[%d]:Returns[%d] - SQL Error State string[%s] - Native Error code[%d] - SQL "
                      "Error Text string[%s]",
                      static_cast<int>(job), static_cast<int>(static_cast<std::int16_t>(ret)),
                      diagnostic.state.c_str(), static_cast<int>(diagnostic.nativeError),
                      OneLine(diagnostic.text).c_str());
    }
    cDailyLog::WriteFailure(line);
}

bool IsEntryJob(std::uint32_t job) { return job == eLOG_JOB_DROPITEM_EVENT || job == eLOG_JOB_INFCASH_EVENT; }
} // namespace

cSQLLog::cSQLLog() = default;

cSQLLog::~cSQLLog()
{
    Shutdown();
}

bool cSQLLog::Initialize(const char* dataSource, const sLogDbLogin& login, std::uint32_t threadsPerProcessor)
{
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &mEnvironment)))
    {
        mEnvironment = SQL_NULL_HENV;
        return false;
    }
    if (SQLSetEnvAttr(mEnvironment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0) !=
        SQL_SUCCESS)
        return false;
    mDataSource = dataSource;
    mLogin = login;
    const std::uint32_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::uint32_t count = std::clamp(processors * threadsPerProcessor, 1u, MAX_WORKERS);
    mStop = false;
    for (std::uint32_t i = 0; i < count; ++i)
        mWorkers.emplace_back([this] { WorkerThread(); });
    return true;
}

void cSQLLog::SetHandBack(HandBack handBack)
{
    std::lock_guard lock(mLock);
    mHandBack = std::move(handBack);
}

bool cSQLLog::PostCompletion(std::uint32_t key, PerIoContext* context, std::uint32_t bytes)
{
    std::lock_guard lock(mLock);
    if (mWorkers.empty() || mStop || mPending >= mMaxPending)
        return false;
    mQueue.push_back({key, context, bytes});
    ++mPending;
    mWake.notify_one();
    return true;
}

void cSQLLog::Drain(std::uint32_t timeoutMs)
{
    std::deque<sJob> left;
    {
        std::unique_lock lock(mLock);
        mIdle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return mPending == 0; });
        left.swap(mQueue);
    }
    for (const sJob& job : left)
    {
        WriteDroppedRecord(job.key, "Shutdown", job.context->buffer, job.context->offset);
        ++mDropped;
        Finish(job);
    }
    std::unique_lock lock(mLock);
    mIdle.wait(lock, [this] { return mPending == 0; });
}

void cSQLLog::Shutdown()
{
    {
        std::lock_guard lock(mLock);
        mStop = true;
    }
    mWake.notify_all();
    for (std::thread& worker : mWorkers)
    {
        if (worker.joinable())
            worker.join();
    }
    mWorkers.clear();
    std::deque<sJob> left;
    {
        std::lock_guard lock(mLock);
        left.swap(mQueue);
    }
    for (const sJob& job : left)
    {
        WriteDroppedRecord(job.key, "Shutdown", job.context->buffer, job.context->offset);
        ++mDropped;
        Finish(job);
    }
    if (mEnvironment != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, mEnvironment);
    mEnvironment = SQL_NULL_HENV;
    mLogin.Wipe();
}

void cSQLLog::WorkerThread()
{
    cSQLLogConnection connection(mEnvironment);
    for (;;)
    {
        sJob job;
        {
            std::unique_lock lock(mLock);
            mWake.wait(lock, [this] { return mStop || !mQueue.empty(); });
            if (mStop)
                return;
            job = mQueue.front();
            mQueue.pop_front();
        }
        bool done = true;
        try
        {
            done = RunJob(connection, job);
        }
        catch (const std::exception& e)
        {
            WriteDroppedRecord(job.key, (std::string("Exception ") + e.what()).c_str(), job.context->buffer,
                               job.context->offset);
            ++mDropped;
        }
        catch (...)
        {
            WriteDroppedRecord(job.key, "Exception", job.context->buffer, job.context->offset);
            ++mDropped;
        }
        if (done)
            Finish(job);
        else
            Requeue(job);
    }
}

bool cSQLLog::RunJob(cSQLLogConnection& connection, const sJob& job)
{
    if (!connection.IsConnected() && !connection.Connect(mDataSource, mLogin.user, mLogin.password))
        return false;
    // The entries of one record are stored together: a lost server leaves none of them behind, so the retry
    // stores each once.
    const bool entries = IsEntryJob(job.key);
    if (entries && !connection.SetAutoCommit(false))
    {
        connection.Disconnect();
        return false;
    }
    cSQLLogStmt& statement = connection.Statement();
    const SQLRETURN ret = statement.Run(job.key, cLogRecordView(job.context->buffer, job.context->offset));
    const bool stored = Succeeded(ret);
    if (!stored && ret != SQL_NO_DATA && (statement.IsCommunicationError() || connection.IsDead()))
    {
        connection.Disconnect();
        return false;
    }
    if (!stored)
        WriteRefusal(job.key, ret, statement);
    if (entries && (!connection.Commit() || !connection.SetAutoCommit(true)))
    {
        connection.Disconnect();
        return !stored; // a refusal is written already; a lost commit is tried again
    }
    if (stored)
        ++mStored;
    else
        ++mDropped;
    return true;
}

void cSQLLog::Finish(const sJob& job)
{
    HandBack handBack;
    {
        std::lock_guard lock(mLock);
        handBack = mHandBack;
    }
    if (handBack)
        handBack(job.key, job.context, job.context->offset);
    {
        std::lock_guard lock(mLock);
        --mPending;
    }
    mIdle.notify_all();
}

void cSQLLog::Requeue(const sJob& job)
{
    std::unique_lock lock(mLock);
    mWake.wait_for(lock, std::chrono::milliseconds(RETRY_PAUSE_MS), [this] { return mStop; });
    mQueue.push_back(job);
    mWake.notify_one();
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
