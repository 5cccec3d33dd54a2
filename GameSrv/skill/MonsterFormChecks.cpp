/*
 * Decides whether a player in monster form may use one of the form's attacks, from facts gathered
 * beforehand, changing nothing in the world. CheckMonsterFormRequest hands a fresh verdict to
 * Decide, which runs the checks in a fixed order and stops at the first refusal. On the way the
 * verdict's target flags are filled in, so they can be set although the code is a refusal. Faulty
 * attack data is logged as well as refused, while ordinary refusals give only their code.
 */
#include "GameSrv/skill/MonsterFormChecks.h"

#include <string>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterSkillFields.h"
#include "GameSrv/data/SkillValues.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
constexpr std::uint32_t BOUND_SELF = 2, BOUND_FIELD = 4, BOUND_FIELD_AREA = 5;

const char* Name(eFormRequest request)
{
    switch (request)
    {
    case eFormRequest::ATTACK: return "PlayerMonSkillRequest";
    case eFormRequest::POINT: return "PlayerMonPosSkillRequest";
    default: return "PlayerMonNonStopSkillRequest";
    }
}

void Log(eFormRequest request, const char* rest, std::uint32_t a, std::uint32_t b = 0)
{
    // The request's name and `rest` are joined into one format string; a message with a single
    // value leaves `b` unread.
    cServerLog::WriteLog((std::string(Name(request)) + rest).c_str(), a, b);
}

bool ClientNearServer(const MonsterFormCaster& caster)
{
    const float dx = caster.clientX - caster.place.x;
    const float dy = caster.clientY - caster.place.y;
    // Both sides are squared, which saves the square root; a distance of exactly the slack still
    // passes.
    return dx * dx + dy * dy <= SKILL_REQUEST_SLACK * SKILL_REQUEST_SLACK;
}

bool AimsAtCaster(std::uint32_t mode)
{
    // CheckObject settles these modes on the caster, so they do not reach Relation.
    return mode == 1 || mode == 1001 || mode == 1002;
}

// The attack's target mode against the target: a code, or OK.
std::uint32_t Relation(eFormRequest request, std::uint32_t mode, const MonsterFormTarget& target,
                       std::uint32_t bound)
{
    const bool nonStop = request == eFormRequest::NONSTOP;
    const auto hostile = [&] {
        // A non-stop use may hit monsters of the caster's own team; the other requests refuse
        // them. A target that is neither monster nor player is refused.
        if (target.monster)
            return nonStop || !target.sameTeamMonster ? SKILL_REQ_OK : SKILL_REQ_RELATION;
        if (target.player)
            return target.mayAttackPlayer ? SKILL_REQ_OK : SKILL_REQ_RELATION;
        return SKILL_REQ_RELATION;
    };
    switch (mode)
    {
    case 2:
        return hostile();
    case 1003: case 1004:
        // Modes 1003 and 1004 act like mode 2, except that a non-stop use leaves the switch and is
        // refused as bad data.
        if (!nonStop)
            return hostile();
        break;
    case 3:
        return target.player ? SKILL_REQ_OK : SKILL_REQ_RELATION;
    case 4: case 1005: case 1006:
        // For an attack request these modes are friendly ones: the caster himself or a member of
        // his party group. A non-stop use refuses all three as bad data.
        if (!nonStop)
            return target.self || target.sameGroup ? SKILL_REQ_OK : SKILL_REQ_RELATION;
        if (mode != 4)
            break;
        [[fallthrough]];
    case 5:
        Log(request, " mBoundType[%d,%d]", mode, bound);
        return SKILL_REQ_DATA;
    default:
        return SKILL_REQ_OK;
    }
    Log(request, " mBoundType[%d,%d]", mode, bound);
    return SKILL_REQ_DATA;
}

// The object an attack or non-stop use aims at: the caster himself, or a live target in reach that the mode admits.
std::uint32_t CheckObject(eFormRequest request, const sMonsterSkill& skill, const MonsterFormCaster& caster,
                          const MonsterFormTarget& target, SkillRequestVerdict& verdict)
{
    const std::uint32_t mode = MonsterSkillTargetMode(skill);
    // A self-bound attack is accepted before any look at the target, so its range, life and
    // relation do not matter.
    if (MonsterSkillBoundType(skill) == BOUND_SELF)
    {
        // The attack request keeps the client's target; the non-stop use centres on the caster.
        verdict.onCaster = request == eFormRequest::NONSTOP;
        return SKILL_REQ_OK;
    }
    if (AimsAtCaster(mode))
    {
        verdict.onCaster = true;
        return SKILL_REQ_OK;
    }
    // This tests the record's own range, not the one with the player's bonuses. It comes after the
    // self cases because those need no range.
    if (skill.mRange == 0)
    {
        if (request == eFormRequest::ATTACK)
            Log(request, " pStepInfo[%d,%d]->mTargetDist == 0", caster.form, skill.mSlot);
        else
            Log(request, "[%d] mTargetDist == 0", skill.mSlot);
        return SKILL_REQ_DATA;
    }
    // A default MonsterFormTarget has `found` false, so a request without a target ends here.
    if (!target.found || target.dead)
        return SKILL_REQ_TARGET;
    if (const std::uint32_t code = Relation(request, mode, target, MonsterSkillBoundType(skill)); code != SKILL_REQ_OK)
        return code;
    // Reach uses the server's places and both radii, with the range that includes the player's
    // bonuses.
    if (!SkillWithinReach(caster.place, caster.radius, target.place, target.radius, caster.range))
        return SKILL_REQ_REACH;
    // Set once the target has passed its checks; Decide may still refuse for position or cool time
    // afterwards, and the flags then stay set.
    verdict.faced = verdict.targetTaken = true;
    return SKILL_REQ_OK;
}

