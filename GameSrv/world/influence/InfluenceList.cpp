/*
 * Keeps one bearer's influences filed by unique index in several lists and tables that have to
 * agree with each other. Add files an index and then, by the influence's guard types and its
 * script's die rule and status entries, puts it into the lists that apply; Erase takes the same
 * index out of them again. A vector holds the order of filing and a set answers membership, and
 * the set is what decides whether an index counts as filed. The sorts look influences up in the
 * map passed in, so no pointers are kept here.
 */
#include "GameSrv/world/influence/InfluenceList.h"

#include <algorithm>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/influence/InfluenceMap.h"

namespace
{
// Moves the last element into the freed place.
void RemoveSwap(std::vector<std::uint32_t>& list, std::uint32_t value)
{
    // Nothing is shifted, but the order can break: taking 3 out of {3, 5, 7} leaves {7, 5}, so a
    // sorted list has to be sorted again afterwards. One match is enough, as Add files an index
    // once.
    const auto found = std::find(list.begin(), list.end(), value);
    if (found == list.end())
        return;
    *found = list.back();
    list.pop_back();
}

// Indexes without an influence first, then by the key.
template <class Key> void SortBy(std::vector<std::uint32_t>& list, const cInfluenceMap& map, Key key)
{
    std::sort(list.begin(), list.end(), [&map, &key](std::uint32_t a, std::uint32_t b) {
        const cInfluenceObject* ia = map.Find(a);
        const cInfluenceObject* ib = map.Find(b);
        // std::sort needs a strict ordering, so two indexes without an influence compare as equal,
        // and the key never receives a null.
        if (ia == nullptr || ib == nullptr)
            return ia == nullptr && ib != nullptr;
        return key(*ia, *ib);
    });
}
} // namespace

bool cInfluenceList::HasKind(const KindMap& map, std::uint16_t kind)
{
    // Erase leaves an emptied set behind under its kind, so finding the kind does not yet mean
    // that an influence raises it.
    const auto found = map.find(kind);
    return found != map.end() && !found->second.empty();
}

void cInfluenceList::SortGuards(const cInfluenceMap& map)
{
    SortBy(mGuardList, map, [](const cInfluenceObject& a, const cInfluenceObject& b) {
        return a.GetGuardPercent() > b.GetGuardPercent();
    });
}

void cInfluenceList::SortGuardSubs(const cInfluenceMap& map)
{
    SortBy(mGuardSubList, map, [](const cInfluenceObject& a, const cInfluenceObject& b) {
        return a.GetStartTick() + a.GetRemainTime() < b.GetStartTick() + b.GetRemainTime();
    });
}

bool cInfluenceList::Add(const cInfluenceObject& influence, const sInfluenceInfo* script, const cInfluenceMap& map,
                         std::uint32_t ownerId)
{
    const std::uint32_t unique = influence.GetUniqueIdx();
    // This has to come before the lists: they would accept a duplicate, and Erase takes a single
    // copy out of each.
    if (!mInfluenceSet.insert(unique).second)
    {
        cServerLog::WriteLog("cPlayer::AddSkillInfluence mInfluenceSet.Insert( %d, %d, %d ) == false", ownerId,
                               unique, influence.GetInfluenceIdx());
        return false;
    }
    mInfluences.push_back(unique);
    // Without a script the index is known to Indexes and Contains but joins no guard, death or
    // buff list.
    if (script == nullptr)
        return true;
    // This test and the guard type test below are independent, so one influence can stand in both
    // guard lists.
    if (influence.GetGuardSubType() >= 1 && influence.GetGuardSubType() <= 3)
    {
        mGuardSubList.push_back(unique);
        SortGuardSubs(map);
    }
    const std::uint8_t guard = influence.GetGuardType();
    // Relies on the guard types from physical to count being consecutive numbers. An unknown type
    // is logged, yet the influence stays filed.
    if (guard >= eINFGUARDTYPE_PHYSICAL && guard <= eINFGUARDTYPE_COUNT)
    {
        mGuardList.push_back(unique);
        SortGuards(map);
    }
    else if (guard != eINFGUARDTYPE_NONE)
        cServerLog::WriteLog("cPlayer::AddSkillInfluence pInf->GetGuardType(%d,%d,%d,%d) == false", ownerId, unique,
                               influence.GetInfluenceIdx(), guard);
    // Rules 0 and 1 need no list. An unknown rule is logged and does not undo the filing.
    switch (const std::uint8_t rule = InfluenceDieRule(*script))
    {
    case 0:
    case 1:
        break;
    case 2:
        mDieRule2List.push_back(unique);
        break;
    case 3:
        mDieRule3List.push_back(unique);
        break;
    default:
        cServerLog::WriteLog("cPlayer::AddSkillInfluence pInf->GetDeleteType(%d,%d,%d,%d) == false", ownerId, unique,
                               influence.GetInfluenceIdx(), rule);
        break;
    }
    if (script->mKind == eINFKIND_BUFF || script->mKind == eINFKIND_DEBUFF)
    {
        KindMap& kinds = script->mKind == eINFKIND_BUFF ? mBuffMap : mDebuffMap;
        // Entries are read up to the first kind 0. Since the table holds sets, two entries of the
        // same kind file the index once.
        for (const InfluenceStatusEntry& entry : InfluenceEntries(*script))
        {
            if (entry.kind == 0)
                break;
            kinds[entry.kind].insert(unique);
        }
    }
    return true;
}

