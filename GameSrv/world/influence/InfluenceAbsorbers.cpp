// What a bearer's guards and mana absorbers take of a hit: the same walk for players and monsters, over the lists
// their influence list keeps in absorbing order.
#include "GameSrv/world/influence/InfluenceList.h"
#include "GameSrv/world/influence/SkillInfluences.h"

namespace
{
// An absorber of change type 1 (physical), 2 (magic) or 3 (both) soaks hits of that attribute type.
bool Covers(std::uint8_t changeType, std::uint32_t attributeType)
{
    return changeType == eINFGUARDTYPE_BOTH || (changeType != 0 && changeType == attributeType);
}
} // namespace

std::uint32_t cSkillInfluences::AbsorbByMana(const cInfluenceList& list, std::uint32_t attributeType,
                                             std::uint32_t amount, std::uint32_t mode, std::uint32_t mp,
                                             std::uint32_t maxMp)
{
    const std::int64_t maximum = maxMp;
    // The mana the hit would leave, lowered absorber by absorber.
    std::int64_t left = mp;
    std::int64_t rest = amount;
    // An absorber ended here leaves the list at the frame's pass, not during the walk.
    for (const std::uint32_t unique : list.GuardSubList())
    {
        cInfluenceObject* absorber = mMap.Find(unique);
        if (absorber == nullptr || absorber->IsFinished() || absorber->GetGuardSubType() == 0)
            continue;
        // Each absorber holds the mana above its line: the maximum less its percent of the maximum.
        const std::int64_t line =
            maximum - static_cast<std::int64_t>(static_cast<double>(maximum) * absorber->GetGuardPercent() * 0.01);
        if (mode != 1)
        {
            if (std::int64_t{mp} - amount <= line)
                DeleteInfluence(unique);
            continue;
        }
        if (!Covers(absorber->GetGuardSubType(), attributeType))
            continue;
        if (left > line && rest < left - line)
        {
            left -= rest;
            rest = 0;
            continue;
        }
        if (left > line)
        {
            rest -= left - line;
            left = line;
        }
        DeleteInfluence(unique);
    }
    return static_cast<std::uint32_t>(rest);
}

std::uint32_t cSkillInfluences::AbsorbByGuards(const cInfluenceList& list, std::uint32_t attributeType,
                                               std::uint32_t damage,
                                               const std::function<void(const cInfluenceObject&)>& kept)
{
    std::uint32_t rest = damage;
    for (const std::uint32_t unique : list.GuardList())
    {
        cInfluenceObject* guard = mMap.Find(unique);
        if (guard == nullptr || guard->IsFinished() ||
            !guard->AbsorbDamage(static_cast<std::uint8_t>(attributeType), rest))
            continue;
        if (guard->GetGuardValue() == 0 || guard->GetGuardCount() == 0)
            DeleteInfluence(unique);
        else if (kept)
            kept(*guard);
        if (rest == 0)
            return 0;
    }
    return rest;
}
