#pragma once
// Starting a program that outlives its starter, and telling whether a recorded process still runs.
#include <cstdint>
#include <string>
#include <vector>

// Runs command[0] with the argument vector command (never through a shell) in a new session, detached from the
// caller so that no zombie is left behind: stdin reads /dev/null, stdout and stderr go to outputFd, the working
// directory is workingDir, the environment is exactly environment ("KEY=value" entries), the signal mask is
// empty and no other descriptor is inherited. Returns 0 and the program's pid once it has been executed, or the
// errno of the step that failed (an exec failure included).
int SpawnDetached(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                  const std::string& workingDir, int outputFd, std::int32_t& pid);

// True, with the start time in clock ticks after boot, while the process exists and has not ended (a zombie
// has ended).
bool ReadProcessStartTime(std::int32_t pid, std::uint64_t& startTime);
