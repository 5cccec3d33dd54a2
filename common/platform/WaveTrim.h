#pragma once
// Gives the heap's free pages back to the system once a wave of closed connections has drained. A crowd's memory
// freed in between the memory of those that stay is not returned by the allocator on its own (only the heap's top
// is); asking after every release would cost a walk of the heap each time, so it is asked once per wave, when no
// release came for a while (by the caller's clock).
#include <cstdint>

class cWaveTrim
{
public:
    explicit cWaveTrim(std::uint64_t quietMs) : mQuietMs(quietMs) {}

    // Something was freed at `now` (a connection record released).
    void Released(std::uint64_t now)
    {
        mLastRelease = now;
        mPending = true;
    }
    // At the caller's pace: gives the free pages back when releases came and none for the quiet time since the
    // last. True when it did.
    bool Pass(std::uint64_t now);
    std::uint64_t Trims() const { return mTrims; }

private:
    const std::uint64_t mQuietMs;
    std::uint64_t mLastRelease = 0;
    bool mPending = false;
    std::uint64_t mTrims = 0;
};
