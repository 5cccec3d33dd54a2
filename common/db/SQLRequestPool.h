#pragma once
// A database worker pool that runs posted requests: each request is a context of the pool's own context pool
// whose buffer holds the request code's parameter record; a worker runs the code's declaration of the pool's
// catalogue on its connection, logs slow and failed calls, marks the result and posts the same context to the
// owner's completion target. Requests posted for one member run in posting order, one at a time; other
// members' requests run beside them.
#include <sql.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "common/IoContextPool.h"
#include "common/db/SQLCatalogue.h"
#include "common/db/SQLPool.h"

class cSQLRequestPool : public cSQLPool
{
public:
    // Where a finished request goes: the owner's completion port (key and context as posted, bytes = offset).
    using CompletionTarget = std::function<bool(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)>;
    // One operational log line.
    using LogSink = std::function<void(const char* line)>;

    static constexpr std::uint32_t SLOW_CALL_MS = 30'000;
    static constexpr std::uint32_t MAX_RETRY_MS = 1'000;

    // name: the class name that begins the log lines; serverDiagnostics: log the second diagnostic line;
    // catalogue: the pool's requests (none: every code fails without a call).
    cSQLRequestPool(const char* name, bool serverDiagnostics, const cSQLCatalogue* catalogue = nullptr);
    ~cSQLRequestPool() override;

    // The context pool (buffers of bufferSize bytes), then the connection pool and its workers.
    bool Startup(const char* dataSource, const char* user, const char* password, std::uint32_t threadsPerProcessor,
                 std::uint32_t bufferSize);
    // A context for one request (socket 0, posted request).
    PerIoContext* GetIoContext();
    void GetIoContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total);
    // Back to the context pool; bytes a request left past its used part are cleared and counted in a warning.
    void Release(PerIoContext* context);
    // Posts a request of one member (member index above 0): it runs after every request posted earlier for that
    // member has been delivered, never beside one of them. Member 0 posts as PostCompletion does. False when the
    // post failed; the context then stays the caller's.
    bool PostOrdered(std::uint32_t member, std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);
    // Logs the stop, ends the workers, destroys the connections and the context pool.
    void Shutdown() override;
    void WorkerThread() override;

    // Set before posting requests; an empty target (the owner is gone) leaves finished requests unposted. A
    // target that refuses a post (false) gets the context back into the pool, with a log line.
    void SetCompletionTarget(CompletionTarget target);
    void SetLogSink(LogSink sink);

protected:
    // Runs the catalogue's declaration of the context's request code on the statement: its SQLRETURN, or
    // SQL_ERROR (-1) without touching the database for a code that has none.
    virtual SQLRETURN Execute(cSQLStatement& statement, PerIoContext& context);
    // The job of one completion on its connection; the default runs Execute on the connection's statement. A pool
    // whose jobs need the connection (a transaction over several calls) or take their code from the completion
    // key overrides this one instead.
    virtual SQLRETURN ExecuteOn(SQLContext& connection, std::uintptr_t key, PerIoContext& context);
    // A request that ended with a result other than success (also SQL_NO_DATA), after its statement was read for
    // the diagnostic and drained; the default writes the pool's "IParam" lines.
    virtual void ReportFailure(const PerIoContext& context, SQLRETURN result, const SQLDiagnostic& diagnostic);
    // How long the request may wait for an unreachable database before it is handed back failed (requestResult 1)
    // without having run; 0, the default, lets it wait until the database is back.
    virtual std::uint32_t MaxOutageWait(const PerIoContext& context) const;
    void WriteLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WorkerFailed(const char* what) override;
    // A request posted behind the exit posts: logged, never run; its context goes with the context pool.
    void Abandoned(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes) override;
    // The member's request ended (delivered or abandoned): the next one waiting for it is posted (PostTurn).
    void NextOfMember(std::uint32_t member);
    // A member's waiting request whose turn came: straight to the pool's own port by default, since it was
    // accepted when posted (a derived pool's PostCompletion may bound what callers queue).
    virtual bool PostTurn(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);

private:
    enum class eOutcome
    {
        DONE,  // delivered (or left unposted for an owner that is gone)
        RETRY, // the connection was lost before any call ran: run it again on another connection
    };
    void Serve(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);
    eOutcome RunOn(SQLContext* connection, std::uintptr_t key, PerIoContext* context);
    // ExecuteOn; an exception fails the request (threw set) and is logged.
    SQLSMALLINT ExecuteGuarded(SQLContext& connection, std::uintptr_t key, PerIoContext& context, bool& threw);
    void WaitForDatabase(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);
    // Whether the request has waited for the database past the bound (its wait is forgotten then).
    bool WaitedTooLong(const PerIoContext* context);
    void ForgetWait(const PerIoContext* context);
    void LogFailure(std::uint32_t code, SQLRETURN result, const SQLDiagnostic& diagnostic);
    void Deliver(std::uintptr_t key, PerIoContext* context);
    // Requests still waiting behind a member's when the workers ended: reported as abandoned.
    void AbandonWaiting();

    struct Waiting
    {
        std::uintptr_t key;
        PerIoContext* context;
        std::uint32_t bytes;
    };

    const char* mName;
    const bool mServerDiagnostics;
    const cSQLCatalogue* mCatalogue;
    std::unique_ptr<cIoContextPool> mContextPool;
    // Delivery shares the lock; only a change of the target takes it alone.
    std::shared_mutex mTargetLock;
    CompletionTarget mTarget;
    // Members with a request in the pool, and the requests waiting behind it in posting order.
    std::mutex mOrderLock;
    std::unordered_map<std::uint32_t, std::deque<Waiting>> mMembers;
    std::mutex mLogLock;
    LogSink mLogSink;
    // Outage: logged once when it begins and once when it ends; retries back off up to MAX_RETRY_MS.
    std::atomic<bool> mUnreachable{false};
    std::atomic<bool> mStopping{false}; // set by Shutdown: waiting for an unreachable database ends
    std::atomic<std::uint32_t> mRetryMs{RETRY_MS};
    std::mutex mWaitLock;
    std::unordered_map<const PerIoContext*, std::uint64_t> mWaitingSince; // requests in an outage: first wait
};

// A request pool whose connections carry the pool's own statement class.
template <class Stmt> class cSQLRequestPoolOf : public cSQLRequestPool
{
public:
    using cSQLRequestPool::cSQLRequestPool;

    SQLContext* CreateConnection() override { return CreateConnectionWith(std::make_unique<Stmt>()); }
};
