// Damage of one hit (physical 501-515, magic 531-545) and of one over-time tick (601-615, 631-645): a defence
// factor and a level factor on the attack.
#include <algorithm>
#include <cmath>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/Verbose.h"
#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/combat/DamageCalc.h"
#include "common/NumberParse.h"

namespace
{
// First ids of four blocks laid out alike: base to base+7 feed the defence factor, base+8 to
// base+14 the level factor. A new block has to keep that order.
constexpr std::uint32_t PHY_HIT_DAMAGE = 501;
constexpr std::uint32_t MAG_HIT_DAMAGE = 531;
constexpr std::uint32_t PHY_DOT_DAMAGE = 601;
constexpr std::uint32_t MAG_DOT_DAMAGE = 631;

// attack x (100 + percent) / 100
float AttackWithPercent(std::uint32_t attack, std::int32_t attackPercent)
{
    // The percentage is signed: 200 at 15 gives 230, and 200 at -25 gives 150.
    return static_cast<float>(attack) * (100.0f + static_cast<float>(attackPercent)) / 100.0f;
}
} // namespace

// The share of the attack that gets through the defence. Defence counts both above and below the
// fraction line, and the two levels shift the denominator in opposite directions. A defence of 0
// gives plain Constant(base + 1) while the exponent is positive and the denominator isn't 0.
float cDamageCalc::DefenceFactor(std::uint32_t base, std::uint32_t defence, std::uint8_t attackerLv,
                                 std::uint8_t targetLv) const
{
    const float scaled = static_cast<float>(defence) * Constant(base);
    const float power = static_cast<float>(std::pow(scaled, Constant(base + 4)));
    const float denominator = power * Constant(base + 3) + Constant(base + 5) +
                              static_cast<float>(attackerLv) * Constant(base + 6) -
                              static_cast<float>(targetLv) * Constant(base + 7);
    // If the first five constants were 1, base+5 were 400 and both level weights 5, a defence of
    // 300 with attacker level 40 and target level 20 would give a denominator of 300 + 400 + 200 -
    // 100 = 800 and a factor of 1 - 300 / 800 = 0.625.
    return Constant(base + 1) - (scaled * Constant(base + 2)) / denominator;
}

float cDamageCalc::DamageLevelFactor(std::uint32_t base, std::uint8_t attackerType, std::uint8_t attackerLv,
                                     std::uint8_t targetType, std::uint8_t targetLv) const
{
    // Only a player below the target's level gets a factor that depends on the gap. Monsters, and
    // players at or above the target's level, take the fixed constant.
    if (attackerType != eOBJECTTYPE_PLAYER || attackerLv >= targetLv)
        return Constant(base + 14);
    // A player below its target: ids base+8..10 against a player, base+11..13 against a monster.
    std::uint32_t at;
    if (targetType == eOBJECTTYPE_PLAYER)
        at = base + 8;
    else if (targetType == eOBJECTTYPE_MONSTER)
        at = base + 11;
    else
        return Constant(base + 14);
    const float d = static_cast<float>(targetLv - attackerLv);
    // The gap is at least 1 here. With coefficient 2, exponent 2 and floor 0.5, a gap of 3 gives
    // (100 - 36) / 100 = 0.64, while a gap of 5 gives 0 and is lifted to 0.5.
    return std::max((100.0f - powf(d * Constant(at), Constant(at + 1))) / 100.0f, Constant(at + 2));
}

std::int32_t cDamageCalc::PhyDamage(std::uint8_t attackerType, std::uint8_t attackerLv, std::uint8_t targetType,
                                    std::uint8_t targetLv, std::uint32_t attack, std::int32_t attackFlat,
                                    std::int32_t attackPercent, std::uint32_t defence, float skillAdd,
                                    float skillFactor) const
{
    return HitDamage("PhyDamage", PHY_HIT_DAMAGE, attackerType, attackerLv, targetType, targetLv, attack, attackFlat,
                     attackPercent, defence, skillAdd, skillFactor);
}

std::int32_t cDamageCalc::MagDamage(std::uint8_t attackerType, std::uint8_t attackerLv, std::uint8_t targetType,
                                    std::uint8_t targetLv, std::uint32_t attack, std::int32_t attackFlat,
                                    std::int32_t attackPercent, std::uint32_t defence, float skillAdd,
                                    float skillFactor) const
{
    return HitDamage("MagDamage", MAG_HIT_DAMAGE, attackerType, attackerLv, targetType, targetLv, attack, attackFlat,
                     attackPercent, defence, skillAdd, skillFactor);
}