std::uint32_t CheckShot(eFormRequest request, const sMonsterSkill& skill, std::uint8_t castFlag,
                        const MonsterFormCaster& caster, std::uint32_t attackType)
{
    const bool casting = MonsterSkillShotType(skill) == SHOT_TYPE_CASTING;
    // A non-stop use takes only records without a cast and ignores the cast flag.
    if (request == eFormRequest::NONSTOP)
    {
        if (!casting)
            return SKILL_REQ_OK;
        Log(request, "[%d,%d] ShotType == eSHOTTYPE_CASTING[%d]", caster.id, attackType);
        return SKILL_REQ_DATA;
    }
    // The client's flag must agree with the record: 1 for an attack with a cast, any other value
    // for one without.
    if (casting == (castFlag == 1))
        return SKILL_REQ_OK;
    const char* rest = request == eFormRequest::ATTACK
                           ? (casting ? "[%d,%d] ShotType == eSHOTTYPE_CASTING[%d]" : "[%d,%d] ShotType != eSHOTTYPE_CASTING[%d]")
                           : (casting ? "[%d] ShotType == eSHOTTYPE_CASTING[%d]" : "[%d] ShotType != eSHOTTYPE_CASTING[%d]");
    Log(request, rest, caster.id, attackType);
    return SKILL_REQ_DATA;
}

// The order of the checks decides which code the player gets when several would fail, so moving
// one changes the answers.
std::uint32_t Decide(eFormRequest request, std::uint32_t attackType, const sMonsterSkill* skill,
                     std::uint8_t castFlag, const MonsterFormCaster& caster, const MonsterFormTarget& target,
                     const SkillPlace& point, SkillRequestVerdict& verdict)
{
    const bool onObject = request != eFormRequest::POINT;
    if (caster.dead)
        return SKILL_REQ_STATE;
    if (caster.form == 0)
        return SKILL_REQ_INDEX;
    // Attack numbers 0 to 4 pass; 5 and above are refused before the record is looked at.
    if (attackType >= FORM_ATTACKS)
    {
        Log(request, " - attackType[%d] > eMONSTERATTACK_MAX", attackType);
        return SKILL_REQ_INDEX;
    }
    if (skill == nullptr)
    {
        Log(request, " skillScript[%d,%d]", caster.form, attackType);
        return SKILL_REQ_DATA;
    }
    // The non-stop use does not enter the attack state, so `mayAttack` is not asked for it.
    if (request != eFormRequest::NONSTOP && !caster.mayAttack)
        return SKILL_REQ_STATE;
    // Attacks 0 and 1 go through even under a blocking condition.
    if (attackType >= 2 && caster.conditionBlocked)
        return SKILL_REQ_COST;
    if (caster.usingSkill)
        return SKILL_REQ_BUSY;
    // Set only now, so a refusal above, such as for a skill still in use, leaves the flag at its
    // default. An attack on an object sets it to false.
    verdict.targetCleared = request != eFormRequest::ATTACK;
    // A ground-point request has its client position checked here, before cast and cost; a request
    // on an object has it checked after its target.
    if (!onObject && !ClientNearServer(caster))
        return SKILL_REQ_POSITION;
    if (const std::uint32_t code = CheckShot(request, *skill, castFlag, caster, attackType); code != SKILL_REQ_OK)
        return code;
    // MP exactly equal to the cost is enough.
    if (caster.mpCost > caster.mp)
        return SKILL_REQ_COST;
    const std::uint32_t bound = MonsterSkillBoundType(*skill);
    if (onObject)
    {
        // This keeps the ground types 4 and 5 out of requests on an object, as the other branch
        // admits nothing else.
        if (bound > 3)
        {
            Log(request, " mBoundType[%d,%d]", attackType, bound);
            return SKILL_REQ_DATA;
        }
        if (const std::uint32_t code = CheckObject(request, *skill, caster, target, verdict); code != SKILL_REQ_OK)
            return code;
        if (!ClientNearServer(caster))
            return SKILL_REQ_POSITION;
    }
    else
    {
        if (bound != BOUND_FIELD && bound != BOUND_FIELD_AREA)
        {
            Log(request, " pSkillInfo->mBoundType[%d]", bound);
            return SKILL_REQ_DATA;
        }
        // A point has no size, so its radius is 0.
        if (!SkillWithinReach(caster.place, caster.radius, point, 0.0f, caster.range))
            return SKILL_REQ_REACH;
    }
    // Cool time comes last: that code means everything else about the request was in order.
    return caster.attackReady ? SKILL_REQ_OK : SKILL_REQ_COOL_TIME;
}
} // namespace

SkillRequestVerdict CheckMonsterFormRequest(eFormRequest request, std::uint32_t attackType, const sMonsterSkill* skill,
                                            std::uint8_t castFlag, const MonsterFormCaster& caster,
                                            const MonsterFormTarget& target, const SkillPlace& point)
{
    SkillRequestVerdict verdict;
    // Decide writes the flags through the reference and returns the code separately, so every
    // early return still leaves a complete verdict.
    verdict.code = Decide(request, attackType, skill, castFlag, caster, target, point, verdict);
    return verdict;
}
