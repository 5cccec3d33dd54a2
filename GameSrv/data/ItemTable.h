#pragma once
// One item table of the game database held in memory: rows reached by their 1-based row number.

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

template <typename Row> class cItemTable
{
public:
    // Replaces the table with a zero-filled one for count rows; false (and an empty table) when it cannot be had.
    bool Alloc(uint32_t count)
    {
        mpRows.reset();
        mReceived = 0;
        mCount = 0;
        if (count == 0)
            return true;
        mpRows.reset(new (std::nothrow) Row[count]);
        if (!mpRows)
            return false;
        std::memset(static_cast<void*>(mpRows.get()), 0, sizeof(Row) * count);
        mCount = count;
        return true;
    }

    // Stores a row in the slot of its own row number. A row number outside 1..count, or one whose slot is
    // already filled, is refused so that the table can neither overflow nor count a row twice.
    Row* Insert(const void* row)
    {
        uint32_t idx;
        std::memcpy(&idx, row, sizeof(idx));
        if (idx - 1 >= mCount)
            return nullptr;
        Row* slot = &mpRows[idx - 1];
        uint32_t present;
        std::memcpy(&present, slot, sizeof(present));
        if (present != 0)
            return nullptr;
        std::memcpy(static_cast<void*>(slot), row, sizeof(Row));
        ++mReceived;
        return slot;
    }

    // Row number 0 and numbers above the announced count answer none (0 wraps to the largest u32).
    const Row* Get(uint32_t idx) const { return idx - 1 < mCount ? &mpRows[idx - 1] : nullptr; }

    bool IsComplete() const { return mReceived == mCount; }
    uint32_t GetCount() const { return mCount; }
    uint32_t GetReceived() const { return mReceived; }

private:
    std::unique_ptr<Row[]> mpRows;
    uint32_t mReceived = 0;
    uint32_t mCount = 0;
};
