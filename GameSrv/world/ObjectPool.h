#pragma once
// Pooled storage for world objects and other managers' records: blocks of raw slots that never shrink while the
// server runs. Alloc hands out a free slot (the caller's new-expression constructs in it), Free takes it back
// (after the caller's delete-expression destroyed it). An empty pool grows by the grow count, or doubles when
// that is 0.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

template <class T>
class cObjectPool
{
public:
    cObjectPool(std::uint32_t initial, std::uint32_t grow, std::size_t bucketHint = 1000)
        : mInitialCount(initial), mGrowCount(grow)
    {
        mFree.reserve(bucketHint);
        if (initial != 0)
            Grow(initial);
    }
    cObjectPool(const cObjectPool&) = delete;
    cObjectPool& operator=(const cObjectPool&) = delete;

    // Null only when the pool cannot grow.
    void* Alloc()
    {
        if (mFree.empty() && !Grow(mGrowCount != 0 ? mGrowCount : mTotalCount))
            return nullptr;
        auto slot = mFree.begin();
        void* object = *slot;
        mFree.erase(slot);
        ++mBusyCount;
        return object;
    }
    // A slot freed twice is counted once.
    void Free(void* object)
    {
        if (mFree.insert(object).second)
            --mBusyCount;
    }

    std::uint32_t GetBusyCount() const { return mBusyCount; }
    std::uint32_t GetFreeCount() const { return static_cast<std::uint32_t>(mFree.size()); }
    std::uint32_t GetTotalCount() const { return mTotalCount; }
    std::uint32_t GetInitialCount() const { return mInitialCount; }

private:
    struct Slot
    {
        alignas(T) std::byte bytes[sizeof(T)];
    };

    bool Grow(std::uint32_t count)
    {
        if (count == 0)
            return false;
        auto block = std::unique_ptr<Slot[]>(new (std::nothrow) Slot[count]);
        if (!block)
            return false;
        for (std::uint32_t i = 0; i < count; ++i)
            mFree.insert(block[i].bytes);
        mBlocks.push_back(std::move(block));
        mTotalCount += count;
        return true;
    }

    std::unordered_set<void*> mFree;
    std::vector<std::unique_ptr<Slot[]>> mBlocks;
    std::uint32_t mBusyCount = 0;
    std::uint32_t mTotalCount = 0;
    std::uint32_t mInitialCount;
    std::uint32_t mGrowCount;
};
