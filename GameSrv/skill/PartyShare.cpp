/*
 * Turns what a party earned on one kill into whole-number shares per member. The earnings gather
 * as floats through repeated Add calls, and RoundDropSum makes a sum whole. DividePartyDrop then
 * weighs the members by level, splits experience and skill experience the same way through
 * SplitOne, and divides the money evenly.
 */
#include "GameSrv/skill/PartyShare.h"

#include <algorithm>
#include <cmath>

#include "GameSrv/protocol/PartyProtocol.h"

void PartyDropSums::Add(std::uint32_t monsterMaxHp, std::uint32_t dealt, float moneyPart, float expPart,
                        float sxpPart)
{
    maxHp = monsterMaxHp;
    damage += dealt;
    money += moneyPart;
    exp += expPart;
    sxp += sxpPart;
}

std::uint32_t RoundDropSum(float sum)
{
    // A sum of 2.9995 gives 3 while 2.5 gives 2, so float error just under a whole number does not
    // cost a unit.
    const double whole = std::floor(static_cast<double>(sum));
    const double fraction = static_cast<double>(sum) - whole;
    return static_cast<std::uint32_t>(whole) + (fraction >= 0.999 ? 1u : 0u);
}

namespace
{
struct Split
{
    std::uint32_t total, base, extra;
};

Split SplitOne(double amount, double factor, double bonus)
{
    double base = factor * amount;
    double extra = factor * bonus;
    // Both parts lose a tenth once their sum passes the amount: amount 100, factor 0.9 and bonus
    // 50 give 90 + 45, cut to 81 + 40.5.
    if (base + extra > amount)
    {
        base *= 0.9;
        extra *= 0.9;
    }
    // Each figure is cut on its own, so 10.6 + 5.6 gives a total of 16 beside parts of 10 and 5.
    return {static_cast<std::uint32_t>(base + extra), static_cast<std::uint32_t>(base),
            static_cast<std::uint32_t>(extra)};
}
} // namespace

std::vector<PartyShare> DividePartyDrop(std::uint32_t partyType, const PartyExpConstants& constants,
                                        std::uint32_t maxHp, std::uint32_t damage, std::uint32_t money,
                                        std::uint32_t exp, std::uint32_t sxp,
                                        const std::vector<PartyShareMember>& members)
{
    if (static_cast<double>(damage) < static_cast<double>(maxHp) * 0.01 || members.empty())
        return {};
    const std::uint8_t top = std::max_element(members.begin(), members.end(), [](const auto& a, const auto& b) {
                                 return a.level < b.level;
                             })->level;
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(members.size(), MAX_UNIONUSER));
    std::uint32_t near = 0; // within six levels of the highest
    double weights = 0.0;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        // With a highest level of 50, level 45 counts and 44 does not.
        if (members[i].level + 6 > top)
            ++near;
        // Unpaid members weigh too, so their part is lost rather than passed to the others.
        weights += std::pow(static_cast<double>(members[i].level), constants.sumExponent);
    }
    if (weights == 0.0)
        return {};
    const bool levelBonus = partyType == ePARTY_TYPE_NORMAL;
    const auto bonusOf = [&](std::uint32_t amount) {
        return levelBonus ? amount / constants.bonusDivisor * constants.bonusFactor * (near - 1.0) : 0.0;
    };
    const double expBonus = bonusOf(exp);
    const double sxpBonus = bonusOf(sxp);
    // Whole division drops the remainder: 100 among 3 gives 33 each.
    const std::uint32_t moneyShare = money / n;
    std::vector<PartyShare> shares(n);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const PartyShareMember& member = members[i];
        if (!member.paid)
            continue;
        const double factor =
            n == 1 ? 1.0 : std::pow(static_cast<double>(member.level), constants.ownExponent) / weights;
        const Split e = SplitOne(exp, factor, expBonus);
        const Split s = SplitOne(sxp, factor, sxpBonus);
        std::uint32_t coins = moneyShare;
        if (coins != 0 && member.moneyBonus >= 0.0f)
            coins = static_cast<std::uint32_t>(coins + coins * static_cast<double>(member.moneyBonus) / 100.0);
        shares[i] = {e.total, e.base, e.extra, s.total, s.base, s.extra, coins};
    }
    return shares;
}
