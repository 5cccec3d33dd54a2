/*
 * Keeps one rate limiter per format under a single lock; Allow creates and charges them, and
 * Summarise collects what they held back.
 */
#include "GameSrv/services/RepeatedLines.h"

bool cRepeatedLines::Allow(const char* format, std::uint64_t now, std::uint64_t reader)
{
    std::lock_guard lock(mLock);
    if (reader != mReader)
    {
        mFormats.clear();
        mReader = reader;
    }
    // A new format's slot starts null and gets its limiter below.
    std::unique_ptr<cLineRateLimit>& limit = mFormats[format];
    if (!limit)
        limit = std::make_unique<cLineRateLimit>(LINES_PER_PERIOD, PERIOD_MS);
    return limit->Allow(now);
}

void cRepeatedLines::Summarise(std::uint64_t now, const std::function<void(const std::string& line)>& write)
{
    // The lock is held while `write` runs, so the callback must not call back into this object.
    std::lock_guard lock(mLock);
    for (auto& [format, limit] : mFormats)
    {
        const cLineRateLimit::sHeldBack held = limit->TakeHeldBack(now);
        if (held.lines > 0)
            write("WARNING - " + std::to_string(held.lines) + " more lines like \"" + format + "\" within " +
                  std::to_string(PERIOD_MS / 1000) + " s, not written one by one.");
    }
}
