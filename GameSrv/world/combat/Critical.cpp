// Critical chances: a player's (physical 201-211, magic 231-241) and a monster's (261-269), floored at 0, no
// upper clamp.
#include <algorithm>
#include <cmath>

#include "GameSrv/services/Verbose.h"
#include "GameSrv/world/combat/DamageCalc.h"
#include "common/NumberParse.h"

namespace
{
// First ids of two blocks with the same layout: PlayerCritical reads base to base+10 from either
// one.
constexpr std::uint32_t PHY_CRIT_BASE = 201;
constexpr std::uint32_t MAG_CRIT_BASE = 231;
} // namespace

std::int32_t cDamageCalc::PhyCritical(float critBase, std::int32_t skillCrit, std::uint8_t attackerLv,
                                      std::uint8_t targetLv, float critPercent, float itemCritPercent,
                                      std::int32_t critFlat, std::int32_t itemCritFlat, float targetCritResist,
                                      std::uint32_t critFlatBonus, std::uint32_t critPercentBonus) const
{
    // The flag matters in one place only, the bound on the level factor when the attacker is the
    // higher one.
    return PlayerCritical("PhyCritical", PHY_CRIT_BASE, false, critBase, skillCrit, attackerLv, targetLv,
                          critPercent, itemCritPercent, critFlat, itemCritFlat, targetCritResist, critFlatBonus,
                          critPercentBonus);
}

std::int32_t cDamageCalc::MagCritical(float critBase, std::int32_t skillCrit, std::uint8_t attackerLv,
                                      std::uint8_t targetLv, float critPercent, float itemCritPercent,
                                      std::int32_t critFlat, std::int32_t itemCritFlat, float targetCritResist,
                                      std::uint32_t critFlatBonus, std::uint32_t critPercentBonus) const
{
    return PlayerCritical("MagCritical", MAG_CRIT_BASE, true, critBase, skillCrit, attackerLv, targetLv,
                          critPercent, itemCritPercent, critFlat, itemCritFlat, targetCritResist, critFlatBonus,
                          critPercentBonus);
}

// Builds the attacker's own critical value q, adds the skill's share, subtracts the target's
// resistance, and scales the rest by a level factor x and the percent bonus. The flat bonus joins
// last, so neither the levels nor the percent bonus change it.
std::int32_t cDamageCalc::PlayerCritical(const char* name, std::uint32_t base, bool magic, float critBase,
                                         std::int32_t skillCrit, std::uint8_t attackerLv, std::uint8_t targetLv,
                                         float critPercent, float itemCritPercent, std::int32_t critFlat,
                                         std::int32_t itemCritFlat, float targetCritResist,
                                         std::uint32_t critFlatBonus, std::uint32_t critPercentBonus) const
{
    // The two integer flats are added as integers first (64 bits: two extreme flats never overflow).
    const float flats = static_cast<float>(static_cast<std::int64_t>(critFlat) + itemCritFlat);
    // The percentages raise only the base part; the flats have a weight of their own. With
    // critBase 50, percentages of 10 and 10, flats of 5 and weights of 1 and 2, q is 50 x 120 /
    // 100 + 5 x 2 = 70.
    const float q =
        Constant(base) * critBase * (100.0f + critPercent + itemCritPercent) / 100.0f + flats * Constant(base + 1);
    float x;
    // Equal levels come this way with a gap of 0, which leaves the factor at 1 before the floor as
    // long as the exponent constant is positive.
    if (targetLv >= attackerLv)
    {
        const float d = static_cast<float>(targetLv - attackerLv);
        x = (100.0f - static_cast<float>(std::pow(d * Constant(base + 4), Constant(base + 5)))) / 100.0f;
        // The power grows quickly with the gap and could take the factor below zero; this constant
        // is the least it can be.
        x = std::max(x, Constant(base + 6));
    }
    else
    {
        const float d = static_cast<float>(attackerLv - targetLv);
        x = d / Constant(base + 8) + Constant(base + 7);
        // The physical factor has an upper bound, the magic one a lower bound.
        x = magic ? std::max(x, Constant(base + 9)) : std::min(x, Constant(base + 9));
    }
    // With skillCrit 20, q 70 and resistance 30 the first bracket is 60. A level factor of 0.5 and
    // a 10 % bonus make 33, and a flat bonus of 4 at weight 1 brings it to 37.
    float g = (static_cast<float>(skillCrit) + q - targetCritResist) * x *
                  (1.0f + static_cast<float>(critPercentBonus) / 100.0f) +
              static_cast<float>(critFlatBonus) * Constant(base + 10);
    cVerbose::Print("%s attackerLv[%d] G[%.2f]", name, attackerLv, g);
    // Resistance above the attacker's total gives a negative value. The negated test turns NaN
    // into 0 as well, which g < 0 would let through.
    if (!(g >= 0.0f))
        g = 0.0f;
    return FloatToInt(g);
}

// The same scheme as for a player, without the skill's share and the two late bonuses. Constants
// 264 to 269 take the roles that base+4 to base+9 have in PlayerCritical.
std::int32_t cDamageCalc::MonsterCritical(std::int32_t critValue, std::uint8_t attackerLv, std::uint8_t targetLv,
                                          std::int32_t critPercent, std::int32_t critFlat, float targetCritResist) const
{
    // As with players, the percentage raises the base value and not the flat part: 100 with 20 %
    // is 120, to which critFlat x constant 261 is added.
    const float v = static_cast<float>(critValue) * (100.0f + static_cast<float>(critPercent)) / 100.0f +
                    static_cast<float>(critFlat) * Constant(261);
    float x;
    if (targetLv >= attackerLv)
    {
        const float d = static_cast<float>(targetLv - attackerLv);
        x = std::max((100.0f - static_cast<float>(std::pow(d * Constant(264), Constant(265)))) / 100.0f,
                     Constant(266));
    }
    else
    {
        const float d = static_cast<float>(attackerLv - targetLv);
        // For a higher attacker the last constant is a lower bound, as in the magic formula and
        // unlike the physical one.
        x = std::max(d / Constant(268) + Constant(267), Constant(269));
    }
    // Resistance comes off before the scaling: 120 less 20 at a factor of 0.8 gives 80.
    float f = (v - targetCritResist) * x;
    cVerbose::Print("MonsterCritical attackerLv[%d] F[%.2f]", attackerLv, f);
    if (!(f >= 0.0f))
        f = 0.0f;
    return FloatToInt(f);
}
