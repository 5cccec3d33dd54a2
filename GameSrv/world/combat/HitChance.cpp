// Hit chance (physical 104-112, magic 134-142): the level term, the hit, dodge and bonuses, clamped 35 to 100.
#include <algorithm>
#include <cmath>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/Verbose.h"
#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/combat/DamageCalc.h"

namespace
{
// Both families lay out their nine ids alike, so HitChance reaches each constant by its offset
// from the base.
constexpr std::uint32_t PHY_HIT_BASE = 104;
constexpr std::uint32_t MAG_HIT_BASE = 134;
constexpr float HIT_MIN = 35.0f;
constexpr float HIT_MAX = 100.0f;
} // namespace

std::int32_t cDamageCalc::PhyAttackSuccess100(std::uint32_t attackerHit, std::uint32_t targetDodge,
                                              std::int32_t skillHit, std::uint8_t attackerType,
                                              std::uint8_t attackerLv, std::uint8_t targetLv, std::uint32_t hitFlat,
                                              std::uint32_t hitPercent) const
{
    return HitChance("PhyAttackSuccess", PHY_HIT_BASE, false, attackerHit, targetDodge, skillHit, attackerType,
                     attackerLv, targetLv, hitFlat, hitPercent);
}

std::int32_t cDamageCalc::MagAttackSuccess130(std::uint32_t attackerHit, std::uint32_t targetDodge,
                                              std::int32_t skillHit, std::uint8_t attackerType,
                                              std::uint8_t attackerLv, std::uint8_t targetLv, std::uint32_t hitFlat,
                                              std::uint32_t hitPercent) const
{
    return HitChance("MagAttackSuccess", MAG_HIT_BASE, true, attackerHit, targetDodge, skillHit, attackerType,
                     attackerLv, targetLv, hitFlat, hitPercent);
}

// Adds a level term to the scaled hit balance and clamps the sum. A lower-level attacker gets a
// penalty by a power curve, an equal or higher one a linear bonus.
std::int32_t cDamageCalc::HitChance(const char* name, std::uint32_t base, bool magic, std::uint32_t attackerHit,
                                    std::uint32_t targetDodge, std::int32_t skillHit, std::uint8_t attackerType,
                                    std::uint8_t attackerLv, std::uint8_t targetLv, std::uint32_t hitFlat,
                                    std::uint32_t hitPercent) const
{
    // This 0 lies below the 35 floor, so a rejected attacker type can't be mistaken for a computed
    // chance.
    if (attackerType != eOBJECTTYPE_PLAYER && attackerType != eOBJECTTYPE_MONSTER)
    {
        cServerLog::WriteLog(magic ? "cDamageCalc::MagAttackSuccess130 attackerType[%d] ERROR"
                                     : "cDamageCalc::PhyAttackSuccess100 attackerType[%d] ERROR",
                               attackerType);
        return 0;
    }
    float level;
    if (attackerLv < targetLv)
    {
        // Ids base+0..2 for a player attacker, base+3..5 for a monster.
        const std::uint32_t at = base + (attackerType == eOBJECTTYPE_PLAYER ? 0 : 3);
        const float d = static_cast<float>(targetLv - attackerLv);
        // The penalty grows as a power of the scaled level gap. With constants 2 and 2, a gap of 3
        // gives -(6 * 6) = -36, which is -0.36 for magic.
        level = -static_cast<float>(std::pow(d * Constant(at), Constant(at + 1)));
        // The magic penalty is a hundredth of the physical one.
        if (magic)
            level = level / 100.0f;
        // The level term is negative here, so max limits how deep the penalty goes. A bound of 0,
        // which a missing id also reads, removes the penalty altogether.
        level = std::max(level, Constant(at + 2));
    }
    else
    {
        const float d = static_cast<float>(attackerLv - targetLv);
        // Equal levels give a gap of 0. Ids base+6 and base+7 serve players and monsters alike,
        // unlike the penalty's ids.
        level = std::min(d * Constant(base + 6), Constant(base + 7));
    }
    // Each operand as a float of its own sign: a dodge above the hit gives a negative term, never a wrapped one.
    const float sum = static_cast<float>(skillHit) + static_cast<float>(attackerHit) - static_cast<float>(targetDodge);
    const float percent = 1.0f + static_cast<float>(hitPercent) / 100.0f;
    // hitPercent scales the whole hit-less-dodge balance, so it deepens a negative one, while the
    // flat bonus and level term stay outside it. With skillHit 40, attackerHit 50, targetDodge 50
    // and hitPercent 50 the balance is 40 * 1.5 = 60; a hitFlat of 5 at constant 1 and a level
    // term of -2 make 63.
    float e = sum * percent + static_cast<float>(hitFlat) * Constant(base + 8) + level;
    cVerbose::Print("%s attackerLv[%d] E[%.2f]", name, attackerLv, e);
    // std::clamp would pass NaN through and TruncToInt would turn it into 0, under the floor. NaN
    // can arise from pow with a negative base and a fractional exponent.
    if (std::isnan(e))
        e = HIT_MIN;
    return TruncToInt(std::clamp(e, HIT_MIN, HIT_MAX));
}
