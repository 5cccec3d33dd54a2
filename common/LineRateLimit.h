#pragma once
// A bound on log lines that others can cause at will (one per datagram they send): at most `lines` lines in a
// period; the ones held back are counted, with a weight each (the datagrams a gap lost, say), and handed out as
// one summary once their period has ended, so that the log stays small and still counts everything.
#include <cstdint>
#include <mutex>

class cLineRateLimit
{
public:
    struct sHeldBack
    {
        std::uint64_t lines = 0;
        std::uint64_t weight = 0;
    };

    cLineRateLimit(std::uint32_t lines, std::uint64_t periodMs);

    // Whether a line may be written at tick `now`; a line that may not is counted as held back.
    bool Allow(std::uint64_t now, std::uint64_t weight = 1);
    // What was held back in a period that has ended by `now` (nothing while it lasts); taken only once.
    sHeldBack TakeHeldBack(std::uint64_t now);

private:
    const std::uint32_t mLines;
    const std::uint64_t mPeriodMs;
    std::mutex mLock;
    std::uint64_t mPeriodStart = 0;
    std::uint32_t mWritten = 0;
    bool mStarted = false;
    sHeldBack mHeldBack;
};
