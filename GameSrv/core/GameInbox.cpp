// The game thread's inbox: what other threads hand to the game (database results, inter-server messages,
// billing results) waits here until the game thread runs it, in arrival order and under the game lock. A
// member's database results additionally keep the order their requests were posted in (cResultOrder).
#include <chrono>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/db/SQLCodes.h"
#include "common/db/SQLRequestPool.h"

namespace
{
std::uint64_t SteadyNs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
} // namespace

bool cGameProcess::PostTask(std::function<void()> task)
{
    return mInbox.Post(std::move(task));
}

void cGameProcess::DrainInbox()
{
    cCSLock lock(mLock);
    mInbox.Drain();
}

void cGameProcess::WaitForTasks(std::uint32_t ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (mInbox.WaitUntil(deadline))
        DrainInbox();
}

void cGameProcess::WaitForFrame(std::uint32_t ms)
{
    if (!mClock.sleep)
        return WaitForTasks(ms);
    mClock.sleep(ms);
    DrainInbox();
}

void cGameProcess::SetResultWaitObserver(std::function<void(std::uint64_t ns)> observer)
{
    cCSLock lock(mLock);
    mResultWaitObserver = std::move(observer);
}

bool cGameProcess::PostResult(std::uintptr_t key, PerIoContext* context)
{
    const std::uint64_t delivered = SteadyNs();
    auto* connection = reinterpret_cast<PerSocketContext*>(key);
    const bool posted = mInbox.Post([this, connection, context, delivered] {
        if (mResultWaitObserver)
            mResultWaitObserver(SteadyNs() - delivered);
        mResultOrder.Arrived(context->internal, context, [this, connection, context] {
            ApplyResult(connection, context);
        });
    });
    // The game thread has ended: nothing applies the result any more, its context just goes back.
    if (!posted)
        ReleaseSQL(context, context->offset);
    return true;
}