void cInfluenceList::Erase(std::uint32_t uniqueIdx, const cInfluenceObject* influence, const sInfluenceInfo* script,
                           const cInfluenceMap& map, std::uint32_t ownerId)
{
    // An index that stands in none of these lists is passed over, so they are cleaned even when
    // the influence or its script is null.
    RemoveSwap(mGuardList, uniqueIdx);
    RemoveSwap(mGuardSubList, uniqueIdx);
    RemoveSwap(mDieRule2List, uniqueIdx);
    RemoveSwap(mDieRule3List, uniqueIdx);
    if (influence != nullptr && script != nullptr && (script->mKind == eINFKIND_BUFF || script->mKind == eINFKIND_DEBUFF))
    {
        const bool buff = script->mKind == eINFKIND_BUFF;
        KindMap& kinds = buff ? mBuffMap : mDebuffMap;
        // Walks the entries just as Add did, so it needs the script the influence was filed with;
        // another one would leave the index behind under some kind.
        for (const InfluenceStatusEntry& entry : InfluenceEntries(*script))
        {
            if (entry.kind == 0)
                break;
            const auto found = kinds.find(entry.kind);
            if (found == kinds.end())
                cServerLog::WriteLog(buff ? "cMonster::DeleteInfluence mBuffmap.Find(%d)==mBuffmap.End (%d,%d,%d)"
                                            : "cMonster::DeleteInfluence mDeBuffmap.Find(%d)==mDeBuffmap.End (%d,%d,%d)",
                                       entry.kind, ownerId, uniqueIdx, influence->GetInfluenceIdx());
            else
                found->second.erase(uniqueIdx);
        }
    }
    // A successful erase from the set proves the index is in the vector, so the find below cannot
    // miss. The vector is erased in place rather than by swap to keep the order of filing.
    if (mInfluenceSet.erase(uniqueIdx) == 0)
        cServerLog::WriteLog("cPlayer::EraseSkillInfluence[%d][%d]", ownerId, uniqueIdx);
    else
        mInfluences.erase(std::find(mInfluences.begin(), mInfluences.end(), uniqueIdx));
    if (script == nullptr)
        return;
    // The swap removal above may have disturbed a sorted list; the script's entry kinds decide
    // which one is sorted again.
    bool sub = false;
    bool guard = false;
    for (const InfluenceStatusEntry& entry : InfluenceEntries(*script))
    {
        sub = sub || (entry.kind >= 570 && entry.kind <= 572);
        guard = guard || (entry.kind >= 574 && entry.kind <= 578);
    }
    if (sub)
        SortGuardSubs(map);
    else if (guard)
        SortGuards(map);
}

void cInfluenceList::Clear()
{
    // Immunities are dropped along with the lists, so nothing is refused until SetImmunities is
    // called again.
    mInfluences.clear();
    mInfluenceSet.clear();
    mGuardList.clear();
    mGuardSubList.clear();
    mDieRule2List.clear();
    mDieRule3List.clear();
    mBuffMap.clear();
    mDebuffMap.clear();
    mImmunities = {};
}

bool InfluenceImmunities::IsImmuneByKind(std::uint8_t kind, std::uint16_t code) const
{
    if (code == 0 || (kind != 1 && kind != 2))
        return false;
    const std::vector<std::uint16_t>& codes = kind == 1 ? buffCodes : debuffCodes;
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool InfluenceImmunities::HasImmuneEntry(std::uint32_t group) const
{
    // Group 0 matches nothing, even if it stands in the list.
    return group != 0 && std::find(groups.begin(), groups.end(), group) != groups.end();
}

bool InfluenceImmunities::Holds(std::uint16_t code) const
{
    return IsImmuneByKind(1, code) || IsImmuneByKind(2, code);
}
