/*
 * Runs queued database requests on pooled connections and hands each finished context to a
 * completion target. A worker takes a request from the port, Serve finds it a connection, RunOn
 * executes it and judges the result, and Deliver passes it on. Requests posted for the same
 * nonzero member run one after another: the first goes to the port and the others wait in mMembers
 * until their turn. A connection lost before the call ran leads to another try, and an outage
 * sends the request back to the port after a pause. Startup has to come before contexts are taken,
 * and Shutdown ends the workers before the contexts go.
 */
#include "common/db/SQLRequestPool.h"

#include <sqlext.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

#include "common/Clock.h"


cSQLRequestPool::cSQLRequestPool(const char* name, bool serverDiagnostics, const cSQLCatalogue* catalogue)
    : mName(name), mServerDiagnostics(serverDiagnostics), mCatalogue(catalogue)
{
}

cSQLRequestPool::~cSQLRequestPool()
{
    cSQLRequestPool::Shutdown();
}

bool cSQLRequestPool::Startup(const char* dataSource, const char* user, const char* password,
                              std::uint32_t threadsPerProcessor, std::uint32_t bufferSize)
{
    mStopping.store(false);
    // Made before Initialize starts the workers. If Initialize fails the context pool stays, so
    // Shutdown still does its full work.
    mContextPool = std::make_unique<cIoContextPool>(bufferSize);
    mContextPool->SetLeftoverCheck(true);
    return Initialize(dataSource, user, password, threadsPerProcessor);
}

PerIoContext* cSQLRequestPool::GetIoContext()
{
    return mContextPool->AllocIoContext(0, IO_REQUEST_POSTED);
}

void cSQLRequestPool::GetIoContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total)
{
    busy = free = total = 0;
    if (mContextPool)
        mContextPool->GetIoContextCount(busy, free, total);
}

void cSQLRequestPool::Release(PerIoContext* context)
{
    std::uint32_t leftover = 0;
    mContextPool->ReleaseIoContext(context, false, &leftover);
    if (leftover != 0)
        WriteLog("WARNING - %s::Release:Error(=0x%08xh)", mName, leftover);
}

bool cSQLRequestPool::PostOrdered(std::uint32_t member, std::uintptr_t key, PerIoContext* context,
                                  std::uint32_t bytes)
{
    // Kept in the context so that RunOn and Abandoned know whose turn ends with this request.
    context->internal = member;
    if (member == 0)
        return PostCompletion(key, context, bytes);
    {
        std::lock_guard lock(mOrderLock);
        // An entry means that the member has a request posted or running; its queue holds only
        // those behind it. If member 7 posts A, B and C, A creates the entry and goes to the port
        // while B and C are queued. The end of A posts B, the end of B posts C, and the end of C
        // erases the entry.
        auto [entry, first] = mMembers.try_emplace(member);
        if (!first)
        {
            entry->second.push_back({key, context, bytes});
            return true;
        }
    }
    if (PostCompletion(key, context, bytes))
        return true;
    // The turn was taken but nothing was posted, so it is passed to a request queued meanwhile, or
    // the entry is erased. The failed request stays with the caller.
    NextOfMember(member);
    return false;
}

// Ends the member's current turn. It must run once for a turn: a second call would let two
// requests of the member run side by side.
void cSQLRequestPool::NextOfMember(std::uint32_t member)
{
    Waiting next{};
    {
        std::lock_guard lock(mOrderLock);
        const auto entry = mMembers.find(member);
        // AbandonWaiting may have taken the whole map away.
        if (entry == mMembers.end())
            return;
        if (entry->second.empty())
        {
            // With the entry gone, the member's next request is posted at once.
            mMembers.erase(entry);
            return;
        }
        next = entry->second.front();
        entry->second.pop_front();
    }
    // Posted after the lock is released, because Abandoned can come back into this method and
    // mOrderLock is not recursive.
    if (!PostTurn(next.key, next.context, next.bytes))
        Abandoned(next.key, next.context, next.bytes);
}

bool cSQLRequestPool::PostTurn(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    return cThreadPool::PostCompletion(key, context, bytes);
}

