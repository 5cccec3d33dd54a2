/*
 * Trims once releases pause: quiet 500, last release 1000, trims from 1500.
 */
#include "common/platform/WaveTrim.h"

#include <malloc.h>

bool cWaveTrim::Pass(std::uint64_t now)
{
    if (!mPending || now - mLastRelease < mQuietMs)
        return false;
    mPending = false;
    ::malloc_trim(0);
    ++mTrims;
    return true;
}
