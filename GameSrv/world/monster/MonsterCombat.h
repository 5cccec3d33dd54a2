#pragma once
// A monster's combat: its combat values (the kind's bases with level, status blocks and constants), its rolls (hit,
// critical, damage, over-time ticks, condition odds) and the choice of its next attack (slots and cool times, the
// forced and the mode-chosen attack, the skill's target). Part of the monster (cMonster::Combat()).
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "GameSrv/world/monster/MonsterConstants.h"

class cBaseObject;
class cMonster;
struct sMonsterSkill;

class cMonsterCombat
{
public:
    explicit cMonsterCombat(cMonster& monster) : mMonster(monster) {}
    cMonsterCombat(const cMonsterCombat&) = delete;
    cMonsterCombat& operator=(const cMonsterCombat&) = delete;

    // ---- Combat values (MonsterCombatValues.cpp) ----
    std::uint32_t CalcPhyAttack(std::uint32_t value) const;
    std::uint32_t CalcPhyRangeAttack(std::uint32_t value) const;
    std::uint32_t CalcMagAttack(std::uint32_t value) const;
    std::uint32_t CalcPhyDefense() const;
    std::uint32_t CalcMagDefense() const;
    std::uint32_t CalcPhyHit() const;
    std::uint32_t CalcMagHit() const;
    std::uint32_t CalcPhyEvasion() const;
    std::uint32_t CalcMagEvasion() const;
    // 1.0 without a cast-speed change, else 0.1 to 1.9.
    float GetCastSpeedRate() const;
    // A skill's reach after the monster's status changes (range type 1 melee, 2 ranged).
    float CalcStatusSkillRange(float range, std::uint8_t rangeType);

    // ---- Combat rolls (MonsterHitTests.cpp) ----
    // The kind's skill of that attack type, or null.
    const sMonsterSkill* GetMonsterSkill(std::uint32_t attackType);
    bool AttackSuccess(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t attributeType,
                       std::uint32_t skillHit, std::uint32_t hitFlat, std::uint32_t hitPercent);
    // Only a player target can take a critical.
    bool CriticalSuccess(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t attributeType,
                         std::uint32_t bonus, std::uint32_t, std::uint32_t);
    // Damage of the attack on a player target: the skill add in points, the skill factor in percent (100: none).
    std::uint32_t DamageCalc(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t skillIdx,
                             std::uint32_t attributeType, std::uint32_t rangeType, std::uint32_t attackFlat,
                             std::uint32_t attackPercent, std::uint32_t noDefense, std::uint32_t skillAdd,
                             std::uint32_t skillFactorPercent);
    // One over-time tick on the monster: dot type 1 or 2 physical, 3 magic.
    std::uint32_t DotDamageCalc(std::uint32_t casterType, std::uint32_t casterLevel, std::uint32_t minimum,
                                std::uint32_t maximum, std::uint32_t dotType, std::uint32_t attackFlat,
                                std::uint32_t attackPercent, std::uint32_t totalTime, std::uint32_t tickTime);
    std::uint32_t ConditionOdd(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t value,
                               std::uint32_t skillIdx);

    // ---- Attack selection (MonsterAttackSelection.cpp) ----
    // The attack type to use, the target changed as its target mode asks (eMONSTERATTACK_MAX: none).
    std::uint32_t SelectSkill();
    std::uint32_t CalcSkillWeight(cBaseObject* target, std::uint32_t attackType, std::uint32_t bonus);
    std::uint32_t SelectSkillTarget(std::uint32_t classIdx, std::uint32_t attackType);
    // The attack's cool time starts now.
    void SetCoolTime(std::uint32_t attackType);
    // The next attack may start 500 ms after the time.
    void SetAttackTime(std::uint64_t time);
    bool IsAttackTime(std::uint64_t now);
    // The forced next attack, else the mode-chosen one.
    std::uint32_t GetAttackType();
    // An attack that starts consumes the forced or mode-chosen choice naming it.
    void ClearUsedAttack();
    std::uint32_t GetCurrentAttackType() const { return mCurrentAttackType; }
    void SetCurrentAttackType(std::uint32_t type) { mCurrentAttackType = type; }
    std::uint32_t GetModeChosenAttack() const { return mModeChosenAttack; }
    void SetModeChosenAttack(std::uint32_t type) { mModeChosenAttack = type; }
    std::uint32_t GetForcedNextAttack() const { return mForcedNextAttack; }
    void SetForcedNextAttack(std::uint32_t type) { mForcedNextAttack = type; }

private:
    friend class cMonster;
    friend class cMonsterTargets;
    friend class cMonsterMovement;
    friend class cMonsterModes;

    // (percent + 100) / 100 x value + flat of one status.
    float Scaled(std::uint32_t index, float value) const;
    std::uint32_t CalcAttack(std::uint32_t index, std::uint32_t value) const;
    bool HPRuleAllows(std::uint32_t rule);
    bool SelectAllyInFight(std::uint32_t assistRange);
    // The first attack of the list whose weight reaches a draw of 1 to the total (eMONSTERATTACK_MAX: none).
    static std::uint32_t DrawAttack(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& weights,
                                    std::uint32_t total);

    cMonster& mMonster;
    // When each of the form's attack slots is ready again; a slot without a bit in the mask has no skill.
    std::array<std::uint64_t, eMONSTERATTACK_MAX> mAttackCoolTimes{};
    std::uint8_t mAttackSlots = 0;
    std::uint32_t mCurrentAttackType = eMONSTERATTACK_MAX;
    std::uint64_t mNextAttackTime = 0;
    std::uint32_t mModeChosenAttack = eMONSTERATTACK_MAX;
    std::uint32_t mForcedNextAttack = eMONSTERATTACK_MAX;
};
