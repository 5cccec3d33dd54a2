/*
 * Takes ordered records from the reliable link and turns them into database jobs. BatchComplete
 * guards Dispatch, which checks the kind and length against the job table, and SendSQL copies the
 * record into a pooled context and posts it to the cSQLLog pool. The pool gives the context back
 * through the callback set in SetSQLLog. Shutdown closes the intake under mIntakeLock before it
 * drains the pool, so no job can slip in behind the drain.
 */
#include "LogDemon/LogRecver.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include "LogDemon/DailyLog.h"
#include "LogDemon/LogCatalogue.h"
#include "LogDemon/LogJobTable.h"
#include "LogDemon/LogRecordView.h"
#include "LogDemon/SQLLog.h"
#include "common/Clock.h"
#include "common/net/Sender.h"

cLogRecver::cLogRecver(cSender& sender, cLinkTrace trace) : cRecver(sender)
{
    // The wording is replaced before the trace is handed out, so the sender and this receiver
    // write the same texts.
    trace.texts = kLogTraceTexts;
    sender.SetTrace(trace);
    SetTrace(trace);
    SetPassPeriod(PASS_PERIOD_MS);
    SetLog([this](const std::string& line) { LinkLine(line); });
}

cLogRecver::~cLogRecver()
{
    Shutdown(~0u);
}

void cLogRecver::SetSQLLog(cSQLLog* sqlLog)
{
    mSQLLog = sqlLog;
    if (mSQLLog)
    {
        // A finished job's context goes back to the pool where the job ends: the pool has its own lock.
        mSQLLog->SetHandBack([this](std::uint32_t, PerIoContext* context, std::uint32_t) {
            mIoContextPool->ReleaseIoContext(context);
        });
    }
}

// The order matters: close the intake, drain the pool, detach from it, then stop the link. The
// destructor calls this again, and the cleared mSQLLog makes the second call skip the drain.
void cLogRecver::Shutdown(std::uint32_t waitMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // No job is posted after this; the jobs out are finished while the context pool still exists.
    {
        std::lock_guard lock(mIntakeLock);
        mAccepting = false;
    }
    if (mSQLLog)
    {
        mSQLLog->Drain(DRAIN_MS);
        // The callback may go only after the drain, because jobs ending during it still return
        // their contexts through it. Clearing mSQLLog needs no lock: SendSQL tests mAccepting
        // first and no longer reaches the pointer.
        mSQLLog->SetHandBack(nullptr);
        mSQLLog = nullptr;
    }
    cRecver::Shutdown(waitMs);
}

bool cLogRecver::RecvComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    // The number of received bytes travels in the context's offset field.
    context->offset = bytes;
    if (!Enqueue(context))
        WriteLog("Warning - cLogRecver::RecvComplete Method - Overflow I/O Context Buffer.");
    // A new receive is posted even when the datagram could not be queued, so that reception goes
    // on; false means that this posting failed.
    if (!RecvPost(key, mIoContextPool->AllocIoContext(INVALID_SOCKET, IO_REQUEST_RECV)))
    {
        WriteLog("Error - cLogRecver::RecvPost Method - Return value is false.");
        return false;
    }
    return true;
}

bool cLogRecver::IsMessage(std::uint8_t tos) const
{
    return tos == 5 || tos == 9;
}

// LogRecord: u8 kind, the kind's fixed fields, then a message or count entries.
void cLogRecver::BatchComplete(char* record, std::uint32_t length, std::uint8_t /*tos*/)
{
    // Counted before any check, so dropped records are included.
    ++mDelivered;
    try
    {
        Dispatch(record, length);
    }
    catch (const char* text)
    {
        WriteLog("Caught 'BatchComplete' exception type: '%s'. The record is dropped.", text);
    }
    catch (const std::exception& e)
    {
        WriteLog("Caught 'BatchComplete' exception type: '%s'. The record is dropped.", e.what());
    }
    catch (...)
    {
        WriteLog("In BatchComplete Method. The record is dropped.");
    }
}

