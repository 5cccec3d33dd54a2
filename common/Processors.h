#pragma once
// The processors this process may run on: a server pinned to two of eight (taskset, a container's cpuset) sizes
// its worker pools for two, not for the machine.
#include <cstdint>

// Processors in this thread's affinity mask; the machine's count when the mask cannot be read; at least 1.
std::uint32_t UsableProcessors();
