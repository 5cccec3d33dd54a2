#pragma once
// The calling process's resident memory, for the benchmarks that measure what connections cost.
#include <unistd.h>

#include <cstdint>
#include <fstream>

inline double ResidentMb()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
