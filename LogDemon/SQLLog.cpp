#include "LogDemon/SQLLog.h"

#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "LogDemon/DailyLog.h"
#include "LogDemon/LogRecver.h"
#include "LogDemon/LogCatalogue.h"
#include "common/db/SQLConnection.h"

namespace
{
// Failure-log texts are one line each: control characters from the driver's text become blanks.
std::string OneLine(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, ' ');
    return text;
}

bool SetAutoCommit(SQLHDBC connection, bool on)
{
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    return SQL_SUCCEEDED(SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0));
}
} // namespace

cSQLLog::cSQLLog() : cSQLRequestPool("cSQLLog", false, &LogCatalogue())
{
    SetLogSink([](const char* line) { cDailyLog::WriteWarning(cLogRecver::SERVICE_NAME, line); });
    SetCompletionTarget([this](std::uintptr_t key, PerIoContext* context, std::uint32_t) {
        Finish(key, context);
        return true;
    });
}

cSQLLog::~cSQLLog()
{
    Shutdown();
}

void cSQLLog::SetHandBack(HandBack handBack)
{
    std::lock_guard lock(mLock);
    mHandBack = std::move(handBack);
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

SQLRETURN cSQLLog::ExecuteOn(SQLContext& connection, std::uintptr_t key, PerIoContext& context)
{
    const auto job = static_cast<std::uint32_t>(key);
    context.iParam = job;
    context.requestResult = 0;
    if (mDropping)
    {
        WriteDroppedRecord(job, "Shutdown", context.buffer, context.offset);
        context.requestResult = WRITTEN_TO_FAILURE_LOG;
        return SQL_NO_DATA;
    }
    // An exception drops this record only: it goes to the failure log, is not run again even if the connection
    // turns out lost, and the pool does not keep the connection.
    const auto dropRecord = [&](const std::string& reason) {
        WriteDroppedRecord(job, reason.c_str(), context.buffer, context.offset);
        context.requestResult = WRITTEN_TO_FAILURE_LOG;
        connection.statement->SetExecuted();
    };
    try
    {
        return Store(connection, job, context);
    }
    catch (const std::exception& e)
    {
        dropRecord(std::string("Exception ") + e.what());
        throw;
    }
    catch (...)
    {
        dropRecord("Exception");
        throw;
    }
}

SQLRETURN cSQLLog::Store(SQLContext& connection, std::uint32_t job, PerIoContext& context)
{
    cSQLStatement& statement = *connection.statement;
    const SQLHDBC handle = connection.connection->GetHandle();
    // The entries of one record are stored together: a lost server leaves none of them behind, so the retry
    // stores each once.
    const SQLRequest* request = LogCatalogue().Find(job);
    const bool entries = request != nullptr && request->entries.entrySize != 0;
    if (entries && !SetAutoCommit(handle, false))
        return SQL_ERROR;
    const SQLRETURN ret = Execute(statement, context);
    if (!entries)
        return ret;
    if (!SQL_SUCCEEDED(ret) && ret != SQL_NO_DATA &&
        (IsConnectionLost(statement.ReadDiagnostic()) || connection.connection->IsDead()))
    {
        statement.ClearExecuted(); // nothing was committed
        return ret;
    }
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, handle, SQL_COMMIT)))
    {
        // A connection that still answers but cannot commit is in an unknown state: the exception drops the
        // record and the connection.
        if (!connection.connection->IsDead())
            throw std::runtime_error("the entries could not be committed");
        // The commit was lost with the server: the whole record again on a new connection.
        statement.ClearExecuted();
        return SQL_ERROR;
    }
    // A connection that cannot switch back is found dead on its next use.
    SetAutoCommit(handle, true);
    return ret;
}

void cSQLLog::ReportFailure(const PerIoContext& context, SQLRETURN result, const SQLDiagnostic& diagnostic)
{
    if (context.requestResult == WRITTEN_TO_FAILURE_LOG)
        return;
    const auto job = static_cast<int>(context.iParam);
    char line[1024];
    if (result == SQL_NO_DATA)
        std::snprintf(line, sizeof(line), "cSQLLog::lParam[%d]:Returns[%d]", job, result);
    else
        std::snprintf(line, sizeof(line),
                      "cSQLLog::lParam[%d]:Returns[%d] - SQL Error State string[%s] - Native Error code[%d] - SQL "
                      "Error Text string[%s]",
                      job, static_cast<int>(static_cast<std::int16_t>(result)), diagnostic.state,
                      static_cast<int>(diagnostic.nativeError), OneLine(diagnostic.message).c_str());
    cDailyLog::WriteFailure(line);
    // The refused record itself follows, so that nothing the database refused is lost.
    WriteDroppedRecord(context.iParam, "Refused", context.buffer, context.offset);
}

void cSQLLog::Abandoned(std::uintptr_t key, PerIoContext* context, std::uint32_t)
{
    if (!context)
        return;
    WriteDroppedRecord(static_cast<std::uint32_t>(key), "Shutdown", context->buffer, context->offset);
    context->requestResult = WRITTEN_TO_FAILURE_LOG;
    Finish(key, context);
}

void cSQLLog::Finish(std::uintptr_t key, PerIoContext* context)
{
    if (context->requestResult == 0)
        ++mStored;
    else
        ++mDropped;
    HandBack handBack;
    {
        std::lock_guard lock(mLock);
        handBack = mHandBack;
    }
    if (handBack)
        handBack(static_cast<std::uint32_t>(key), context, context->offset);
    std::lock_guard lock(mLock);
    --mPending;
    mIdle.notify_all();
}

void cSQLLog::Drain(std::uint32_t timeoutMs)
{
    {
        std::unique_lock lock(mLock);
        mIdle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return mPending == 0; });
        mDropping = true;
    }
    // The jobs taken from now on go to the failure log; ending the workers waits for the ones being run and
    // hands the ones still queued (behind the exit posts) to Abandoned.
    cSQLPool::Shutdown();
}

void cSQLLog::Shutdown()
{
    Drain(0);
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
