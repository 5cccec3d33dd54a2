// A player's requests to use a skill on an object (instant or cast), on a ground point, to attack, and the follow-up
// of his rush: the facts the checks need, the checks, then the use set up, registered, paid and told to the caster
// and the others in sight.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/skill/PlayerSkillObject.h"
#include "GameSrv/skill/PlayerSkillRequests.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestChecks.h"
#include "GameSrv/skill/SkillRequestFacts.h"
#include "GameSrv/skill/SkillUseCosts.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Given to SkillCasterFacts by PlayerNormalAttackRequest in place of the requested index. The
// check, the log lines and the messages still use the index from the request.
constexpr std::uint32_t NORMAL_ATTACK_SKILL = 1;

// The two NM_SKILL message numbers of one kind of request. The caster gets `reply` whether he is
// accepted or refused; `broadcast` goes out only after acceptance.
struct Protocols
{
    std::uint8_t reply;
    std::uint8_t broadcast;
};

// Uses the same message as an acceptance, with the unique index, MP and maximum MP left at 0. The
// client tag is sent back unchanged, so the client can match the refusal to its request.
void Refuse(cSkillUseWorld& world, cPlayer& player, std::uint32_t skillIdx, std::uint32_t clientTag,
            std::uint32_t code, std::uint8_t replyProtocol)
{
    const MsgSkillRequestReply refusal{{NM_SKILL, replyProtocol}, code, skillIdx, 0, clientTag, 0, 0};
    world.SendToPlayer(player.GetObjectId(), &refusal, sizeof(refusal));
}

// What a verdict changed before it was given, and its refusal.
void ApplyVerdict(cSkillUseWorld& world, cPlayer& player, const MsgSkillObjectRequest& request,
                  const SkillRequestVerdict& verdict, cBaseObject* target, std::uint8_t replyProtocol)
{
    // Runs before the code is looked at, so an accepted request has its changes applied too. A
    // caller must therefore call this for each verdict and do its own return on a refusal.
    ApplySkillVerdictChanges(player, verdict, target);
    if (verdict.code == SKILL_REQ_OK)
        return;
    // For these two codes the caster gets the position message first and the refusal after it.
    // Other codes send the refusal alone.
    if (verdict.code == SKILL_REQ_POSITION || verdict.code == SKILL_REQ_REACH)
    {
        // The target as far as it was resolved.
        const bool resolved = verdict.targetTaken || verdict.code == SKILL_REQ_REACH;
        // The caster himself comes first, then the target if it was resolved, otherwise null. A
        // reach refusal counts as resolved even when `targetTaken` is not set.
        SendSkillWhere(world, player, verdict.onCaster ? &player : resolved ? target : nullptr);
    }
    Refuse(world, player, request.skillIdx, request.clientTag, verdict.code, replyProtocol);
}

// MP is read at the moment of the call, so this belongs after PaySkillUse for both messages to
// show what payment left. For a use that casts first, they show the MP before payment.
void SendAccepted(cSkillUseWorld& world, cPlayer& player, const MsgSkillObjectRequest& request,
                  std::uint32_t uniqueIdx, cBaseObject& target, Protocols protocols)
{
    const MsgSkillRequestReply reply{{NM_SKILL, protocols.reply}, SKILL_REQ_OK, request.skillIdx, uniqueIdx,
                                     request.clientTag, player.GetMP(), player.GetMaxMP()};
    world.SendToPlayer(player.GetObjectId(), &reply, sizeof(reply));
    const MsgSkillObjectUsed used{{NM_SKILL, protocols.broadcast}, request.skillIdx, 0, uniqueIdx,
                                  player.GetObjectKey(), player.GetX(), player.GetY(), target.GetObjectKey(),
                                  target.GetX(), target.GetY(), player.GetMP(), player.GetMaxMP()};
    world.SendAround(player, &used, sizeof(used), false);
}

} // namespace

