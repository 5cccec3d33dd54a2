#pragma once
// Every live influence by its unique index, with the allocator of those indexes: they count up from 1 and an index
// goes back to the allocator when its influence is destroyed, so the indexes in use stay dense.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GameSrv/world/influence/InfluenceObject.h"

class cInfluenceMap
{
public:
    std::uint32_t AllocUniqueIdx();
    // False (and the influence is destroyed) when its index is taken already.
    bool Insert(std::unique_ptr<cInfluenceObject> influence);
    cInfluenceObject* Find(std::uint32_t uniqueIdx) const;
    // Destroys the influence and frees its index; an index without an influence is only freed when drawn.
    void Erase(std::uint32_t uniqueIdx);
    // An index drawn for an influence that was never inserted.
    void FreeUniqueIdx(std::uint32_t uniqueIdx);
    std::size_t Size() const { return mInfluences.size(); }
    void Clear();

    template <class F> void ForEach(F&& f) const
    {
        for (const auto& [unique, influence] : mInfluences)
            f(*influence);
    }

private:
    std::unordered_map<std::uint32_t, std::unique_ptr<cInfluenceObject>> mInfluences;
    std::vector<std::uint32_t> mFreeIdx;
    std::uint32_t mNextIdx = 1;
};
