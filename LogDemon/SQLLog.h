#pragma once
// The log-database pool: worker threads (4 per processor, at most 64) that each keep one connection and run
// the jobs posted to them, one stored-procedure call per record. A job is a context of the receiver's pool
// holding a copy of the record; when it is done it goes back to the receiver, which releases it.
//
// Jobs wait while the database cannot be reached and are tried again every 50 ms; at most MAX_PENDING_JOBS
// wait at a time (by default), and a job beyond that is refused, so the caller writes it to the failure log instead.
// A call that loses the server is tried again on a new connection; a call the database refuses is written to
// the failure log and dropped. An exception while storing a record drops that record only.
#include <sql.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/IoContextPool.h"
#include "LogDemon/LogSecrets.h"

class cSQLLogConnection;

class cSQLLog
{
public:
    static constexpr std::uint32_t MAX_PENDING_JOBS = 10'000; // the default bound
    static constexpr std::uint32_t MAX_WORKERS = 64;
    static constexpr std::uint32_t RETRY_PAUSE_MS = 50;

    // Hands a finished job back to its owner (key = the job code, bytes = the context's offset).
    using HandBack = std::function<void(std::uint32_t key, PerIoContext* context, std::uint32_t bytes)>;

    cSQLLog();
    ~cSQLLog();
    cSQLLog(const cSQLLog&) = delete;
    cSQLLog& operator=(const cSQLLog&) = delete;

    // No connection is made here: the workers connect when their first job comes.
    bool Initialize(const char* dataSource, const sLogDbLogin& login, std::uint32_t threadsPerProcessor);
    void SetHandBack(HandBack handBack);
    void SetMaxPendingJobs(std::uint32_t count) { mMaxPending = count; }
    // Queues one job; false when the pool does not run or MAX_PENDING_JOBS jobs wait already.
    bool PostCompletion(std::uint32_t key, PerIoContext* context, std::uint32_t bytes);
    // Waits up to timeoutMs until every job is done; the jobs still waiting then go to the failure log and
    // back to their owner, and the ones being run are waited for.
    void Drain(std::uint32_t timeoutMs);
    // Ends the workers after the jobs they are running.
    void Shutdown();

    // Jobs queued or being run.
    std::uint32_t GetPendingCount() const { return mPending; }
    // Procedure calls that succeeded, and records dropped (refused, failed or written to the failure log).
    std::uint64_t GetStoredCount() const { return mStored; }
    std::uint64_t GetDroppedCount() const { return mDropped; }
    std::uint32_t GetWorkerCount() const { return static_cast<std::uint32_t>(mWorkers.size()); }

    // One failure-log line for a record that could not be stored: its kind, length and bytes (hex).
    static void WriteDroppedRecord(std::uint32_t job, const char* reason, const char* record, std::uint32_t length);

private:
    struct sJob
    {
        std::uint32_t key;
        PerIoContext* context;
        std::uint32_t bytes;
    };

    void WorkerThread();
    // False when the job is to be tried again later.
    bool RunJob(cSQLLogConnection& connection, const sJob& job);
    void Finish(const sJob& job);
    void Requeue(const sJob& job);

    SQLHENV mEnvironment = SQL_NULL_HENV;
    std::string mDataSource;
    sLogDbLogin mLogin;
    HandBack mHandBack;

    std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::deque<sJob> mQueue;
    bool mStop = false;
    std::atomic<std::uint32_t> mPending{0};
    std::atomic<std::uint32_t> mMaxPending{MAX_PENDING_JOBS};
    std::atomic<std::uint64_t> mStored{0};
    std::atomic<std::uint64_t> mDropped{0};
    std::vector<std::thread> mWorkers;
};
