/*
 * Tests that a pool calls a function once for each index of a list, and that an exception from
 * such a call reaches the caller without spoiling the pool.
 */
#include "common/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

TEST(WorkerPool, EveryIndexRunsExactlyOnceWhateverTheWorkers)
{
    for (const std::uint32_t workers : {0u, 1u, 2u, 4u})
        for (const std::size_t count : {std::size_t{0}, std::size_t{5}, std::size_t{33}, std::size_t{5000}})
        {
            SCOPED_TRACE(testing::Message() << workers << " workers, " << count << " indices");
            cWorkerPool pool(workers);
            // A request for 0 workers still counts as one.
            EXPECT_EQ(pool.GetWorkers(), workers == 0 ? 1u : workers);
            // Runs of one index each hand a short list out index by index.
            for (const std::size_t run : {std::size_t{1}, cWorkerPool::RUN, cWorkerPool::RUN, cWorkerPool::RUN})
            {
                auto runs = std::make_unique<std::atomic<int>[]>(count);
                // The counters are read right after Run, so it may return only when all indices
                // are done. An index handed out twice would show as 2.
                pool.Run(count, [&](std::size_t i) { runs[i].fetch_add(1); }, run);
                for (std::size_t i = 0; i < count; ++i)
                    ASSERT_EQ(runs[i].load(), 1) << "index " << i << ", run " << run;
            }
        }
}

TEST(WorkerPool, AThrownDecisionReachesTheCallerAndThePoolGoesOn)
{
    cWorkerPool pool(4);
    EXPECT_THROW(pool.Run(1000,
                          [](std::size_t i) {
                              if (i == 777)
                                  throw std::runtime_error("bad decision");
                          }),
                 std::runtime_error);
    std::atomic<std::size_t> done{0};
    pool.Run(1000, [&](std::size_t) { done.fetch_add(1); });
    // The full 1000 shows that the failed call left neither a stopped worker nor an old error
    // behind.
    EXPECT_EQ(done.load(), 1000u);
}
