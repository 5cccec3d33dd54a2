#pragma once
// The log-database pool: a connection pool whose workers (4 per processor, at most 64) run one stored-procedure
// call per posted record. A job is a context of the receiver's pool holding a copy of the record; when it is
// done it goes back to the receiver, which releases it.
//
// Jobs wait while the database cannot be reached and are tried again every 50 ms; at most MAX_PENDING_JOBS
// wait at a time (by default), and a job beyond that is refused, so the caller writes it to the failure log
// instead. A call that loses the server is tried again on a new connection; a call the database refuses is
// written to the failure log and dropped. An exception while storing a record drops that record only.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "common/db/SQLPool.h"

class cSQLLog : public cSQLPool
{
public:
    static constexpr std::uint32_t MAX_PENDING_JOBS = 10'000;
    static constexpr std::uint32_t RETRY_PAUSE_MS = 50;

    // Hands a finished job back to its owner (key = the job code, bytes = the context's offset).
    using HandBack = std::function<void(std::uint32_t key, PerIoContext* context, std::uint32_t bytes)>;

    cSQLLog() = default;
    ~cSQLLog() override;

    void SetHandBack(HandBack handBack);
    void SetMaxPendingJobs(std::uint32_t count) { mMaxPending = count; }

    // Queues one job; false when the pool does not run or the bound of waiting jobs is reached.
    bool PostCompletion(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes) override;
    void WorkerThread() override;
    SQLContext* CreateConnection() override;
    // Waits up to timeoutMs until every job is done; the jobs still waiting then go to the failure log and
    // back to their owner, and the ones being run are waited for.
    void Drain(std::uint32_t timeoutMs);
    // Drains at once, then ends the workers and the connections.
    void Shutdown() override;

    // Jobs queued or being run.
    std::uint32_t GetPendingCount() const { return mPending; }
    // Records stored, and records dropped (refused, failed or written to the failure log).
    std::uint64_t GetStoredCount() const { return mStored; }
    std::uint64_t GetDroppedCount() const { return mDropped; }

    // One failure-log line for a record that could not be stored: its kind, length and bytes (hex).
    static void WriteDroppedRecord(std::uint32_t job, const char* reason, const char* record, std::uint32_t length);

private:
    // False when the job is to be tried again later; `keep` false when the connection is to be discarded.
    bool RunJob(SQLContext& connection, std::uint32_t job, PerIoContext* context, bool& keep);
    void Drop(std::uint32_t job, PerIoContext* context, const char* reason);
    void Finish(std::uint32_t job, PerIoContext* context);
    void Retry(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);

    std::mutex mLock;
    std::condition_variable mIdle;
    HandBack mHandBack;
    std::atomic<bool> mDropping{false};
    std::atomic<std::uint32_t> mPending{0};
    std::atomic<std::uint32_t> mMaxPending{MAX_PENDING_JOBS};
    std::atomic<std::uint64_t> mStored{0};
    std::atomic<std::uint64_t> mDropped{0};
};
