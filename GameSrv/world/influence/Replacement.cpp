/*
 * Decides what happens when influence n meets influence e: n is refused, n replaces e, or the
 * rules leave the pair alone (NONE). DecideReplacement looks for an overlap first and falls back
 * on the replace group; DecideGroupRule applies the group with the kinds, DecideGroupReplacement
 * the group and level alone.
 */
#include "GameSrv/world/influence/Replacement.h"

#include "GameSrv/world/influence/InfluenceFields.h"

eReplacement DecideReplacement(const sInfluenceInfo& e, const sInfluenceInfo& n,
                               const std::function<bool(std::uint32_t, std::uint32_t)>& overlapListed)
{
    const bool ePaid = e.mKind == eINFKIND_PAID;
    const bool eFixed = e.mKind == eINFKIND_FIXED;
    const bool nPaidOrFixed = n.mKind == eINFKIND_PAID || n.mKind == eINFKIND_FIXED;
    const bool nOrdinaryOrFixed = n.mKind == eINFKIND_BUFF || n.mKind == eINFKIND_DEBUFF || n.mKind == eINFKIND_FIXED;
    const std::uint32_t nOverlap = InfluenceOverlapId(n);
    // An overlap id of 0 on n never matches; otherwise equal ids or a table entry in either
    // direction will do.
    const bool match = nOverlap != 0 && (InfluenceOverlapId(e) == nOverlap ||
                                         overlapListed(InfluenceOverlapKey(n), InfluenceOverlapId(e)) ||
                                         overlapListed(InfluenceOverlapKey(e), nOverlap));
    const std::uint32_t nGroup = InfluenceReplaceGroup(n);
    const bool lower = InfluenceLevel(n) < InfluenceLevel(e);
    if (match)
    {
        // A paid e withstands everything, even another paid influence; a fixed e yields to a paid
        // n.
        if (ePaid || (eFixed && nOrdinaryOrFixed))
            return eReplacement::REFUSE;
        if (nPaidOrFixed)
            return eReplacement::REPLACE;
        if (nGroup == 0)
            return eReplacement::NONE;
        // Once overlap is established, differing groups replace whatever the levels; without
        // overlap they give NONE.
        if (nGroup != InfluenceReplaceGroup(e))
            return eReplacement::REPLACE;
        return lower ? eReplacement::REFUSE : eReplacement::REPLACE;
    }
    return DecideGroupRule(e, n);
}

eReplacement DecideGroupRule(const sInfluenceInfo& e, const sInfluenceInfo& n)
{
    const std::uint32_t nGroup = InfluenceReplaceGroup(n);
    if (nGroup == 0 || nGroup != InfluenceReplaceGroup(e))
        return eReplacement::NONE;
    const bool nOrdinaryOrFixed = n.mKind == eINFKIND_BUFF || n.mKind == eINFKIND_DEBUFF || n.mKind == eINFKIND_FIXED;
    if (e.mKind == eINFKIND_PAID || (e.mKind == eINFKIND_FIXED && nOrdinaryOrFixed))
        return eReplacement::REFUSE;
    if (n.mKind == eINFKIND_PAID || n.mKind == eINFKIND_FIXED)
        return eReplacement::REPLACE;
    // Equal levels replace: against e at level 3, n at 2 is refused and n at 3 replaces.
    return InfluenceLevel(n) < InfluenceLevel(e) ? eReplacement::REFUSE : eReplacement::REPLACE;
}

eReplacement DecideGroupReplacement(const sInfluenceInfo& e, const sInfluenceInfo& n)
{
    const std::uint32_t group = InfluenceReplaceGroup(n);
    if (group == 0 || group != InfluenceReplaceGroup(e))
        return eReplacement::NONE;
    // Stricter than DecideGroupRule: an equal level is refused, and kinds play no part.
    return InfluenceLevel(n) > InfluenceLevel(e) ? eReplacement::REPLACE : eReplacement::REFUSE;
}
