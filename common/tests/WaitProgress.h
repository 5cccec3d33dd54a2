#pragma once
// Waits for work another thread or process completes step by step: as long as it keeps moving, however slowly a
// busy machine lets it; only a stall fails the wait (a failed wait is a failed test, never a measured time).
#include <chrono>
#include <thread>

// Waits until `done`; false once `progress` (a count that only grows) stood still for `stall`.
template <typename Done, typename Progress>
bool WaitWhileProgressing(Done done, Progress progress, std::chrono::milliseconds stall = std::chrono::seconds(30))
{
    auto last = progress();
    auto end = std::chrono::steady_clock::now() + stall;
    while (!done())
    {
        const auto now = progress();
        if (now != last)
        {
            last = now;
            end = std::chrono::steady_clock::now() + stall;
        }
        else if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
