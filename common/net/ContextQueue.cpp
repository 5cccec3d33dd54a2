/*
 * Hands over a batch by swapping two pointers, at the same cost whatever its length. Allocate must
 * succeed before Push or ClearFront, which follow mBack and mFront unchecked.
 */
#include "common/net/ContextQueue.h"

#include <algorithm>
#include <new>
#include <utility>

bool cContextQueue::Allocate()
{
    mFrontBuffer.reset(new (std::nothrow) Buffer{});
    mBackBuffer.reset(new (std::nothrow) Buffer{});
    if (!mFrontBuffer || !mBackBuffer)
    {
        Free();
        return false;
    }
    mFront = mFrontBuffer.get();
    mBack = mBackBuffer.get();
    return true;
}

void cContextQueue::Free()
{
    mFrontBuffer.reset();
    mBackBuffer.reset();
    mFront = mBack = nullptr;
}

bool cContextQueue::Push(PerIoContext* context)
{
    if (mBack->count >= kCapacity)
        return false;
    mBack->items[mBack->count++] = context;
    return true;
}

void cContextQueue::Swap()
{
    // The front must be cleared first: contexts left in it would become the back queue and be
    // handed over again.
    std::swap(mFront, mBack);
}

void cContextQueue::ClearFront()
{
    std::fill_n(mFront->items, mFront->count, nullptr);
    mFront->count = 0;
}