void cSQLRequestPool::AbandonWaiting()
{
    std::unordered_map<std::uint32_t, std::deque<Waiting>> members;
    {
        std::lock_guard lock(mOrderLock);
        // With the map emptied first, the NextOfMember call made by Abandoned finds no entry. It
        // therefore posts nothing to the stopped port, and the loop below walks a map that no one
        // else changes.
        members.swap(mMembers);
    }
    for (auto& [member, waiting] : members)
    {
        for (const Waiting& request : waiting)
            cSQLRequestPool::Abandoned(request.key, request.context, request.bytes);
    }
}

void cSQLRequestPool::SetCompletionTarget(CompletionTarget target)
{
    // The exclusive lock waits for deliveries in progress, so the old target is no longer running
    // once this returns. For the same reason a target must not call this method.
    std::unique_lock lock(mTargetLock);
    mTarget = std::move(target);
}

void cSQLRequestPool::SetLogSink(LogSink sink)
{
    std::lock_guard lock(mLogLock);
    mLogSink = std::move(sink);
}

void cSQLRequestPool::WriteLog(const char* format, ...)
{
    // A longer line is cut to 2047 characters and its terminator.
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // The sink runs under this lock, so lines arrive one at a time, and a sink that called
    // WriteLog would block itself.
    std::lock_guard lock(mLogLock);
    if (mLogSink)
        mLogSink(line);
    else
        std::fprintf(stderr, "%s\n", line);
}

void cSQLRequestPool::Shutdown()
{
    // Without a context pool the object was not started or is already shut down, so the
    // destructor's call after an explicit Shutdown does nothing here.
    if (!mContextPool)
        return;
    WriteLog("%s - Have received a request from the manager to stop the game server is shutting down.", mName);
    std::uint32_t busy = 0, free = 0, total = 0;
    mContextPool->GetIoContextCount(busy, free, total);
    // The figures under these names are context counts: total, busy and free, in that order.
    WriteLog("%s - IoContextPool Working Set Size (=%u), Quota Paged Pool Usage (=%u), Quota None Paged Pool Usage "
             "(=%u).",
             mName, total, busy, free);
    // Set before the workers are told to end, so that during an outage they hand requests back
    // instead of waiting.
    mStopping.store(true);
    cSQLPool::Shutdown();
    // Runs after the workers have ended and before the context pool goes, because Abandoned still
    // reads the contexts.
    AbandonWaiting();
    mContextPool.reset();
    WriteLog("%s - Shutdown has completed.", mName);
}

void cSQLRequestPool::WorkerThread()
{
    std::uintptr_t key = 0;
    PerIoContext* context = nullptr;
    std::uint32_t bytes = 0;
    while (GetQueuedCompletion(key, context, bytes) && context != EXIT_MARKER)
    {
        // A request posted with 0 bytes is skipped here, so callers must pass a nonzero count.
        if (!context || bytes == 0)
            continue;
        Serve(key, context, bytes);
    }
}

void cSQLRequestPool::WaitForDatabase(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    // The exchange lets only the worker that first sees the outage log it.
    if (!mUnreachable.exchange(true))
        WriteLog("%s - The database cannot be reached; requests wait until it can.", mName);
    // While stopping, a request that cannot reach the database is handed back at once instead of holding the
    // stop for a connect attempt and a pause per queued request.
    if (mStopping.load())
    {
        ForgetWait(context);
        Abandoned(key, context, bytes);
        return;
    }
    if (WaitedTooLong(context))
    {
        WriteLog("WARNING - %s::IParam[%u]:not run, the database could not be reached within %u ms", mName,
                 context->iParam, MaxOutageWait(*context));
        context->requestResult = 1;
        Deliver(key, context);
        return;
    }
    // The pause is shared by the workers and doubles with each failed try: from RETRY_MS it goes
    // 10, 20, 40 and on up to MAX_RETRY_MS. Serve sets it back once a request gets through.
    const std::uint32_t pause = mRetryMs.load();
    mRetryMs.store(std::min(pause * 2, MAX_RETRY_MS));
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    // Straight to the pool's own port: a derived pool's PostCompletion may bound what callers queue, and a
    // request already taken must not be refused.
    if (!cThreadPool::PostCompletion(key, context, bytes))
    {
        ForgetWait(context);
        Abandoned(key, context, bytes);
    }
}

std::uint32_t cSQLRequestPool::MaxOutageWait(const PerIoContext&) const
{
    // 0 means no limit: the request then waits as long as the outage lasts.
    return 0;
}

