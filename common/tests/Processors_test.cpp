/*
 * Compares UsableProcessors with the affinity mask of the calling thread, once with the mask as
 * found and then in threads that narrow theirs.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

#include "common/Processors.h"

namespace
{
// A thread limited to the first `count` processors of this one's mask counts `count`.
TEST(UsableProcessors, FollowTheAffinityMaskNotTheMachine)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(UsableProcessors(), static_cast<std::uint32_t>(CPU_COUNT(&all)));
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all))
            cpus.push_back(cpu);
    for (std::size_t count = 1; count <= std::min<std::size_t>(cpus.size(), 2); ++count)
    {
        std::uint32_t counted = 0;
        // Runs in a thread of its own because pid 0 means the calling thread; the test thread
        // keeps its full mask.
        std::thread limited([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (std::size_t i = 0; i < count; ++i)
                CPU_SET(cpus[i], &some);
            // If the mask cannot be set, counted stays 0 and the comparison fails, since count
            // starts at 1.
            if (sched_setaffinity(0, sizeof(some), &some) == 0)
                counted = UsableProcessors();
        });
        limited.join();
        EXPECT_EQ(counted, count);
    }
}
} // namespace