// Shared by both kinds of hit; the base alone tells them apart in the arithmetic, and the name is
// used just for the verbose line.
std::int32_t cDamageCalc::HitDamage(const char* name, std::uint32_t base, std::uint8_t attackerType,
                                    std::uint8_t attackerLv, std::uint8_t targetType, std::uint8_t targetLv,
                                    std::uint32_t attack, std::int32_t attackFlat, std::int32_t attackPercent,
                                    std::uint32_t defence, float skillAdd, float skillFactor) const
{
    const float k = DefenceFactor(base, defence, attackerLv, targetLv);
    const float l = DamageLevelFactor(base, attackerType, attackerLv, targetType, targetLv);
    // The flat attack is added before both factors, so defence and level reduce it too. An attack
    // of 200 at 10 % plus 30 flat is 250; with factors 0.625 and 0.8 it becomes 125.
    const float g = (AttackWithPercent(attack, attackPercent) + static_cast<float>(attackFlat)) * k * l;
    cVerbose::Print("%s attackerLv[%d] G[%.2f]", name, attackerLv, g);
    // The skill terms apply only above the floor of 1 (NaN from a broken table falls to the floor too).
    if (!(g > 1.0f))
        return 1;
    // A g of 125 with skillFactor 2 and skillAdd 20 gives 270. A g of 1 or less has already
    // returned 1, whatever the skill terms are.
    return FloatToInt(g * skillFactor + skillAdd);
}

std::int32_t cDamageCalc::PhyDotDamage600(std::uint8_t attackerType, std::uint8_t attackerLv, std::uint8_t targetType,
                                          std::uint8_t targetLv, std::uint32_t attack, std::int32_t attackFlat,
                                          std::int32_t attackPercent, std::uint32_t defence,
                                          std::uint32_t dotTotalTime, std::uint32_t dotTickTime) const
{
    // Two names go along: the first marks the verbose line, the second the error log entry.
    return DotDamage("PhyDotDamage", "cDamageCalc::PhyDotDamage600", PHY_DOT_DAMAGE, attackerType, attackerLv,
                     targetType, targetLv, attack, attackFlat, attackPercent, defence, dotTotalTime, dotTickTime);
}

std::int32_t cDamageCalc::MagDotDamage630(std::uint8_t attackerType, std::uint8_t attackerLv, std::uint8_t targetType,
                                          std::uint8_t targetLv, std::uint32_t attack, std::int32_t attackFlat,
                                          std::int32_t attackPercent, std::uint32_t defence,
                                          std::uint32_t dotTotalTime, std::uint32_t dotTickTime) const
{
    return DotDamage("MagDotDamage", "cDamageCalc::MagDotDamage630", MAG_DOT_DAMAGE, attackerType, attackerLv,
                     targetType, targetLv, attack, attackFlat, attackPercent, defence, dotTotalTime, dotTickTime);
}

// Spreads the attack over the ticks and returns the damage of a single one. It shares both factors
// with HitDamage but has no skill terms, and the percentage applies before the division while the
// flat part comes after it.
std::int32_t cDamageCalc::DotDamage(const char* name, const char* errorName, std::uint32_t base,
                                    std::uint8_t attackerType, std::uint8_t attackerLv, std::uint8_t targetType,
                                    std::uint8_t targetLv, std::uint32_t attack, std::int32_t attackFlat,
                                    std::int32_t attackPercent, std::uint32_t defence, std::uint32_t dotTotalTime,
                                    std::uint32_t dotTickTime) const
{
    const float k = DefenceFactor(base, defence, attackerLv, targetLv);
    const float l = DamageLevelFactor(base, attackerType, attackerLv, targetType, targetLv);
    // The ticks as a float division (10,000 over 3,000 is 3.33); a total shorter than one tick counts one tick.
    float ticks = 1.0f;
    // The zero test must stay first, as it guards the integer division after it. That division
    // gives 0 when the total is shorter than a tick. Either case is logged and the calculation
    // goes on with one tick, which then carries the whole attack.
    if (dotTickTime == 0 || dotTotalTime / dotTickTime == 0)
        cServerLog::WriteLog("%s valueG == 0 [%d,%d][%d,%d,%d,%d,%d,%d,%d,%d]", errorName, dotTotalTime,
                               dotTickTime, attackerType, attackerLv, targetType, targetLv, attack, attackFlat,
                               attackPercent, defence);
    else
        ticks = static_cast<float>(dotTotalTime) / static_cast<float>(dotTickTime);
    // The flat addition is made per tick and after the defence factor.
    const float h = (AttackWithPercent(attack, attackPercent) * k / ticks + static_cast<float>(attackFlat)) * l;
    cVerbose::Print("%s attackerLv[%d] H[%.2f]", name, attackerLv, h);
    // The floor holds for every tick, so a weak effect still deals 1 each time. NaN also fails the
    // comparison and returns 1.
    if (!(h > 1.0f))
        return 1;
    return FloatToInt(h);
}
