#pragma once
// The influences one object bears, by unique index, with the lists and tables other parts ask about: its guards
// in the order they absorb, the influences that end at death, and which status-plus kinds its buffs and debuffs
// raise. The influences themselves live in the influence map; this keeps indexes only.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct sInfluenceInfo;
class cInfluenceMap;
class cInfluenceObject;

// What a bearer's status makes him refuse: status codes of buffs (kind 1) and of debuffs (kind 2), and dispel groups.
struct InfluenceImmunities
{
    std::vector<std::uint16_t> buffCodes;
    std::vector<std::uint16_t> debuffCodes;
    std::vector<std::uint32_t> groups;

    // Code 0 and influence kinds other than 1 and 2 are never refused.
    bool IsImmuneByKind(std::uint8_t kind, std::uint16_t code) const;
    bool HasImmuneEntry(std::uint32_t group) const;
    // Either kind's codes hold it.
    bool Holds(std::uint16_t code) const;
};

class cInfluenceList
{
public:
    // Files a new influence; false when its index is filed already (nothing is filed then).
    bool Add(const cInfluenceObject& influence, const sInfluenceInfo* script, const cInfluenceMap& map,
             std::uint32_t ownerId);
    // Unfiles an influence that ends; the influence may be gone already.
    void Erase(std::uint32_t uniqueIdx, const cInfluenceObject* influence, const sInfluenceInfo* script,
               const cInfluenceMap& map, std::uint32_t ownerId);
    void Clear();

    // In the order they were filed.
    const std::vector<std::uint32_t>& Indexes() const { return mInfluences; }
    bool Contains(std::uint32_t uniqueIdx) const { return mInfluenceSet.count(uniqueIdx) != 0; }
    // Guards by percent, highest first; sub-type guards by end, earliest first.
    const std::vector<std::uint32_t>& GuardList() const { return mGuardList; }
    const std::vector<std::uint32_t>& GuardSubList() const { return mGuardSubList; }
    const std::vector<std::uint32_t>& DieRule2List() const { return mDieRule2List; }
    const std::vector<std::uint32_t>& DieRule3List() const { return mDieRule3List; }
    // A buff (debuff) raising the status-plus kind is on the object.
    bool HasBuffKind(std::uint16_t kind) const { return HasKind(mBuffMap, kind); }
    bool HasDebuffKind(std::uint16_t kind) const { return HasKind(mDebuffMap, kind); }
    // A player's, set by each status calculation (a monster keeps its own).
    const InfluenceImmunities& Immunities() const { return mImmunities; }
    void SetImmunities(const InfluenceImmunities& immunities) { mImmunities = immunities; }

private:
    using KindMap = std::unordered_map<std::uint16_t, std::unordered_set<std::uint32_t>>;
    static bool HasKind(const KindMap& map, std::uint16_t kind);
    void SortGuards(const cInfluenceMap& map);
    void SortGuardSubs(const cInfluenceMap& map);

    std::vector<std::uint32_t> mInfluences;
    std::unordered_set<std::uint32_t> mInfluenceSet;
    std::vector<std::uint32_t> mGuardList;
    std::vector<std::uint32_t> mGuardSubList;
    std::vector<std::uint32_t> mDieRule2List;
    std::vector<std::uint32_t> mDieRule3List;
    KindMap mBuffMap;
    KindMap mDebuffMap;
    InfluenceImmunities mImmunities;
};