bool cSQLRequestPool::WaitedTooLong(const PerIoContext* context)
{
    const std::uint32_t limit = MaxOutageWait(*context);
    if (limit == 0)
        return false;
    const std::uint64_t now = TickMs();
    std::lock_guard lock(mWaitLock);
    // The first failed try only notes the time. With a limit of 1000 ms and a first failure at
    // 5000, a try at 5990 goes on waiting and one at 6000 gives up.
    const auto [it, first] = mWaitingSince.try_emplace(context, now);
    if (first || now - it->second < limit)
        return false;
    mWaitingSince.erase(it);
    return true;
}

void cSQLRequestPool::ForgetWait(const PerIoContext* context)
{
    // Waits are keyed by the context's address. An entry left behind would make a later request in
    // the same context inherit an old start time.
    std::lock_guard lock(mWaitLock);
    if (mWaitingSince.empty())
        return;
    mWaitingSince.erase(context);
}

void cSQLRequestPool::Serve(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    // Both flags are needed: while stopping, requests are still served as long as the database
    // answers.
    if (mStopping.load() && mUnreachable.load())
    {
        Abandoned(key, context, bytes);
        return;
    }
    // A connection found lost before anything ran is replaced at once; a second one lost as well means an outage.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SQLContext* connection = AcquireConnection();
        // No connection at all counts as an outage straight away, without a second try.
        if (!connection)
            break;
        ForgetWait(context); // before the run: once delivered, the context is its owner's again
        if (RunOn(connection, key, context) == eOutcome::RETRY)
            continue;
        // Only a request that reached the server ends an outage: a server that is starting may take a connection
        // and drop it again.
        if (mUnreachable.load(std::memory_order_relaxed) && mUnreachable.exchange(false))
        {
            WriteLog("%s - The database can be reached again.", mName);
            mRetryMs.store(RETRY_MS);
        }
        return;
    }
    WaitForDatabase(key, context, bytes);
}

SQLRETURN cSQLRequestPool::Execute(cSQLStatement& statement, PerIoContext& context)
{
    // Without a catalogue the request fails like any call that returned SQL_ERROR.
    return mCatalogue ? mCatalogue->Run(statement, context.iParam, context.buffer, context.offset) : SQL_ERROR;
}

SQLRETURN cSQLRequestPool::ExecuteOn(SQLContext& connection, std::uintptr_t, PerIoContext& context)
{
    return Execute(*connection.statement, context);
}

SQLSMALLINT cSQLRequestPool::ExecuteGuarded(SQLContext& connection, std::uintptr_t key, PerIoContext& context,
                                            bool& threw)
{
    // Set ahead of the call and cleared only on a normal return, so both handlers leave it true.
    threw = true;
    try
    {
        const auto result = static_cast<SQLSMALLINT>(ExecuteOn(connection, key, context));
        threw = false;
        return result;
    }
    catch (const std::exception& error)
    {
        WriteLog("%s::IParam[%u]:Exception[%s]", mName, context.iParam, error.what());
    }
    catch (...)
    {
        WriteLog("%s::IParam[%u]:Exception[unknown]", mName, context.iParam);
    }
    return SQL_ERROR;
}

