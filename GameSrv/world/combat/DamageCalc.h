#pragma once
// The combat formulas shared by players and monsters: hit and critical chances, damage of one hit and of one
// over-time tick, condition odds, heals. Stateless: every tuning constant is read by id from the status table's
// formula constants at each call (a missing id reads 0), so a reloaded table takes effect at the next call. The
// callers gather both sides' values and roll the random parts (CombatRandom.h).
#include <cstdint>

class cStatusTable;

class cDamageCalc
{
public:
    // Reads the global status table; a test passes its own.
    explicit cDamageCalc(const cStatusTable* table = nullptr) : mTable(table) {}

    // The constant of that id, 0 for a missing id or no table.
    float Constant(std::uint32_t id) const;

    // Hit chance in percent, 35 to 100 (truncated); 0 for an attacker type other than player or monster.
    std::int32_t PhyAttackSuccess100(std::uint32_t attackerHit, std::uint32_t targetDodge, std::int32_t skillHit,
                                     std::uint8_t attackerType, std::uint8_t attackerLv, std::uint8_t targetLv,
                                     std::uint32_t hitFlat, std::uint32_t hitPercent) const;
    std::int32_t MagAttackSuccess130(std::uint32_t attackerHit, std::uint32_t targetDodge, std::int32_t skillHit,
                                     std::uint8_t attackerType, std::uint8_t attackerLv, std::uint8_t targetLv,
                                     std::uint32_t hitFlat, std::uint32_t hitPercent) const;

    // A player's critical chance in percent, 0 or more (a result of 100 or more always succeeds).
    std::int32_t PhyCritical(float critBase, std::int32_t skillCrit, std::uint8_t attackerLv, std::uint8_t targetLv,
                             float critPercent, float itemCritPercent, std::int32_t critFlat, std::int32_t itemCritFlat,
                             float targetCritResist, std::uint32_t critFlatBonus, std::uint32_t critPercentBonus) const;
    std::int32_t MagCritical(float critBase, std::int32_t skillCrit, std::uint8_t attackerLv, std::uint8_t targetLv,
                             float critPercent, float itemCritPercent, std::int32_t critFlat, std::int32_t itemCritFlat,
                             float targetCritResist, std::uint32_t critFlatBonus, std::uint32_t critPercentBonus) const;
    // A monster's critical chance in percent, 0 or more.
    std::int32_t MonsterCritical(std::int32_t critValue, std::uint8_t attackerLv, std::uint8_t targetLv,
                                 std::int32_t critPercent, std::int32_t critFlat, float targetCritResist) const;

    // Damage of one hit: 1 when the raw damage is 1 or less, else the skill terms applied.
    std::int32_t PhyDamage(std::uint8_t attackerType, std::uint8_t attackerLv, std::uint8_t targetType,
                           std::uint8_t targetLv, std::uint32_t attack, std::int32_t attackFlat,
                           std::int32_t attackPercent, std::uint32_t defence, float skillAdd, float skillFactor) const;
    std::int32_t MagDamage(std::uint8_t attackerType, std::uint8_t attackerLv, std::uint8_t targetType,
                           std::uint8_t targetLv, std::uint32_t attack, std::int32_t attackFlat,
                           std::int32_t attackPercent, std::uint32_t defence, float skillAdd, float skillFactor) const;
    // Damage of one over-time tick, at least 1.
    std::int32_t PhyDotDamage600(std::uint8_t attackerType, std::uint8_t attackerLv, std::uint8_t targetType,
                                 std::uint8_t targetLv, std::uint32_t attack, std::int32_t attackFlat,
                                 std::int32_t attackPercent, std::uint32_t defence, std::uint32_t dotTotalTime,
                                 std::uint32_t dotTickTime) const;
    std::int32_t MagDotDamage630(std::uint8_t attackerType, std::uint8_t attackerLv, std::uint8_t targetType,
                                 std::uint8_t targetLv, std::uint32_t attack, std::int32_t attackFlat,
                                 std::int32_t attackPercent, std::uint32_t defence, std::uint32_t dotTotalTime,
                                 std::uint32_t dotTickTime) const;

    // Chance of a skill condition, 0 or more.
    std::int32_t PhyConditionOdd900(std::int32_t odds, std::uint8_t attackerLv, std::uint8_t targetLv) const;
    std::int32_t MagConditionOdd930(std::int32_t odds, std::uint8_t attackerLv, std::uint8_t targetLv) const;

    // Hit points of one heal and of one heal-over-time tick, 0 or more.
    std::int32_t HealHP1200(std::int32_t heal, std::int32_t healFlat, std::int32_t healPercent,
                            std::int32_t targetHealFlat, std::int32_t targetHealPercent,
                            std::int32_t targetItemHealFlat, std::int32_t targetItemHealPercent) const;
    std::int32_t DotHealHP1230(std::int32_t heal, std::int32_t healFlat, std::int32_t healPercent,
                               std::uint32_t dotTotalTime, std::uint32_t dotTickTime) const;

private:
    // The shared bodies; `base` is the first id of the family (physical or magic).
    std::int32_t HitChance(const char* name, std::uint32_t base, bool magic, std::uint32_t attackerHit,
                           std::uint32_t targetDodge, std::int32_t skillHit, std::uint8_t attackerType,
                           std::uint8_t attackerLv, std::uint8_t targetLv, std::uint32_t hitFlat,
                           std::uint32_t hitPercent) const;
    std::int32_t PlayerCritical(const char* name, std::uint32_t base, bool magic, float critBase,
                                std::int32_t skillCrit, std::uint8_t attackerLv, std::uint8_t targetLv,
                                float critPercent, float itemCritPercent, std::int32_t critFlat,
                                std::int32_t itemCritFlat, float targetCritResist, std::uint32_t critFlatBonus,
                                std::uint32_t critPercentBonus) const;
    // The defence factor and the level factor of the damage families (501, 531, 601, 631).
    float DefenceFactor(std::uint32_t base, std::uint32_t defence, std::uint8_t attackerLv,
                        std::uint8_t targetLv) const;
    float DamageLevelFactor(std::uint32_t base, std::uint8_t attackerType, std::uint8_t attackerLv,
                            std::uint8_t targetType, std::uint8_t targetLv) const;
    std::int32_t HitDamage(const char* name, std::uint32_t base, std::uint8_t attackerType, std::uint8_t attackerLv,
                           std::uint8_t targetType, std::uint8_t targetLv, std::uint32_t attack,
                           std::int32_t attackFlat, std::int32_t attackPercent, std::uint32_t defence, float skillAdd,
                           float skillFactor) const;
    std::int32_t DotDamage(const char* name, const char* errorName, std::uint32_t base, std::uint8_t attackerType,
                           std::uint8_t attackerLv, std::uint8_t targetType, std::uint8_t targetLv,
                           std::uint32_t attack, std::int32_t attackFlat, std::int32_t attackPercent,
                           std::uint32_t defence, std::uint32_t dotTotalTime, std::uint32_t dotTickTime) const;
    std::int32_t ConditionOdd(const char* name, const char* errorName, std::uint32_t base, std::int32_t odds,
                              std::uint8_t attackerLv, std::uint8_t targetLv) const;

    const cStatusTable* mTable;
};

// Truncation toward zero that saturates: an infinite or undefined value (a divisor constant of 0) never makes the
// conversion undefined; NaN gives 0.
std::int32_t TruncToInt(float value);
