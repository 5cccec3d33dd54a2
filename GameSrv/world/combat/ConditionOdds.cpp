// Chance of a skill condition (physical 901-905, magic 931-935): the odds scaled by a level factor.
#include <algorithm>
#include <cmath>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/Verbose.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/combat/DamageCalc.h"

std::int32_t cDamageCalc::PhyConditionOdd900(std::int32_t odds, std::uint8_t attackerLv, std::uint8_t targetLv) const
{
    // The base selects five consecutive constants, here 901 to 905; the magic twin uses the same
    // layout from 931.
    return ConditionOdd("PhyConditionOdd", "cDamageCalc::PhyConditionOdd900", 901, odds, attackerLv, targetLv);
}

std::int32_t cDamageCalc::MagConditionOdd930(std::int32_t odds, std::uint8_t attackerLv, std::uint8_t targetLv) const
{
    return ConditionOdd("MagConditionOdd", "cDamageCalc::MagConditionOdd930", 931, odds, attackerLv, targetLv);
}

// A higher attacker gains linearly with the level gap up to a cap; an equal or lower one loses by
// a power of the gap down to a floor. If the divisor constant were 50 and the cap 1.5, level 30
// against 20 would give 10 / 50 + 1 = 1.2, turning odds of 40 into 48.
std::int32_t cDamageCalc::ConditionOdd(const char* name, const char* errorName, std::uint32_t base,
                                       std::int32_t odds, std::uint8_t attackerLv, std::uint8_t targetLv) const
{
    float x;
    if (attackerLv > targetLv)
    {
        const float d = static_cast<float>(attackerLv - targetLv);
        x = std::min(d / Constant(base + 3) + 1.0f, Constant(base + 4));
    }
    else
    {
        const float d = static_cast<float>(targetLv - attackerLv);
        x = std::max((100.0f - static_cast<float>(std::pow(d * Constant(base), Constant(base + 1)))) / 100.0f,
                     Constant(base + 2));
    }
    // No upper limit is applied, so the returned chance can exceed 100.
    float c = x * static_cast<float>(odds);
    cVerbose::Print("%s attackerLv[%d] C[%.2f]", name, attackerLv, c);
    // Negative odds end up here: the value is logged with its inputs and returned as 0.
    if (c < 0.0f)
    {
        cServerLog::WriteLog("%s valueC < 0.0f[%d,%d,%d,%d]", errorName, TruncToInt(c), odds, attackerLv, targetLv);
        c = 0.0f;
    }
    return TruncToInt(c);
}