// Cast flag 1 sets up a use that casts and pays later; 0 is an instant use that pays in this call.
// The order is: facts, verdict, verdict changes, set-up, attack state, registration, payment,
// messages. Each refusal returns before the use is registered, so nothing is paid for it.
void PlayerObjectSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request,
                              std::uint8_t castFlag)
{
    cSkillUses& uses = skills.Uses();
    const cSkillScript* script = SKILLSCRIPT;
    const Protocols protocols = castFlag == 1 ? Protocols{NM_SKILL_CAST_ACK, NM_SKILL_CAST_USED}
                                              : Protocols{NM_SKILL_OBJECT_ACK, NM_SKILL_OBJECT_USED};
    cSkillUseWorld& world = uses.World();
    // Counted before any check, while `successes` is counted at the very end. The difference
    // between the two is the requests that were refused or failed to set up.
    ++player.SkillUseCounts().Human().requests;
    player.Movement().SaveLastPosition();
    // Null when the script is not loaded or has no such row. The null is passed on to the checks,
    // and the row is dereferenced further down, so SKILL_REQ_OK must never be given for a null
    // row.
    const sPlayerSkill* skill = script ? script->GetPlayerSkill(request.skillIdx) : nullptr;
    // May be null, which the facts and the check have to cope with. Later code reads it only under
    // SKILL_REQ_OK.
    cBaseObject* target = world.Find(SkillRequestKey(request.target));
    const SkillRequestCaster caster = SkillCasterFacts(skills, player, request.x, request.y, skill, request.step, request.skillIdx, false);
    const SkillRequestVerdict verdict =
        CheckObjectSkill(request.skillIdx, skill, request.step, castFlag, caster,
                         SkillTargetFacts(player, target, skill), SkillDeadTargetsRefused());
    CountSkillRefusal(player, verdict.code, false);
    ApplyVerdict(world, player, request, verdict, target, protocols.reply);
    if (verdict.code != SKILL_REQ_OK)
        return;

    // Relies on the verdict: SKILL_REQ_OK without `onCaster` must mean that the target was found.
    // With `onCaster` the player is aimed at, whatever target the request named.
    cBaseObject& aimed = verdict.onCaster ? player : *target;
    const sSkillStep& step = skill->mSteps[request.step];
    auto* use = new cPlayerSkillObject(uses);
    // An instant use pays here: a cast time its step may name would make it cast and pay a second time.
    const std::uint32_t castTime = castFlag == 1 ? SkillStepCastTime(step) : 0;
    if (!use->InitPlayerSkill(*skill, request.step, uses.GenerateIdx(), player, &aimed, castTime, skills.Dramas(),
                              skills.GameClock()))
    {
        // Until AddPlayerSkillObject takes it, the use belongs to this function. Release deletes
        // the object, so it must not be touched afterwards.
        use->Release();
        cServerLog::WriteLog("PlayerObjectSkillRequest new SkillObject");
        // This fresh verdict carries only the code, so the changes of the first verdict are not
        // applied a second time. SKILL_REQ_SETUP is no position or reach code, so just the refusal
        // is sent.
        ApplyVerdict(world, player, request, {.code = SKILL_REQ_SETUP}, nullptr, protocols.reply);
        return;
    }
    EnterSkillAttack(player, "PlayerObjectSkillRequest VehicleAttack[%d,%d,%d]", request.skillIdx, request.step);
    // The use is still read below for its unique index, so registration must leave the object
    // alive.
    uses.AddPlayerSkillObject(player.GetObjectId(), use);
    // A cast pays when it is over.
    if (castFlag == 0)
    {
        PaySkillUse(player, *skill, step, false);
        // Instant uses only, as with the payment. `aimed` may be the caster himself.
        StartSkillActInfluences(*skill, step, player, &aimed);
    }
    SendAccepted(world, player, request, use->GetUniqueIdx(), aimed, protocols);
    ++player.SkillUseCounts().Human().successes;
}

