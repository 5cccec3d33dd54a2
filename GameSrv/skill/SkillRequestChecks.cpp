#include "GameSrv/skill/SkillRequestChecks.h"

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/skill/HaveSkillObject.h"

namespace
{
constexpr std::uint32_t SKILL_TYPE_PASSIVE = 1;
constexpr std::uint32_t SHOT_TYPE_CASTING = 2;
constexpr std::uint32_t APPLY_DEAD = 5;

// Thrown by a check; the first one decides.
struct Refusal
{
    std::uint32_t code;
};

void Require(bool met, std::uint32_t code)
{
    if (!met)
        throw Refusal{code};
}

// The caster's condition the skill's use state asks for.
void CheckUseState(const sPlayerSkill& skill, const sSkillStep& step, const SkillRequestCaster& caster)
{
    const std::uint8_t state = SkillUseState(skill);
    if (state == 0)
        return;
    Require(caster.maxHp != 0, SKILL_REQ_COST);
    Require(caster.maxMp != 0, SKILL_REQ_COST);
    const std::uint32_t value = SkillStepUseValue(step);
    const std::uint64_t hpPercent = static_cast<std::uint64_t>(caster.hp) * 100 / caster.maxHp;
    const std::uint64_t mpPercent = static_cast<std::uint64_t>(caster.mp) * 100 / caster.maxMp;
    switch (state)
    {
    case 1: Require(hpPercent >= value, SKILL_REQ_COST); break;
    case 2: Require(hpPercent <= value, SKILL_REQ_COST); break;
    case 3: Require(mpPercent >= value, SKILL_REQ_COST); break;
    case 4: Require(mpPercent <= value, SKILL_REQ_COST); break;
    case 5: Require(caster.useStateBuff, SKILL_REQ_COST); break;
    case 6: Require(caster.useStateDebuff, SKILL_REQ_COST); break;
    default:
        cGameProcess::WriteLog("PlayerObjectSkillRequest pSkillInfo->mUseState[%d]", state);
        throw Refusal{SKILL_REQ_DATA};
    }
}

void CheckCosts(const sSkillStep& step, const SkillRequestCaster& caster)
{
    Require(caster.mp >= caster.mpCost, SKILL_REQ_COST);
    // A hit-point cost must leave at least one.
    Require(SkillStepNeedHP(step) < caster.hp, SKILL_REQ_COST);
    Require(SkillStepNeedItemCount(step) == 0 || caster.itemsAvailable, SKILL_REQ_COST);
}

void CheckNeededInfluence(const sPlayerSkill& skill, const SkillRequestCaster& caster,
                          const SkillRequestTarget& target)
{
    const std::uint32_t apply = SkillApplyValueType(skill);
    if (SkillNeedInfluence(skill) == 0 || apply < 1001 || apply > 1006)
        return;
    if (apply == 1001 || apply == 1002)
        Require(apply == 1001 ? caster.needBuff : caster.needDebuff, SKILL_REQ_INFLUENCE);
    else
    {
        if (apply == 1003 || apply == 1004)
            Require(target.playerOrMonster, SKILL_REQ_RELATION);
        Require(apply % 2 == 1 ? target.needBuff : target.needDebuff, SKILL_REQ_INFLUENCE);
    }
}

bool ClientNearServer(const SkillRequestCaster& caster)
{
    const float dx = caster.clientX - caster.place.x;
    const float dy = caster.clientY - caster.place.y;
    return dx * dx + dy * dy <= SKILL_REQUEST_SLACK * SKILL_REQUEST_SLACK;
}

// The step record the request names; a step beyond the records refuses instead of reading past them.
const sSkillStep& StepOf(const sPlayerSkill& skill, std::uint8_t step)
{
    Require(step < skill.mStepCount && skill.mSteps, SKILL_REQ_DATA);
    return skill.mSteps[step];
}

void CheckObjectTarget(const sPlayerSkill& skill, const sSkillStep& step, const SkillRequestCaster& caster,
                       const SkillRequestTarget& target, bool deadTargetsRefused, SkillRequestVerdict& verdict)
{
    const std::uint32_t bound = SkillBoundType(skill);
    const std::uint32_t apply = SkillApplyValueType(skill);
    if (bound == 2 || ((bound == 0 || bound == 1 || bound == 3) && SkillAppliesToCaster(apply)))
    {
        verdict.onCaster = true;
        return;
    }
    if (bound != 0 && bound != 1 && bound != 3)
    {
        cGameProcess::WriteLog("PlayerObjectSkillRequest mBoundType[%d,%d]", skill.mSkillIdx, bound);
        throw Refusal{SKILL_REQ_DATA};
    }
    if (SkillStepTargetDist(step) == 0.0f)
    {
        cGameProcess::WriteLog("PlayerObjectSkillRequest[%d] mTargetDist == 0", skill.mSkillIdx);
        throw Refusal{SKILL_REQ_DATA};
    }
    Require(target.found, SKILL_REQ_TARGET);
    if (apply == APPLY_DEAD)
    {
        Require(!deadTargetsRefused, SKILL_REQ_RELATION);
        Require(target.dead, SKILL_REQ_TARGET);
    }
    else
        Require(!target.dead, SKILL_REQ_TARGET);
    Require(target.relationAllowed, SKILL_REQ_RELATION);
    Require(SkillWithinReach(caster.place, caster.radius, target.place, target.radius, caster.range),
            SKILL_REQ_REACH);
    verdict.faced = verdict.targetTaken = true;
}
void CheckCoolTime(const sSkillStep& record, const SkillRequestCaster& caster)
{
    Require(SkillStepCoolTime(record) == 0 || !caster.coolTimeRunning, SKILL_REQ_COOL_TIME);
}

// Runs the checks in order; the first refusal is the verdict's code.
template <class Checks> SkillRequestVerdict Decide(const Checks& checks)
{
    SkillRequestVerdict verdict;
    try
    {
        checks(verdict);
    }
    catch (const Refusal& refusal)
    {
        verdict.code = refusal.code;
    }
    return verdict;
}
} // namespace

