/*
 * Counts the affinity mask, or else takes the hardware count, which may be 0 and is raised to 1.
 */
#include "common/Processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

std::uint32_t UsableProcessors()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof(mask), &mask) == 0 && CPU_COUNT(&mask) > 0)
        return static_cast<std::uint32_t>(CPU_COUNT(&mask));
    return std::max(1u, std::thread::hardware_concurrency());
}
