// The monster's combat values: attacks, defenses, hits and evasions from its record's bases, its level and its
// status blocks, with the damage constants of the status table; its cast speed and its skills' reach.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/StatusTable.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"
#include "common/NumberParse.h"

namespace
{
// Ids handed to Constant(), which reads them from the status table. The HIT_ factors serve the
// evasions as well as the hits.
enum : std::uint32_t
{
    HIT_PHY_ADD = 101,
    HIT_PHY_FACTOR = 102,
    HIT_MAG_ADD = 131,
    HIT_MAG_FACTOR = 132,
    ATTACK_PER_LEVEL = 391,
    PHY_DEFENSE_DIVISOR = 401,
    MAG_DEFENSE_DIVISOR = 431,
};
// Slots of the monster's status blocks. The same index picks the percent part in mStatusPer and
// the flat part in mStatusPlus, so both arrays must keep this order.
enum : std::uint32_t
{
    STATUS_PHY_ATTACK = 0,
    STATUS_PHY_RANGE_ATTACK = 1,
    STATUS_PHY_DEFENSE = 2,
    STATUS_MAG_ATTACK = 3,
    STATUS_MAG_DEFENSE = 4,
    STATUS_PHY_HIT = 11,
    STATUS_MAG_HIT = 12,
    STATUS_PHY_EVASION = 13,
    STATUS_MAG_EVASION = 14,
    STATUS_CAST_SPEED = 15,
    STATUS_RANGE_MELEE = 17,
    STATUS_RANGE_RANGED = 18,
};

// With no status table loaded the constant reads as 0, so a term multiplied by it drops out of the
// sum.
float Constant(std::uint32_t id)
{
    const cStatusTable* table = STATUSTABLE;
    return table != nullptr ? table->GetDamageCalc(id) : 0.0f;
}

// A derived value in whole points: nothing below 0, and 0.999 of a point counts as one.
std::uint32_t MonsterRound(float value)
{
    // The sign is tested before the cast, because a negative whole number turned unsigned would
    // wrap to a huge value.
    return value < 0.0f ? 0 : static_cast<std::uint32_t>(FloatToInt(value));
}
} // namespace

// The percent is applied first and the flat part added after it, so the flat part is not scaled.
// With 10 percent and 5 flat, a value of 200 gives 1.1 * 200 + 5 = 225; at -100 percent only the
// flat part is left.
float cMonsterCombat::Scaled(std::uint32_t index, float value) const
{
    return (mMonster.mStatusPer[index] + 100.0f) / 100.0f * value + mMonster.mStatusPlus[index];
}

// The level's share is added to the skill's value before the status is applied, so a percent
// status raises both. At level 10, with a constant of 2 and a value of 50, the base is 70, and 10
// percent makes it 77. A monster without a record counts as level 0.
std::uint32_t cMonsterCombat::CalcAttack(std::uint32_t index, std::uint32_t value) const
{
    const float level = mMonster.mpMonsterInfo != nullptr ? static_cast<float>(mMonster.mpMonsterInfo->mLevel) : 0.0f;
    return MonsterRound(Scaled(index, level * Constant(ATTACK_PER_LEVEL) + static_cast<float>(value)));
}

std::uint32_t cMonsterCombat::CalcPhyAttack(std::uint32_t value) const
{
    return CalcAttack(STATUS_PHY_ATTACK, value);
}

std::uint32_t cMonsterCombat::CalcPhyRangeAttack(std::uint32_t value) const
{
    return CalcAttack(STATUS_PHY_RANGE_ATTACK, value);
}

std::uint32_t cMonsterCombat::CalcMagAttack(std::uint32_t value) const
{
    return CalcAttack(STATUS_MAG_ATTACK, value);
}

// Only the record's base is divided by the constant. The status is applied to the quotient, so a
// flat status adds its points to the final defense in full.
std::uint32_t cMonsterCombat::CalcPhyDefense() const
{
    const float base = mMonster.mpMonsterInfo != nullptr ? mMonster.mpMonsterInfo->mPhyDefense : 0.0f;
    return MonsterRound(Scaled(STATUS_PHY_DEFENSE, base / Constant(PHY_DEFENSE_DIVISOR)));
}

std::uint32_t cMonsterCombat::CalcMagDefense() const
{
    const float base = mMonster.mpMonsterInfo != nullptr ? mMonster.mpMonsterInfo->mMagDefense : 0.0f;
    return MonsterRound(Scaled(STATUS_MAG_DEFENSE, base / Constant(MAG_DEFENSE_DIVISOR)));
}

// The status acts on the record's base before the factor, so a flat hit status is multiplied by
// the factor too, while HIT_PHY_ADD is added last and no status changes it.
std::uint32_t cMonsterCombat::CalcPhyHit() const
{
    const float base = mMonster.mpMonsterInfo != nullptr ? static_cast<float>(mMonster.mpMonsterInfo->mHit) : 0.0f;
    return MonsterRound(Scaled(STATUS_PHY_HIT, base) * Constant(HIT_PHY_FACTOR) + Constant(HIT_PHY_ADD));
}

std::uint32_t cMonsterCombat::CalcMagHit() const
{
    const float base = mMonster.mpMonsterInfo != nullptr ? static_cast<float>(mMonster.mpMonsterInfo->mHit) : 0.0f;
    return MonsterRound(Scaled(STATUS_MAG_HIT, base) * Constant(HIT_MAG_FACTOR) + Constant(HIT_MAG_ADD));
}

// Uses the same factor as the physical hit, which keeps the two on one scale, but adds no
// constant.
std::uint32_t cMonsterCombat::CalcPhyEvasion() const
{
    const float base = mMonster.mpMonsterInfo != nullptr ? mMonster.mpMonsterInfo->mEvasion : 0.0f;
    return MonsterRound(Scaled(STATUS_PHY_EVASION, base) * Constant(HIT_PHY_FACTOR));
}

std::uint32_t cMonsterCombat::CalcMagEvasion() const
{
    const float base = mMonster.mpMonsterInfo != nullptr ? mMonster.mpMonsterInfo->mEvasion : 0.0f;
    return MonsterRound(Scaled(STATUS_MAG_EVASION, base) * Constant(HIT_MAG_FACTOR));
}

// Turns the percent status into a multiplier: 0 gives 1.0 and 50 gives 1.5. At -100 or less it
// returns 0.1, so the rate never becomes zero or negative, and from 100 up it returns 1.9. The
// flat status of this slot is not read.
float cMonsterCombat::GetCastSpeedRate() const
{
    const float percent = mMonster.mStatusPer[STATUS_CAST_SPEED];
    if (percent == 0.0f)
        return 1.0f;
    const float rate = (percent + 100.0f) / 100.0f;
    if (rate <= 0.0f)
        return 0.1f;
    return rate >= 2.0f ? 1.9f : rate;
}

// Type 1 takes the melee range status and type 2 the ranged one. Another type is logged and the
// range comes back unchanged, so the caller still has a usable reach.
float cMonsterCombat::CalcStatusSkillRange(float range, std::uint8_t rangeType)
{
    if (rangeType == 1)
        return Scaled(STATUS_RANGE_MELEE, range);
    if (rangeType == 2)
        return Scaled(STATUS_RANGE_RANGED, range);
    cServerLog::WriteLog("cMonster::CalcStatusSkillRange mRangeType[%d] Err", rangeType);
    return range;
}