bool SkillWeaponMet(std::uint8_t code, std::uint32_t weapon, std::uint16_t armour)
{
    const bool oneHanded = weapon == 1 || weapon == 9;
    switch (code)
    {
    case 1: return oneHanded;
    case 2: case 3: case 4: case 5: case 6: return weapon == code;
    case 7: return weapon == 8 || weapon == 9;
    case 8: return oneHanded || weapon == 2;
    case 9: return oneHanded || weapon == 3;
    case 10: return weapon == 2 || weapon == 3;
    case 11: return oneHanded || weapon == 2 || weapon == 3;
    case 12: return weapon == 4 || weapon == 5;
    case 13: return armour == 1;
    case 14: return armour == 2;
    case 15: return armour == 4;
    default: return true;
    }
}

bool SkillAppliesToCaster(std::uint32_t applyType)
{
    return applyType == 1 || applyType == 1001 || applyType == 1002;
}

bool SkillWithinReach(const SkillPlace& from, float fromRadius, const SkillPlace& to, float toRadius, float range)
{
    const float reach = fromRadius + range + toRadius + SKILL_REQUEST_SLACK;
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float dz = to.z - from.z;
    return dx * dx + dy * dy + dz * dz <= reach * reach;
}

SkillRequestVerdict CheckObjectSkill(std::uint32_t skillIdx, const sPlayerSkill* skill, std::uint8_t step,
                                     std::uint8_t castFlag, const SkillRequestCaster& caster,
                                     const SkillRequestTarget& target, bool deadTargetsRefused)
{
    return Decide([&](SkillRequestVerdict& verdict) {
        Require(!caster.dead && !caster.state5, SKILL_REQ_STATE);
        if (skillIdx <= cHaveSkillObject::NORMAL_ATTACK_LAST)
        {
            cGameProcess::WriteLog("PlayerObjectSkillRequest - skillIdx[%d] > NORMAL_ATTACK_SKILL_MAX", skillIdx);
            throw Refusal{SKILL_REQ_INDEX};
        }
        Require(caster.mayAttack, SKILL_REQ_STATE);
        if (!skill)
        {
            cGameProcess::WriteLog("PlayerObjectSkillRequest skillScript[%d]", skillIdx);
            throw Refusal{SKILL_REQ_DATA};
        }
        Require(!caster.conditionBlocked, SKILL_REQ_COST);
        Require(!caster.monsterForm, SKILL_REQ_MONSTER_FORM);
        Require(!caster.usingSkill, SKILL_REQ_BUSY);
        if ((SkillShotType(*skill) == SHOT_TYPE_CASTING) != (castFlag == 1))
        {
            cGameProcess::WriteLog(castFlag == 1 ? "PlayerObjectSkillRequest[%d] ShotType == eSHOTTYPE_CASTING[%d]"
                                                 : "PlayerObjectSkillRequest[%d] ShotType != eSHOTTYPE_CASTING[%d]",
                                   caster.id, skillIdx);
            throw Refusal{SKILL_REQ_DATA};
        }
        if (SkillType(*skill) == SKILL_TYPE_PASSIVE)
        {
            cGameProcess::WriteLog("PlayerObjectSkillRequest eSKILLTYPE_PASSIVE[%d,%d]", skillIdx, 1);
            throw Refusal{SKILL_REQ_PASSIVE};
        }
        Require(caster.learned && caster.learnedStep >= step, SKILL_REQ_LEARNED);
        const sSkillStep& record = StepOf(*skill, step);
        Require(SkillWeaponMet(SkillNeedWeapon(*skill), caster.weaponCode, caster.armourKinds), SKILL_REQ_WEAPON);
        CheckUseState(*skill, record, caster);
        CheckCosts(record, caster);
        CheckObjectTarget(*skill, record, caster, target, deadTargetsRefused, verdict);
        CheckNeededInfluence(*skill, caster, target);
        Require(ClientNearServer(caster), SKILL_REQ_POSITION);
        CheckCoolTime(record, caster);
    });
}

