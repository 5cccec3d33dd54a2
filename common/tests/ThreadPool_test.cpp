// The worker thread pool: one exit post ends exactly one worker, the others go on taking work.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/db/ThreadPool.h"

namespace
{
// Counts the completions its workers take and the workers that leave their loop, both under mLock,
// so that the test thread can wait for either count.
class cCountingPool : public cThreadPool
{
public:
    // The workers call this class's overrides and use its mutex, so they have to end before its
    // members are destroyed.
    ~cCountingPool() override { Shutdown(); }

    void WorkerThread() override
    {
        std::uintptr_t key = 0;
        PerIoContext* overlapped = nullptr;
        std::uint32_t bytes = 0;
        // The exit marker ends the loop without counting as served; a failed wait for a completion
        // ends it too.
        while (GetQueuedCompletion(key, overlapped, bytes) && overlapped != EXIT_MARKER)
            Count(mServed);
        Count(mEnded);
    }

    // Waits (at most 10 s) until the count reaches n; answers the count.
    int WaitFor(const int& count, int n)
    {
        std::unique_lock lock(mLock);
        // The condition is checked under mLock before sleeping, so a count that was reached
        // earlier answers at once. After a timeout the lower count goes back and fails the
        // caller's comparison.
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
    // With a single worker nobody would be left to serve the posts that follow the exit marker.
    ASSERT_GE(workers, 2);

    ASSERT_TRUE(pool.PostCompletion(0, cThreadPool::EXIT_MARKER, 0));
    // Waiting here means the one worker has left before the 20 completions are posted, so the
    // others must serve them all.
    EXPECT_EQ(pool.WaitFor(pool.mEnded, 1), 1);
    PerIoContext context{};
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(pool.PostCompletion(7, &context, 1));
    EXPECT_EQ(pool.WaitFor(pool.mServed, 20), 20);
    EXPECT_EQ(pool.mEnded, 1);

    pool.Shutdown();
    // The worker that ended early counts here too, so Shutdown has ended just the remaining ones.
    EXPECT_EQ(pool.mEnded, workers);
    EXPECT_FALSE(pool.PostCompletion(0, &context, 1));
    pool.Shutdown();
}

// One worker: a completion with bytes 1 throws from the loop; one with bytes 2 waits for the exit post and then
// posts a request behind it, as a worker re-posting a request during the stop does.
class cFaultyPool : public cThreadPool
{
public:
    ~cFaultyPool() override { Shutdown(); }

    bool PostCompletion(std::uintptr_t key, PerIoContext* overlapped, std::uint32_t bytes) override
    {
        // The marker is queued before the flag is raised, so a worker that waited for mExitPosted
        // posts its request behind the marker.
        const bool posted = cThreadPool::PostCompletion(key, overlapped, bytes);
        if (overlapped == EXIT_MARKER)
            Note(mExitPosted);
        return posted;
    }

    void WorkerThread() override
    {
        std::uintptr_t key = 0;
        PerIoContext* overlapped = nullptr;
        std::uint32_t bytes = 0;
        while (GetQueuedCompletion(key, overlapped, bytes) && overlapped != EXIT_MARKER)
        {
            // The exception leaves WorkerThread altogether, so serving a later completion takes a
            // new call of it.
            if (bytes == 1)
                throw std::runtime_error("handler fault");
            if (bytes == 2)
            {
                // Holds the only worker until Shutdown has queued the marker. The request with key
                // 9 then lies behind it, and the loop takes the marker first and ends with that
                // request still queued.
                WaitFor(mExitPosted);
                PostCompletion(9, overlapped, 3);
            }
            Note(mServed);
        }
    }

    void WorkerFailed(const char* what) override
    {
        std::lock_guard lock(mLock);
        mFailures.emplace_back(what);
        // The text is stored before the flag is raised, so a test that waited for mFailed finds it
        // in mFailures.
        Note(mFailed);
    }

    void Abandoned(std::uintptr_t key, PerIoContext* overlapped, std::uint32_t bytes) override
    {
        std::lock_guard lock(mLock);
        mAbandoned.push_back({key, overlapped, bytes});
    }

    // Takes the flag down again, so a second wait needs another Note; false after 10 seconds.
    bool WaitFor(std::binary_semaphore& flag) { return flag.try_acquire_for(std::chrono::seconds(10)); }
    // A binary semaphore must not be released while it already stands at 1, so a flag may be
    // raised again only after a wait took it.
    static void Note(std::binary_semaphore& flag) { flag.release(); }

    struct Completion
    {
        std::uintptr_t key;
        PerIoContext* overlapped;
        std::uint32_t bytes;
    };
    std::mutex mLock;
    std::vector<std::string> mFailures;
    std::vector<Completion> mAbandoned;
    std::binary_semaphore mExitPosted{0};
    std::binary_semaphore mServed{0};
    std::binary_semaphore mFailed{0};
};

TEST(ThreadPoolTest, ExceptionIsReportedAndTheWorkerGoesOn)
{
    cFaultyPool pool;
    ASSERT_TRUE(pool.Create(0, 0));
    ASSERT_EQ(pool.GetWorkerCount(), 1u);
    PerIoContext context{};
    ASSERT_TRUE(pool.PostCompletion(1, &context, 1));
    ASSERT_TRUE(pool.WaitFor(pool.mFailed));
    // Bytes 5 matches neither special case, so the completion is simply noted as served.
    ASSERT_TRUE(pool.PostCompletion(1, &context, 5));
    EXPECT_TRUE(pool.WaitFor(pool.mServed));
    std::lock_guard lock(pool.mLock);
    EXPECT_EQ(pool.mFailures, std::vector<std::string>{"handler fault"});
}

TEST(ThreadPoolTest, RequestPostedBehindTheExitPostIsHandedOverAtShutdown)
{
    cFaultyPool pool;
    ASSERT_TRUE(pool.Create(0, 0));
    PerIoContext context{};
    ASSERT_TRUE(pool.PostCompletion(1, &context, 2));
    pool.Shutdown();
    // The request with bytes 2 was served and the marker ended the loop, which leaves just the one
    // posted behind it.
    ASSERT_EQ(pool.mAbandoned.size(), 1u);
    EXPECT_EQ(pool.mAbandoned[0].key, 9u);
    EXPECT_EQ(pool.mAbandoned[0].overlapped, &context);
    EXPECT_EQ(pool.mAbandoned[0].bytes, 3u);
}

TEST(ThreadPoolTest, WorkerCountIsBetweenOneAndSixtyFour)
{
    // The count is held within its limits: 0 is raised to 1 and 1000 is cut to MAX_WORKERS.
    EXPECT_EQ(cThreadPool::WorkerCount(0), 1u);
    EXPECT_EQ(cThreadPool::WorkerCount(1000), cThreadPool::MAX_WORKERS);
}
} // namespace
