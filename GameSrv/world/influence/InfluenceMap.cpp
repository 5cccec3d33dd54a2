/*
 * Owns the influences by unique index and hands those indexes out, reusing returned ones before
 * drawing new ones: with 1 to 3 drawn and 2 erased, the next two draws give 2 and 4.
 */
#include "GameSrv/world/influence/InfluenceMap.h"

std::uint32_t cInfluenceMap::AllocUniqueIdx()
{
    if (mFreeIdx.empty())
        return mNextIdx++;
    const std::uint32_t idx = mFreeIdx.back();
    mFreeIdx.pop_back();
    return idx;
}

void cInfluenceMap::FreeUniqueIdx(std::uint32_t uniqueIdx)
{
    if (uniqueIdx != 0)
        mFreeIdx.push_back(uniqueIdx);
}

bool cInfluenceMap::Insert(std::unique_ptr<cInfluenceObject> influence)
{
    // Read before the pointer is moved from; the influence must not be null.
    const std::uint32_t idx = influence->GetUniqueIdx();
    return mInfluences.emplace(idx, std::move(influence)).second;
}

cInfluenceObject* cInfluenceMap::Find(std::uint32_t uniqueIdx) const
{
    const auto found = mInfluences.find(uniqueIdx);
    return found == mInfluences.end() ? nullptr : found->second.get();
}

void cInfluenceMap::Erase(std::uint32_t uniqueIdx)
{
    // Freeing depends on a real removal, so erasing twice cannot put one index on the free list
    // twice.
    if (mInfluences.erase(uniqueIdx) != 0)
        FreeUniqueIdx(uniqueIdx);
}

void cInfluenceMap::Clear()
{
    mInfluences.clear();
    mFreeIdx.clear();
    mNextIdx = 1;
}
