// A player's non-stop skill: checked, paid and its cool time started, then its influence laid at once on the
// caster, the objects of an area around him or his target, or his party group, up to the most targets. The caster
// hears of each object, each affected player of himself, and the others in sight that the skill was used.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/skill/NonStopUse.h"
#include "GameSrv/skill/PlayerSkillRequests.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestFacts.h"
#include "GameSrv/skill/SkillTargetSearch.h"
#include "GameSrv/skill/SkillUseCosts.h"
#include "GameSrv/world/ObjectConditions.h"

namespace
{
} // namespace

void PlayerNonStopSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request)
{
    cSkillUseWorld& world = skills.Uses().World();
    const cSkillScript* script = SKILLSCRIPT;
    const sPlayerSkill* skill = script ? script->GetPlayerSkill(request.skillIdx) : nullptr;
    cBaseObject* target = world.Find(SkillRequestKey(request.target));
    const SkillRequestCaster caster =
        SkillCasterFacts(skills, player, request.x, request.y, skill, request.step, request.skillIdx, false);
    const SkillRequestVerdict verdict =
        CheckNonStop(request.skillIdx, skill, request.step, caster, SkillTargetFacts(player, target, skill));
    CountSkillRefusal(player, verdict.code, false);
    ApplySkillVerdictChanges(player, verdict, target);
    cBaseObject& centre = verdict.onCaster || !target ? static_cast<cBaseObject&>(player) : *target;
    if (verdict.code != SKILL_REQ_OK)
    {
        if (verdict.code == SKILL_REQ_POSITION)
            player.Movement().SaveLastPosition();
        if (verdict.code == SKILL_REQ_POSITION || verdict.code == SKILL_REQ_REACH)
            SendSkillWhere(world, player, &centre);
        RefuseNonStop(world, player, NM_SKILL_NONSTOP_ACK, request.skillIdx, request.clientTag, verdict.code);
        return;
    }

    const sSkillStep& step = skill->mSteps[request.step];
    PaySkillUse(player, *skill, step, false);
    skills.UpdateSkillCoolTime(player.GetObjectKey(), request.skillIdx, caster.learnedStep, 1.0f);

    cNonStopUse use(skills, player, step.mInfluenceIdx, request.skillIdx,
                    SkillMaxTargets(SkillStepMaxTarget(step),
                                    static_cast<std::int32_t>(player.GetConditionState(CONDITION_EXTRA_TARGETS))));
    const std::uint32_t apply = SkillApplyValueType(*skill);
    if (SkillBoundType(*skill) == 0 || SkillAppliesToCaster(apply))
        use.Affect(player);
    else if (apply == 3)
        use.AffectArea(centre, false, SkillStepAreaRange(step), SkillStepAreaLength(step));
    else if (apply == 2 || apply == 1003 || apply == 1004)
        use.AffectArea(centre, true, SkillStepAreaRange(step), SkillStepAreaLength(step));
    else if (apply == 4 || apply == 1005 || apply == 1006)
        use.AffectParty(SkillStepAreaRange(step));
    use.Tell({NM_SKILL_NONSTOP_ACK, NM_SKILL_NONSTOP_NOTICE, NM_SKILL_NONSTOP_USED}, request.clientTag);
}
