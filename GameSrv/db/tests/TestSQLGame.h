#pragma once
// A game-database pool with a few test request codes, and the harness around a pool: finished requests land in a
// queue (the owner's completion port), log lines in a list, both waited on with a bound.
#include <sql.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameSrv/db/SQLAccount.h"
#include "GameSrv/db/SQLGame.h"
#include "common/Clock.h"
#include "common/db/SQLBinding.h"
#include "common/db/SQLCatalogue.h"
#include "common/tests/TestConnection.h"

enum eTestRequest : std::uint32_t
{
    TEST_WARNING = 0x2001,          // +0 i32 out value; +4 i16 the handler's result; +6 text 4 column
    TEST_NO_ROWS = 0x2002,          // +0 i32 in key; the first row, if any, at +4
    TEST_SIGNAL = 0x2003,           // +0 i32 in code
    TEST_SIGNAL_AFTER_ROWS = 0x2004, // +0 i32 out; +4 u32 count; +8 i32 rows
    TEST_SLOW = 0x2005,             // +0 u32 milliseconds the call takes on the injected clock
    TEST_CONNECTION = 0x2006,       // +0 i64 out the connection's id
    TEST_SEQUENCE = 0x2008,         // +0 i32 in rows wanted; +4 u32 count; +8 i32 rows
    TEST_THROW = 0x2009,            // the handler throws before any call
    TEST_WAIT_LOCK = 0x200A,        // +0 text 32 in lock name; +33 i32 out 1 when the lock was had
};

#pragma pack(push, 1)
struct sTestWaitLock
{
    char name[33];
    std::int32_t had;
};
#pragma pack(pop)

// The clock that TEST_SLOW advances.
inline cManualClock* gTestSlowClock = nullptr;

namespace testrequests
{
using namespace sqlrec;

inline SQLRETURN Throw(const SQLRequest&, SQLJob&)
{
    throw std::runtime_error("handler fault");
}

// The first row's column cut to its slot: success with information, stored at +4 as the handler's result.
inline SQLRETURN Warning(const SQLRequest& request, SQLJob& job)
{
    static constexpr SQLField kColumns[] = {Col(6, text(4))};
    cSQLCall call(job.statement, job.record);
    call.Bind(request.params);
    SQLRETURN result = call.ExecDirect(request.callText);
    if (!SQL_SUCCEEDED(result))
        return result;
    const SQLRETURN row = call.FetchRow(kColumns, job.record);
    const SQLRETURN drained = call.Drain(result);
    result = SQL_SUCCEEDED(drained) ? row : drained;
    std::memcpy(job.record + 4, &result, sizeof(result));
    return result;
}

// A single-row read that answers SQL_NO_DATA when no row comes, as several request handlers do.
inline SQLRETURN NoRows(const SQLRequest& request, SQLJob& job)
{
    static constexpr SQLField kColumns[] = {Col(0, i32)};
    cSQLCall call(job.statement, job.record);
    call.Bind(request.params);
    const SQLRETURN result = call.ExecDirect(request.callText);
    if (!SQL_SUCCEEDED(result))
        return result;
    const SQLRETURN row = call.FetchRow(kColumns, job.record + 4);
    return row == SQL_NO_DATA ? row : call.Drain(result);
}

inline SQLRETURN Slow(const SQLRequest&, SQLJob& job)
{
    std::uint32_t ms = 0;
    std::memcpy(&ms, job.record, sizeof(ms));
    gTestSlowClock->Advance(ms);
    return SQL_SUCCESS;
}

inline constexpr SQLField kInKey[] = {In(0, i32)};
inline constexpr SQLField kOutValue[] = {Out(0, i32)};
inline constexpr SQLField kOutId[] = {Out(0, i64)};
inline constexpr SQLField kValueColumn[] = {Col(0, i32)};
} // namespace testrequests

inline const cSQLCatalogue& TestRequests()
{
    using namespace testrequests;
    static const cSQLCatalogue catalogue{
        {TEST_THROW, "GP_TEST_NONE", {}, 0, {}, {}, Throw},
        {TEST_WARNING, "GP_TEST_WARNING", kOutValue, 0, {}, {}, Warning},
        {TEST_NO_ROWS, "GP_TEST_NO_ROWS", kInKey, 0, {}, {}, NoRows},
        {TEST_SIGNAL, "GP_TEST_SIGNAL", kInKey},
        {TEST_SIGNAL_AFTER_ROWS, "GP_TEST_SIGNAL_AFTER_ROWS", kOutValue, 0, Rows(4, u32, 8, 4, kValueColumn)},
        {TEST_SLOW, "GP_TEST_NONE", {}, 0, {}, {}, Slow},
        {TEST_CONNECTION, "GP_TEST_CONNECTION", kOutId},
        {TEST_SEQUENCE, "GP_TEST_SEQUENCE", kInKey, 0, Rows(4, u32, 8, 4, kValueColumn)},
        {TEST_WAIT_LOCK, "GP_TEST_WAIT_LOCK", SQL_FIELDS(SQL_IN(sTestWaitLock, name), SQL_OUT(sTestWaitLock, had))},
    };
    return catalogue;
}

