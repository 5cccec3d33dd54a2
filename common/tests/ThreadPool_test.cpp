// The worker thread pool: one exit post ends exactly one worker, the others go on taking work.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "common/db/ThreadPool.h"

namespace
{
class cCountingPool : public cThreadPool
{
public:
    ~cCountingPool() override { Shutdown(); }

    void WorkerThread() override
    {
        std::uintptr_t key = 0;
        PerIoContext* overlapped = nullptr;
        std::uint32_t bytes = 0;
        while (GetQueuedCompletion(key, overlapped, bytes) && overlapped != EXIT_MARKER)
            Count(mServed);
        Count(mEnded);
    }

    // Waits (at most 10 s) until the count reaches n; answers the count.
    int WaitFor(const int& count, int n)
    {
        std::unique_lock lock(mLock);
        mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return count >= n; });
        return count;
    }

    std::mutex mLock;
    std::condition_variable mChanged;
    int mServed = 0;
    int mEnded = 0;

private:
    void Count(int& count)
    {
        std::lock_guard lock(mLock);
        ++count;
        mChanged.notify_all();
    }
};

TEST(ThreadPoolTest, ExitPostEndsExactlyOneWorker)
{
    cCountingPool pool;
    ASSERT_TRUE(pool.Create(0, 2));
    const int workers = static_cast<int>(pool.GetWorkerCount());
    ASSERT_GE(workers, 2);

    ASSERT_TRUE(pool.PostCompletion(0, cThreadPool::EXIT_MARKER, 0));
    EXPECT_EQ(pool.WaitFor(pool.mEnded, 1), 1);
    PerIoContext context{};
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(pool.PostCompletion(7, &context, 1));
    EXPECT_EQ(pool.WaitFor(pool.mServed, 20), 20);
    EXPECT_EQ(pool.mEnded, 1);

    pool.Shutdown();
    EXPECT_EQ(pool.mEnded, workers);
    EXPECT_FALSE(pool.PostCompletion(0, &context, 1));
    pool.Shutdown();
}

TEST(ThreadPoolTest, WorkerCountIsBetweenOneAndSixtyFour)
{
    EXPECT_EQ(cThreadPool::WorkerCount(0), 1u);
    EXPECT_EQ(cThreadPool::WorkerCount(1000), cThreadPool::MAX_WORKERS);
}
} // namespace
