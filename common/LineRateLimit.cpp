/*
 * Grants up to mLines lines a period and tallies the refused ones, all under one lock; a period
 * starts with the first Allow after the last one ran out, not on a fixed beat.
 */
#include "common/LineRateLimit.h"

cLineRateLimit::cLineRateLimit(std::uint32_t lines, std::uint64_t periodMs) : mLines(lines), mPeriodMs(periodMs) {}

bool cLineRateLimit::Allow(std::uint64_t now, std::uint64_t weight)
{
    std::lock_guard lock(mLock);
    if (!mStarted || now - mPeriodStart >= mPeriodMs)
    {
        // A new period; what the last one held back stays until it is taken.
        mStarted = true;
        mPeriodStart = now;
        mWritten = 0;
    }
    if (mWritten < mLines)
    {
        ++mWritten;
        return true;
    }
    ++mHeldBack.lines;
    mHeldBack.weight += weight;
    return false;
}

cLineRateLimit::sHeldBack cLineRateLimit::TakeHeldBack(std::uint64_t now)
{
    std::lock_guard lock(mLock);
    // A period of 1000 ms begun at tick 5000 releases its tally from 6000 on, unless Allow has
    // begun the next period first, which delays it.
    if (mHeldBack.lines == 0 || now - mPeriodStart < mPeriodMs)
        return {};
    const sHeldBack held = mHeldBack;
    mHeldBack = {};
    return held;
}
