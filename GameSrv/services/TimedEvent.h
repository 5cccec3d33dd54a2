#pragma once
// A timed game-master event, as the link delivers it: an influence every player gets between two calendar times
// (seconds).
#include <cstdint>

struct TimedEvent
{
    std::uint32_t eventIdx;
    std::uint32_t influenceIdx;
    std::uint64_t start;
    std::uint64_t end;
};