class cTestSQLGame : public cSQLGame
{
public:
    cTestSQLGame() : cSQLGame(TestRequests()) {}
    ~cTestSQLGame() override { Shutdown(); }
};

template <class Pool> class cSQLPoolHarness
{
public:
    static constexpr std::uintptr_t KEY = 0x5EED;
    static constexpr std::uint32_t BUFFER_SIZE = 32'768;

    // threadsPerProcessor 0 gives one worker.
    bool Start(std::uint32_t threadsPerProcessor, const char* dataSource = "NYRA_GAMEDB")
    {
        mPool.SetLogSink([this](const char* line) {
            std::lock_guard lock(mLock);
            mLines.emplace_back(line);
            mChanged.notify_all();
        });
        mPool.SetCompletionTarget([this](std::uintptr_t key, PerIoContext* context, std::uint32_t bytes) {
            std::lock_guard lock(mLock);
            mDone.push_back({key, context, bytes});
            mDelivered.push_back(context);
            mChanged.notify_all();
            return true;
        });
        const TestDbLogin login = ReadTestDbLogin();
        return mPool.Startup(dataSource, login.user.c_str(), login.password.c_str(), threadsPerProcessor,
                             BUFFER_SIZE);
    }

    struct Done
    {
        std::uintptr_t key;
        PerIoContext* context;
        std::uint32_t bytes;
    };

    // member above 0: posted in that member's order.
    PerIoContext* Post(std::uint32_t code, const void* record, std::uint32_t length, std::uint32_t bytes,
                       std::uint32_t member = 0)
    {
        PerIoContext* context = mPool.GetIoContext();
        std::memcpy(context->buffer, record, length);
        context->iParam = code;
        context->offset = length;
        mPool.PostOrdered(member, KEY, context, bytes);
        return context;
    }

    // Posts one request and waits for it to come back (null after 60 s).
    PerIoContext* Run(std::uint32_t code, const void* record, std::uint32_t length)
    {
        PerIoContext* context = Post(code, record, length, length);
        return WaitDone(context) ? context : nullptr;
    }

    // Waits for the context to come back and takes it off the queue (contexts are reused once released).
    bool WaitDone(PerIoContext* context)
    {
        std::unique_lock lock(mLock);
        auto found = mDone.end();
        mChanged.wait_for(lock, std::chrono::seconds(60), [&] {
            found = std::find_if(mDone.begin(), mDone.end(), [&](const Done& d) { return d.context == context; });
            return found != mDone.end();
        });
        if (found == mDone.end())
            return false;
        mLast = *found;
        mDone.erase(found);
        return true;
    }

    // The completion that WaitDone took last.
    Done Last()
    {
        std::lock_guard lock(mLock);
        return mLast;
    }

    bool WaitLine(const std::string& part)
    {
        std::unique_lock lock(mLock);
        return mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return HasLineLocked(part); });
    }

    bool HasLine(const std::string& part)
    {
        std::lock_guard lock(mLock);
        return HasLineLocked(part);
    }

    std::vector<std::string> Lines()
    {
        std::lock_guard lock(mLock);
        return mLines;
    }
    // Every context delivered so far, in delivery order.
    std::vector<PerIoContext*> Delivered()
    {
        std::lock_guard lock(mLock);
        return mDelivered;
    }
    std::vector<Done> DoneList()
    {
        std::lock_guard lock(mLock);
        return {mDone.begin(), mDone.end()};
    }
    void ClearLines()
    {
        std::lock_guard lock(mLock);
        mLines.clear();
    }

private:
    bool HasLineLocked(const std::string& part) const
    {
        for (const std::string& line : mLines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<std::string> mLines;
    std::deque<Done> mDone;
    std::vector<PerIoContext*> mDelivered;
    Done mLast{};

public:
    // Last: destroyed first, while the log and the queue it writes to still exist.
    Pool mPool;
};

using cSQLGameHarness = cSQLPoolHarness<cTestSQLGame>;
