#pragma once
// The log-database pool: a request pool whose workers (4 per processor, at most 64) run one stored-procedure
// call per posted record. A job is a context of the receiver's pool holding a copy of the record, posted with
// its job code as the key; the worker that ends it hands it back to its owner, which releases it there.
//
// Jobs wait while the database cannot be reached and are tried again; at most MAX_PENDING_JOBS wait at a time
// (by default), and a job beyond that is refused, so the caller writes it to the failure log instead. A call
// that loses the server before anything of the record was stored runs again on a new connection; a call the
// database refuses is written to the failure log with the whole record and dropped. An exception while storing
// a record drops that record only.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "common/db/SQLRequestPool.h"

class cSQLLog : public cSQLRequestPool
{
public:
    static constexpr std::uint32_t MAX_PENDING_JOBS = 10'000;

    // Hands a finished job back to its owner (key = the job code, bytes = the context's offset).
    using HandBack = std::function<void(std::uint32_t key, PerIoContext* context, std::uint32_t bytes)>;

    cSQLLog();
    ~cSQLLog() override;

    void SetHandBack(HandBack handBack);
    void SetMaxPendingJobs(std::uint32_t count) { mMaxPending = count; }

    // Queues one job; false when the pool does not run or the bound of waiting jobs is reached.
    bool PostCompletion(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes) override;
    // Waits up to timeoutMs until every job is done; then the pool takes no more jobs, the ones being run are
    // waited for and the ones still waiting go to the failure log and back to their owner.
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

protected:
    // The record's operation; the entries of one record are stored in one transaction.
    SQLRETURN ExecuteOn(SQLContext& connection, std::uintptr_t key, PerIoContext& context) override;
    // The refusal's failure-log line, then the record whole.
    void ReportFailure(const PerIoContext& context, SQLRETURN result, const SQLDiagnostic& diagnostic) override;
    // A job still queued when the workers ended: written to the failure log and handed back.
    void Abandoned(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes) override;

private:
    // requestResult of a job whose record is already in the failure log (it needs no refusal line).
    static constexpr std::uint32_t WRITTEN_TO_FAILURE_LOG = 2;

    SQLRETURN Store(SQLContext& connection, std::uint32_t job, PerIoContext& context);
    // Counts the outcome, hands the job back and lowers the pending count.
    void Finish(std::uintptr_t key, PerIoContext* context);

    std::mutex mLock;
    std::condition_variable mIdle;
    HandBack mHandBack;
    std::atomic<bool> mDropping{false};
    std::atomic<std::uint32_t> mPending{0};
    std::atomic<std::uint32_t> mMaxPending{MAX_PENDING_JOBS};
    std::atomic<std::uint64_t> mStored{0};
    std::atomic<std::uint64_t> mDropped{0};
};
