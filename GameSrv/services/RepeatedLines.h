#pragma once
// A bound on the operational log lines that repeat (a warning per player per frame, a failure per request): each
// format may write at most LINES_PER_PERIOD lines a period; the rest are counted and summed up in one line once
// their period has ended, so that a flood neither fills the log nor hides how often it happened.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/LineRateLimit.h"

class cRepeatedLines
{
public:
    static constexpr std::uint32_t LINES_PER_PERIOD = 10;
    static constexpr std::uint64_t PERIOD_MS = 10'000;

    // Whether a line of `format` may be written at tick `now`; one that may not is counted. A new `reader` (the
    // log sink's generation) starts every count afresh.
    bool Allow(const char* format, std::uint64_t now, std::uint64_t reader = 0);
    // Writes a line for each format whose lines were held back in a period that has ended by `now`.
    void Summarise(std::uint64_t now, const std::function<void(const std::string& line)>& write);

private:
    std::mutex mLock;
    std::uint64_t mReader = 0;
    // By the format's address: the formats are literals.
    std::map<const char*, std::unique_ptr<cLineRateLimit>> mFormats;
};
