/*
 * Spreads one pass of indexed work over waiting threads and the caller. Run publishes the pass
 * under mLock, raises mGeneration and wakes the workers; all then claim runs from mNext through
 * Take until it passes mCount. The pass state is shared, so one Run must return before another
 * starts.
 */
#include "GameSrv/world/DecisionPool.h"

#include <algorithm>
#include <utility>

namespace
{
// Indices a worker claims at once: long enough to keep the shared counter quiet, short enough to even out.
constexpr std::size_t RUN = 32;
} // namespace

cDecisionPool::cDecisionPool(std::uint32_t workers)
{
    for (std::uint32_t i = 1; i < workers; ++i)
        mThreads.emplace_back([this] { Work(); });
}

cDecisionPool::~cDecisionPool()
{
    {
        const std::lock_guard lock(mLock);
        mStop = true;
    }
    mStart.notify_all();
    for (std::thread& thread : mThreads)
        thread.join();
}

void cDecisionPool::Run(std::size_t count, const std::function<void(std::size_t)>& body)
{
    // Run inline, an exception leaves at once and the remaining indices are skipped.
    if (mThreads.empty() || count <= RUN)
    {
        for (std::size_t i = 0; i < count; ++i)
            body(i);
        return;
    }
    {
        const std::lock_guard lock(mLock);
        mBody = &body;
        mCount = count;
        mNext.store(0, std::memory_order_relaxed);
        // Every worker has to check out, even one that wakes to find no index left; otherwise a
        // late one could read the next pass's state.
        mBusy = static_cast<std::uint32_t>(mThreads.size());
        mError = nullptr;
        ++mGeneration;
    }
    mStart.notify_all();
    Take();
    std::unique_lock lock(mLock);
    mDone.wait(lock, [this] { return mBusy == 0; });
    mBody = nullptr;
    if (mError)
        std::rethrow_exception(std::exchange(mError, nullptr));
}

void cDecisionPool::Work()
{
    std::uint64_t seen = 0;
    for (;;)
    {
        {
            std::unique_lock lock(mLock);
            mStart.wait(lock, [&] { return mStop || mGeneration != seen; });
            if (mStop)
                return;
            seen = mGeneration;
        }
        Take();
        const std::lock_guard lock(mLock);
        if (--mBusy == 0)
            mDone.notify_one();
    }
}

void cDecisionPool::Take()
{
    for (;;)
    {
        const std::size_t begin = mNext.fetch_add(RUN, std::memory_order_relaxed);
        // With 70 indices the claims begin at 0, 32 and 64, the last ending at 70; a claim at 96
        // ends the loop.
        if (begin >= mCount)
            return;
        const std::size_t end = std::min(begin + RUN, mCount);
        try
        {
            for (std::size_t i = begin; i < end; ++i)
                (*mBody)(i);
        }
        catch (...)
        {
            // A throw drops only the rest of its own run; the other runs go on.
            const std::lock_guard lock(mLock);
            if (!mError)
                mError = std::current_exception();
        }
    }
}