cSQLRequestPool::eOutcome cSQLRequestPool::RunOn(SQLContext* connection, std::uintptr_t key, PerIoContext* context)
{
    cSQLStatement& statement = *connection->statement;
    statement.SetRecordCapacity(context->length);
    // The run may move the offset, and a retry has to start from the same place.
    const std::uint32_t offsetBefore = context->offset;
    // lParam holds the start time during the run, so whatever the poster stored there is
    // overwritten.
    context->lParam = static_cast<std::uintptr_t>(TickMs());
    bool threw = false;
    const SQLSMALLINT result = ExecuteGuarded(*connection, key, *context, threw);
    const std::uint64_t elapsed = TickMs() - context->lParam;

    SQLDiagnostic diagnostic;
    bool lost = false;
    if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA)
    {
        // Read before anything else is called, since a further ODBC call on the statement would
        // replace its diagnostics.
        diagnostic = statement.ReadDiagnostic();
        lost = IsConnectionLost(diagnostic) || connection->connection->IsDead();
        if (!lost)
            statement.DrainResults();
    }
    // Copied now because discarding the connection destroys the statement and releasing it resets
    // the statement.
    const bool executed = statement.WasExecuted();
    const bool rowsStopped = statement.RowsStopped();
    const std::uint32_t rowsRead = statement.GetRowsRead();
    // After an exception the connection's state (an open transaction, say) is unknown: it is not kept.
    if (threw && !lost)
    {
        DiscardConnection(connection);
        connection = nullptr;
    }
    if (lost)
    {
        DiscardConnection(connection);
        connection = nullptr;
        // Once a call was executed the server may have carried it out, so it is not repeated and
        // is delivered as failed.
        if (!executed)
        {
            // No call ran: the request runs again from its start on another connection.
            context->offset = offsetBefore;
            // Nothing is delivered and the member keeps its turn, so its later requests stay
            // behind this one.
            return eOutcome::RETRY;
        }
    }
    if (elapsed > SLOW_CALL_MS)
        WriteLog("QUERY - %s::iParam(=%u) Delay Time(=%llu)", mName, context->iParam,
                 static_cast<unsigned long long>(elapsed));
    if (!SQL_SUCCEEDED(result))
        ReportFailure(*context, result, diagnostic);
    if (rowsStopped)
        WriteLog("WARNING - %s::IParam[%u]:Rows stopped at %u, the next one does not fit the record (%u bytes)",
                 mName, context->iParam, rowsRead, context->length);

    // SQL_NO_DATA also gives 1, although it is no error and its connection is kept.
    context->requestResult = SQL_SUCCEEDED(result) ? 0 : 1;
    // The pointer is null when the record was discarded above.
    if (connection)
        ReleaseConnection(connection);
    // Read before the delivery: the owner may release the context at once.
    const std::uint32_t member = context->internal;
    Deliver(key, context);
    // Passing the turn only after the delivery keeps the results of one member in the order they
    // were posted.
    if (member != 0)
        NextOfMember(member);
    return eOutcome::DONE;
}

void cSQLRequestPool::ReportFailure(const PerIoContext& context, SQLRETURN result, const SQLDiagnostic& diagnostic)
{
    // RunOn reads no diagnostic for SQL_NO_DATA, so there is only the code to log.
    if (result == SQL_NO_DATA)
        WriteLog("%s::IParam[%u]:Returns[%d]", mName, context.iParam, result);
    else
        LogFailure(context.iParam, result, diagnostic);
}

void cSQLRequestPool::LogFailure(std::uint32_t code, SQLRETURN result, const SQLDiagnostic& diagnostic)
{
    WriteLog("%s::IParam[%u]:Returns[%d] - SQL Error State string[%s] Native Error code[%d] SQL Error Text string[%s]",
             mName, code, result, diagnostic.state, static_cast<int>(diagnostic.nativeError), diagnostic.message);
    if (mServerDiagnostics)
        // This driver has no server fields of its own beyond the row number: line, state, severity, procedure and
        // server name stay empty.
        WriteLog("%s::IParam[%u]:Returns[%d] - ODBCRowNumber[%d] SSrvrLine[%d] SSrvrMsgState[%d] SSrvrSeverity[%d] "
                 "SSrvrProcname[%s] SSrvrSrvname[%s]",
                 mName, code, result, static_cast<int>(diagnostic.rowNumber), 0, 0, 0, "", "");
}

void cSQLRequestPool::Deliver(std::uintptr_t key, PerIoContext* context)
{
    {
        std::shared_lock lock(mTargetLock);
        // A target that answers true has taken over the context; false leaves it here to be
        // released.
        if (!mTarget || mTarget(key, context, context->offset))
            return;
    }
    // Copied first, because the context may serve another request once released.
    const std::uint32_t code = context->iParam;
    Release(context);
    WriteLog("WARNING - %s::IParam[%u]:the result could not be posted to its owner; the context is released",
             mName, code);
}

void cSQLRequestPool::WorkerFailed(const char* what)
{
    WriteLog("WARNING - %s - a worker's loop ended by an exception (%s); the worker goes on", mName, what);
}

void cSQLRequestPool::Abandoned(std::uintptr_t, PerIoContext* context, std::uint32_t)
{
    if (!context)
        return;
    WriteLog("WARNING - %s::IParam[%u]:not run, the pool stopped before it", mName, context->iParam);
    // The turn ends even though the request did not run, or the member's waiting requests would be
    // stuck behind it.
    if (context->internal != 0)
        NextOfMember(context->internal);
}
