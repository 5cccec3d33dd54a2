#pragma once
// A process's resident memory (the caller's by default), for the benchmarks and drivers that measure what
// connections cost.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

// `process` names another process by its id; 0 when it cannot be read (a process that is gone).
inline double ResidentMb(const std::string& process = "self")
{
    std::ifstream statm("/proc/" + process + "/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
