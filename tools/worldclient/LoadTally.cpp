/*
 * Gathers the bots' counts and answer times and turns them into figures. Plain counts are atomics
 * raised without the lock; the latencies and failure texts share one mutex. Latencies are kept for
 * the whole run, and mReported marks where the next per-second window begins.
 */
#include "tools/worldclient/LoadTally.h"

#include <algorithm>

namespace
{
std::uint32_t Percentile(std::vector<std::uint32_t> values, std::size_t percent)
{
    if (values.empty())
        return 0;
    // Of 200 values, percent 99 picks index 198 in sorted order; the minimum keeps percent 100
    // inside the vector.
    const std::size_t at = std::min(values.size() - 1, values.size() * percent / 100);
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}
} // namespace

void cLoadTally::Answered(std::uint32_t us)
{
    ++requests;
    std::lock_guard guard(mLock);
    mLatencies.push_back(us);
}

void cLoadTally::Failed(const std::string& account, const std::string& why, std::uint32_t refusal)
{
    ++failed;
    if (refusal != 0)
        ++refusals;
    std::lock_guard guard(mLock);
    if (mFailures.size() < MAX_FAILURES_KEPT)
        mFailures.push_back(account + ": " + why + (refusal ? " (code " + std::to_string(refusal) + ")" : ""));
}

sLoadFigures cLoadTally::Figures(std::uint32_t seconds, bool sinceLast)
{
    sLoadFigures figures;
    figures.seconds = seconds;
    figures.connected = connected;
    figures.inWorld = inWorld;
    figures.entered = entered;
    figures.created = created;
    figures.loggedOut = loggedOut;
    figures.moves = moves;
    figures.requests = requests;
    figures.refusals = refusals;
    figures.failed = failed;
    std::lock_guard guard(mLock);
    // The summary's window starts at index 0, so its percentiles span the whole run and not just
    // the last second.
    const std::vector<std::uint32_t> window(mLatencies.begin() + std::ptrdiff_t(sinceLast ? mReported : 0),
                                            mLatencies.end());
    mReported = mLatencies.size();
    figures.p50Us = Percentile(window, 50);
    figures.p99Us = Percentile(window, 99);
    return figures;
}

std::vector<std::string> cLoadTally::Failures()
{
    std::lock_guard guard(mLock);
    return mFailures;
}
