#pragma once
// A pair of fixed queues of context pointers (FrontBuffer, BackBuffer) between threads: producers append to the
// back one under the owner's lock; the consumer swaps the two under the lock and works through the front one
// outside it.
#include <cstdint>
#include <memory>

#include "common/IoContextPool.h"

class cContextQueue
{
public:
    static constexpr std::uint32_t kCapacity = 0x20000;

    // False when either queue cannot be had.
    bool Allocate();
    void Free();
    bool IsAllocated() const { return mBack != nullptr; }

    // Caller holds the owner's lock. False when the back queue already holds kCapacity contexts.
    bool Push(PerIoContext* context);
    // Caller holds the owner's lock; afterwards the front queue holds what was queued.
    void Swap();
    // Consumer side, outside the lock: the front queue's contexts in order; Clear empties it.
    std::uint32_t FrontCount() const { return mFront->count; }
    PerIoContext* FrontAt(std::uint32_t i) const { return mFront->items[i]; }
    void ClearFront();
    // Caller holds the owner's lock: contexts queued and not yet swapped.
    std::uint32_t BackCount() const { return mBack->count; }

private:
    struct Buffer
    {
        PerIoContext* items[kCapacity];
        std::uint32_t count;
    };
    std::unique_ptr<Buffer> mFrontBuffer;
    std::unique_ptr<Buffer> mBackBuffer;
    Buffer* mFront = nullptr;
    Buffer* mBack = nullptr;
};