// Works like an instant object skill and answers with the same two messages, but pays nothing here
// and starts no act influences. It has no caster-as-target path: the target found is the one
// attacked.
void PlayerNormalAttackRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request)
{
    cSkillUses& uses = skills.Uses();
    const cSkillScript* script = SKILLSCRIPT;
    constexpr Protocols protocols{NM_SKILL_OBJECT_ACK, NM_SKILL_OBJECT_USED};
    cSkillUseWorld& world = uses.World();
    ++player.SkillUseCounts().Human().requests;
    player.Movement().SaveLastPosition();
    const sPlayerSkill* skill = script ? script->GetPlayerSkill(request.skillIdx) : nullptr;
    cBaseObject* target = world.Find(SkillRequestKey(request.target));
    const SkillRequestCaster caster = SkillCasterFacts(skills, player, request.x, request.y, skill, request.step, NORMAL_ATTACK_SKILL, true);
    // The target facts are gathered without a skill row, unlike for the object skills.
    const SkillRequestVerdict verdict =
        CheckNormalAttack(request.skillIdx, skill, request.step, caster, SkillTargetFacts(player, target, nullptr));
    CountSkillRefusal(player, verdict.code, true);
    ApplyVerdict(world, player, request, verdict, target, protocols.reply);
    if (verdict.code != SKILL_REQ_OK)
        return;

    auto* use = new cPlayerSkillObject(uses);
    // Set-up returns a code here, not a bool, and 0 means ready. A step with too many hits gives
    // 8: the log line shows 8, the use is released, and the client is told only SKILL_REQ_SETUP.
    if (const std::uint8_t code = use->InitPlayerNormalAttack(player, target->GetObjectKey(), *skill, request.step,
                                                              uses.GenerateIdx(), skills.Dramas(), skills.GameClock());
        code != NORMAL_ATTACK_READY)
    {
        cServerLog::WriteLog("playerNormalAttackRequest new SkillObject[%d] == false", code);
        use->Release();
        ApplyVerdict(world, player, request, {.code = SKILL_REQ_SETUP}, nullptr, protocols.reply);
        return;
    }
    EnterSkillAttack(player, "playerNormalAttackRequest VehicleAttack[%d,%d,%d]", request.skillIdx, request.step);
    uses.AddPlayerSkillObject(player.GetObjectId(), use);
    // The target is dereferenced without a test, so CheckNormalAttack must not accept a request
    // whose target was not found.
    SendAccepted(world, player, request, use->GetUniqueIdx(), *target, protocols);
    ++player.SkillUseCounts().Human().successes;
}

// Follows the object skill's path with three differences: refusals are not passed to
// CountSkillRefusal, there is no cast flag, and the attack state is entered directly instead of
// through EnterSkillAttack.
void PlayerRushAfterSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request)
{
    cSkillUses& uses = skills.Uses();
    const cSkillScript* script = SKILLSCRIPT;
    constexpr Protocols protocols{NM_SKILL_RUSH_AFTER_ACK, NM_SKILL_RUSH_AFTER_USED};
    cSkillUseWorld& world = uses.World();
    ++player.SkillUseCounts().Human().requests;
    player.Movement().SaveLastPosition();
    const sPlayerSkill* skill = script ? script->GetPlayerSkill(request.skillIdx) : nullptr;
    cBaseObject* target = world.Find(SkillRequestKey(request.target));
    const SkillRequestCaster caster =
        SkillCasterFacts(skills, player, request.x, request.y, skill, request.step, request.skillIdx, false);
    const SkillRequestVerdict verdict = CheckRushAfter(request.skillIdx, skill, request.step, caster,
                                                       SkillTargetFacts(player, target, skill),
                                                       SkillDeadTargetsRefused());
    ApplyVerdict(world, player, request, verdict, target, protocols.reply);
    if (verdict.code != SKILL_REQ_OK)
        return;

    cBaseObject& aimed = verdict.onCaster ? player : *target;
    const sSkillStep& step = skill->mSteps[request.step];
    auto* use = new cPlayerSkillObject(uses);
    // A follow-up never casts.
    if (!use->InitPlayerRushAfter(*skill, request.step, uses.GenerateIdx(), player, &aimed, skills.Dramas(),
                                  skills.GameClock()))
    {
        use->Release();
        cServerLog::WriteLog("PlayerObjectSkillRequest new SkillObject");
        ApplyVerdict(world, player, request, {.code = SKILL_REQ_SETUP}, nullptr, protocols.reply);
        return;
    }
    // Reached only when the use is set up; a refused or failed request returns before the
    // follow-up is ended.
    EndRushFollowUp(player.GetObjectId());
    // Out of the rush state only this way.
    player.States().ChangeState(eOBJECT_STATE_ATTACK, 2);
    // Being on a vehicle is only logged; the use goes ahead.
    if (player.Character().GetExrInfo().vehicleIdx != 0)
        cServerLog::WriteLog("PlayerObjectSkillRequest VehicleAttack[%d,%d,%d]", player.GetObjectId(),
                               request.skillIdx, request.step);
    uses.AddPlayerSkillObject(player.GetObjectId(), use);
    // Unconditional, because there is no later cast end at which it could be paid.
    PaySkillUse(player, *skill, step, false);
    StartSkillActInfluences(*skill, step, player, &aimed);
    SendAccepted(world, player, request, use->GetUniqueIdx(), aimed, protocols);
    ++player.SkillUseCounts().Human().successes;
}

