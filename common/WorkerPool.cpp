/*
 * Run publishes a pass under mLock, raises mGeneration to wake the workers and then takes runs
 * itself; Take claims them from the atomic mNext. Each worker reports back through mBusy, which
 * holds Run until none of them can still touch mBody. Passes share these fields, so one Run must
 * finish before the next begins.
 */
#include "common/WorkerPool.h"

#include <algorithm>
#include <utility>

cWorkerPool::cWorkerPool(std::uint32_t workers)
{
    for (std::uint32_t i = 1; i < workers; ++i)
        mThreads.emplace_back([this] { Work(); });
}

cWorkerPool::~cWorkerPool()
{
    {
        // Set under the lock so that a worker between its test and its wait cannot miss the
        // wake-up.
        const std::lock_guard lock(mLock);
        mStop = true;
    }
    mStart.notify_all();
    for (std::thread& thread : mThreads)
        thread.join();
}

void cWorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t run)
{
    run = std::max<std::size_t>(run, 1);
    if (mThreads.empty() || count <= run)
    {
        for (std::size_t i = 0; i < count; ++i)
            body(i);
        return;
    }
    {
        const std::lock_guard lock(mLock);
        mBody = &body;
        mCount = count;
        mRun = run;
        mNext.store(0, std::memory_order_relaxed);
        // Counts a worker even if it wakes too late to find a run: it must still report before the
        // pass ends.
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

void cWorkerPool::Work()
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

void cWorkerPool::Take()
{
    for (;;)
    {
        // With count 70 and run 32 the claims are 0-31, 32-63 and 64-69; a claim beginning at 96
        // ends the loop.
        const std::size_t begin = mNext.fetch_add(mRun, std::memory_order_relaxed);
        if (begin >= mCount)
            return;
        const std::size_t end = std::min(begin + mRun, mCount);
        try
        {
            for (std::size_t i = begin; i < end; ++i)
                (*mBody)(i);
        }
        catch (...)
        {
            // The rest of this run is skipped, but the loop goes on to claim further runs.
            const std::lock_guard lock(mLock);
            if (!mError)
                mError = std::current_exception();
        }
    }
}
