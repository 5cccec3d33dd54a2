/*
 * Finds a grid node, its object and its connection by id. Probe serves the look-ups, Insert, Erase
 * and Grow alike; a null node marks a slot as empty, so an inserted node must not be null.
 */
#include "GameSrv/world/GridIndex.h"

namespace
{
// 64 slots at first; the 33rd entry doubles the table, since 33 * 2 > 64.
constexpr unsigned FIRST_BITS = 6;
} // namespace

cGridIndex::cGridIndex() : mSlots(std::size_t{1} << FIRST_BITS), mBits(FIRST_BITS) {}

std::size_t cGridIndex::Home(std::uint32_t id) const
{
    // Fibonacci hashing: ids that follow one another spread over the table.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> (64 - mBits));
}

// The loop ends because Insert keeps at least half the slots empty.
std::size_t cGridIndex::Probe(std::uint32_t id) const
{
    const std::size_t mask = mSlots.size() - 1;
    std::size_t i = Home(id);
    while (mSlots[i].node != nullptr && mSlots[i].id != id)
        i = (i + 1) & mask;
    return i;
}

GridNode* cGridIndex::Find(std::uint32_t id) const
{
    return mSlots[Probe(id)].node;
}

cBaseObject* cGridIndex::FindObject(std::uint32_t id) const
{
    return mSlots[Probe(id)].object;
}

SOCKET cGridIndex::FindHandle(std::uint32_t id) const
{
    return mSlots[Probe(id)].handle;
}

bool cGridIndex::Insert(std::uint32_t id, GridNode* node, cBaseObject* object, SOCKET handle)
{
    if (mSlots[Probe(id)].node != nullptr)
        return false;
    // At most half full: probe runs stay short.
    if ((mSize + 1) * 2 > mSlots.size())
        Grow();
    // Probed again, as Grow may have moved the free slot.
    mSlots[Probe(id)] = {id, node, object, handle};
    ++mSize;
    return true;
}

bool cGridIndex::Erase(std::uint32_t id)
{
    const std::size_t mask = mSlots.size() - 1;
    std::size_t hole = Probe(id);
    if (mSlots[hole].node == nullptr)
        return false;
    // Entries after the hole move back into it unless their home lies between the hole and themselves.
    for (std::size_t next = (hole + 1) & mask; mSlots[next].node != nullptr; next = (next + 1) & mask)
    {
        const std::size_t home = Home(mSlots[next].id);
        // With the hole at 4, an entry at 5 with home 3 moves (2 >= 1); one with home 5 stays (0 <
        // 1).
        if (((next - home) & mask) >= ((next - hole) & mask))
        {
            mSlots[hole] = mSlots[next];
            hole = next;
        }
    }
    mSlots[hole] = {};
    --mSize;
    return true;
}

void cGridIndex::Grow()
{
    std::vector<Slot> old(std::size_t{1} << (mBits + 1));
    old.swap(mSlots);
    // Raised before reinserting, because Home depends on it.
    ++mBits;
    for (const Slot& slot : old)
        if (slot.node != nullptr)
            mSlots[Probe(slot.id)] = slot;
}
