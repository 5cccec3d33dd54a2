#include "common/net/OutputQueue.h"

#include <utility>

bool cOutputQueue::Append(const char* bytes, std::size_t length, std::size_t limit)
{
    std::lock_guard lock(mLock);
    if (mBytes.Size() + length > limit)
        return false;
    mBytes.Append(bytes, length);
    return true;
}

std::size_t cOutputQueue::Take(char* out, std::size_t length)
{
    std::lock_guard lock(mLock);
    return mBytes.Take(out, length);
}

std::size_t cOutputQueue::Size() const
{
    std::lock_guard lock(mLock);
    return mBytes.Size();
}

void cOutputQueue::Clear()
{
    // The chunks go back outside the lock: the store has a lock of its own.
    cByteQueue dropped;
    {
        std::lock_guard lock(mLock);
        dropped = std::move(mBytes);
    }
}