SkillRequestVerdict CheckNormalAttack(std::uint32_t skillIdx, const sPlayerSkill* skill, std::uint8_t step,
                                      const SkillRequestCaster& caster, const SkillRequestTarget& target)
{
    return Decide([&](SkillRequestVerdict& verdict) {
        Require(!caster.dead && !caster.state5, SKILL_REQ_STATE);
        if (skillIdx > cHaveSkillObject::NORMAL_ATTACK_LAST)
        {
            cGameProcess::WriteLog("PlayerNormalAttackRequest - skillIdx[%d] > NORMAL_ATTACK_SKILL_MAX", skillIdx);
            throw Refusal{SKILL_REQ_INDEX};
        }
        Require(caster.mayAttack, SKILL_REQ_STATE);
        Require(target.found, SKILL_REQ_TARGET);
        verdict.faced = true;
        Require(!target.dead, SKILL_REQ_TARGET);
        Require(!caster.monsterForm, SKILL_REQ_MONSTER_FORM);
        verdict.targetTaken = true;
        Require(ClientNearServer(caster), SKILL_REQ_POSITION);
        Require(!caster.usingSkill, SKILL_REQ_BUSY);
        if (!skill)
        {
            cGameProcess::WriteLog("playerNormalAttackRequest skillScript[%d]", skillIdx);
            throw Refusal{SKILL_REQ_NO_USE};
        }
        if (SkillType(*skill) == SKILL_TYPE_PASSIVE)
        {
            cGameProcess::WriteLog("playerNormalAttackRequest eSKILLTYPE_PASSIVE[%d,%d]", skillIdx, 1);
            throw Refusal{SKILL_REQ_PASSIVE};
        }
        Require(caster.learned && caster.learnedStep >= step, SKILL_REQ_LEARNED);
        const sSkillStep& record = StepOf(*skill, step);
        Require(SkillWeaponMet(SkillNeedWeapon(*skill), caster.weaponCode, caster.armourKinds), SKILL_REQ_WEAPON);
        Require(target.relationAllowed, SKILL_REQ_RELATION);
        Require(SkillWithinReach(caster.place, caster.radius, target.place, target.radius, caster.range),
                SKILL_REQ_REACH);
        CheckCoolTime(record, caster);
    });
}