bool cLogRecver::Dispatch(const char* record, std::uint32_t length)
{
    // An empty record has no kind byte and is treated like an unknown kind.
    const sLogJob* job = length > 0 ? FindLogJobOfKind(static_cast<std::uint8_t>(record[0])) : nullptr;
    if (!job)
    {
        WriteRecordWarning("Warning - Unknown Protocol. Throwing 'cLogRecver::BatchComplete' exception.");
        return false;
    }
    if (length < job->fixedLength)
    {
        WriteRecordWarning("Warning - cLogRecver::BatchComplete:Logtype(0x%08x) - MsgLen(0x%08x) - Record too short.",
                 job->job, length);
        return false;
    }
    const SQLEntrySet& entrySet = LogCatalogue().Find(job->job)->entries;
    if (entrySet.entrySize != 0)
    {
        const cLogRecordView view(record, length);
        const std::int32_t declared = view.Get<std::int32_t>(entrySet.countOffset);
        const std::uint32_t entries = view.EntryCount(declared, job->fixedLength, entrySet.entrySize);
        // A wrong count or leftover bytes only cause a warning; the record is still posted. With
        // 40 fixed bytes, entries of 8 and a length of 56, two entries fit, so a declared count of
        // 3 is reported. A negative count is reported too, since it is clamped to 0.
        if (static_cast<std::int64_t>(entries) != declared || job->fixedLength + entries * entrySet.entrySize != length)
        {
            WriteRecordWarning("Warning - cLogRecver::BatchComplete:Logtype(0x%08x) - MsgLen(0x%08x) - Count(%d) - "
                     "Entries(%u).",
                     job->job, length, declared, entries);
        }
    }
    return SendSQL(record, length, job->job);
}

bool cLogRecver::SendSQL(const char* record, std::uint32_t length, std::uint32_t job)
{
    // A record as long as the buffer is refused as well, so at least one byte stays free after the
    // copy.
    if (!mIoContextPool || length >= mIoContextPool->GetBufferSize())
    {
        WriteRecordWarning("Error - cLogRecver::SendSQL:Logtype(0x%08x) - MsgLen(0x%08x)", job, length);
        return false;
    }
    // Held until the job is posted, so Shutdown cannot close the intake between the test and the
    // post.
    std::lock_guard intake(mIntakeLock);
    if (!mAccepting)
    {
        cSQLLog::WriteDroppedRecord(job, "Shutdown", record, length);
        return false;
    }
    if (!mSQLLog)
        return false;
    PerIoContext* context = mIoContextPool->AllocIoContext(INVALID_SOCKET, IO_REQUEST_POSTED);
    std::memcpy(context->buffer, record, length);
    context->iParam = job;
    // The pool's failure log takes the record's length from offset and its job from iParam.
    context->offset = length;
    // A refused post leaves the context with this method, which has to release it; after an
    // accepted one the context belongs to the pool and must not be touched here.
    if (!mSQLLog->PostCompletion(job, context, length))
    {
        // Too many jobs wait for the database: the record goes to the failure log whole.
        cSQLLog::WriteDroppedRecord(job, "Overflow", record, length);
        cCSLock lock(mLock);
        mIoContextPool->ReleaseIoContext(context);
        return false;
    }
    return true;
}

void cLogRecver::WriteLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteLogV(format, args);
    va_end(args);
}

void cLogRecver::WriteRecordWarning(const char* format, ...)
{
    if (!mRecordLines.Allow(TickMs()))
        return;
    va_list args;
    va_start(args, format);
    WriteLogV(format, args);
    va_end(args);
}

// Without this line the warnings suppressed by WriteRecordWarning would leave no trace; a period
// with none held back writes nothing.
void cLogRecver::PassEnded(std::uint64_t now)
{
    const cLineRateLimit::sHeldBack held = mRecordLines.TakeHeldBack(now);
    if (held.lines > 0)
        WriteLog("Warning - cLogRecver::BatchComplete - %llu more records dropped for their kind or length, not "
                 "written one by one",
                 static_cast<unsigned long long>(held.lines));
}

void cLogRecver::WriteLogV(const char* format, va_list args)
{
    // The first vsnprintf call only measures and uses up its argument list, so it works on a copy.
    // For "abc" it returns 3, and the buffer gets 4 bytes to hold the NUL.
    va_list measure;
    va_copy(measure, args);
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (size < 0)
        return;
    std::vector<char> text(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    cCSLock lock(mLock);
    cDailyLog::WriteWarning(SERVICE_NAME, text.data());
}

void cLogRecver::LinkLine(const std::string& line)
{
    // Gaps the ring could not hold are warnings as well: the records in them are lost.
    WriteLog("%s", line.c_str());
}