// Aims at a ground point, so no object is looked up and no act influences are started. As with
// object skills, cast flag 0 pays here and 1 leaves payment to the end of the cast.
void PlayerPositionSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillPointRequest& request,
                                std::uint8_t castFlag)
{
    cSkillUses& uses = skills.Uses();
    const cSkillScript* script = SKILLSCRIPT;
    const Protocols protocols = castFlag == 1 ? Protocols{NM_SKILL_POINT_CAST_ACK, NM_SKILL_POINT_CAST_USED}
                                              : Protocols{NM_SKILL_POINT_ACK, NM_SKILL_POINT_USED};
    cSkillUseWorld& world = uses.World();
    ++player.SkillUseCounts().Human().requests;
    player.Movement().SaveLastPosition();
    // The same two values serve the check, the set-up and the broadcast, so the watchers are told
    // the very point the use was set up with.
    const float pointX = request.pointX;
    const float pointY = request.pointY;
    // Done before the verdict, so its effect on the player also happens when the request is then
    // refused.
    const SkillPlace point = FaceSkillPoint(player, pointX, pointY);
    const sPlayerSkill* skill = script ? script->GetPlayerSkill(request.skillIdx) : nullptr;
    const SkillRequestCaster caster =
        SkillCasterFacts(skills, player, request.x, request.y, skill, request.step, request.skillIdx, false);
    const SkillRequestVerdict verdict =
        CheckPositionSkill(request.skillIdx, skill, request.step, castFlag, caster, point);
    CountSkillRefusal(player, verdict.code, false);
    // Only the cleared target is carried over from the verdict; its other changes are left out,
    // and there is no target object to apply them to.
    ApplySkillVerdictChanges(player, {.targetCleared = verdict.targetCleared}, nullptr);
    if (verdict.code != SKILL_REQ_OK)
    {
        // There is no target to report, so null is passed, again ahead of the refusal.
        if (verdict.code == SKILL_REQ_POSITION || verdict.code == SKILL_REQ_REACH)
            SendSkillWhere(world, player, nullptr);
        Refuse(world, player, request.skillIdx, request.clientTag, verdict.code, protocols.reply);
        return;
    }

    const sSkillStep& step = skill->mSteps[request.step];
    auto* use = new cPlayerSkillObject(uses);
    // Takes the cast flag itself, where the object skill passes a cast time worked out from the
    // step.
    if (!use->InitPlayerSkillPosition(player, pointX, pointY, *skill, request.step, uses.GenerateIdx(), castFlag,
                                      skills.Dramas(), skills.GameClock()))
    {
        use->Release();
        cServerLog::WriteLog("PlayerPositionSkillRequest new SkillObject");
        Refuse(world, player, request.skillIdx, request.clientTag, SKILL_REQ_SETUP, protocols.reply);
        return;
    }
    EnterSkillAttack(player, "PlayerPositionSkillRequest VehicleAttack[%d,%d,%d]", request.skillIdx, request.step);
    uses.AddPlayerSkillObject(player.GetObjectId(), use);
    // Paid before the reply is built, so the MP in both messages below is what payment left.
    if (castFlag == 0)
        PaySkillUse(player, *skill, step, false);
    const MsgSkillRequestReply reply{{NM_SKILL, protocols.reply}, SKILL_REQ_OK, request.skillIdx, use->GetUniqueIdx(),
                                     request.clientTag, player.GetMP(), player.GetMaxMP()};
    world.SendToPlayer(player.GetObjectId(), &reply, sizeof(reply));
    // Carries the ground point where the object skill's message has the target's key and position.
    const MsgSkillPointUsed used{{NM_SKILL, protocols.broadcast}, request.skillIdx, 0, use->GetUniqueIdx(), 0,
                                 player.GetObjectKey(), player.GetX(), player.GetY(), pointX, pointY,
                                 player.GetMP(), player.GetMaxMP()};
    world.SendAround(player, &used, sizeof(used), false);
    ++player.SkillUseCounts().Human().successes;
}
