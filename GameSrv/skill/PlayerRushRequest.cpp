// A player's rush: checked like an object skill with its own reach and path test, then paid, its cool time started,
// the caster carried toward the target with the follow-up left pending, answered and shown to the others in sight.
// No use is created.
#include <unordered_map>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/skill/PlayerSkillRequests.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestFacts.h"
#include "GameSrv/skill/SkillUseCosts.h"

namespace
{
// By player id; kept here so that the player record stays as it is.
std::unordered_map<std::uint32_t, RushFollowUp>& FollowUps()
{
    // Created at the first call and kept until the program ends. An entry stays until
    // EndRushFollowUp removes it or the player's next accepted rush overwrites it.
    static std::unordered_map<std::uint32_t, RushFollowUp> pending;
    return pending;
}

// Kind 1 has its own pair of messages and every other kind shares the rush pair. With reply set
// the result is the caster's answer, otherwise the notice for those around him.
std::uint8_t Protocol(std::uint8_t kind, bool reply)
{
    if (kind == 1)
        return reply ? NM_SKILL_APPEAR_ACK : NM_SKILL_APPEAR_USED;
    return reply ? NM_SKILL_RUSH_ACK : NM_SKILL_RUSH_USED;
}
} // namespace

// Gathers the facts first and lets CheckRush judge them, so nothing is paid or moved before the
// verdict. Past the refusal branch script, skill, target and the step are used without another
// test, so CheckRush must give SKILL_REQ_OK only when all of them are valid.
void PlayerRushSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request,
                            std::uint8_t kind)
{
    cSkillUseWorld& world = skills.Uses().World();
    const cSkillScript* script = SKILLSCRIPT;
    const sPlayerSkill* skill = script ? script->GetPlayerSkill(request.skillIdx) : nullptr;
    cBaseObject* target = world.Find(SkillRequestKey(request.target));
    SkillRequestCaster caster =
        SkillCasterFacts(skills, player, request.x, request.y, skill, request.step, request.skillIdx, false);
    // The path can be tested only when there is a target. Without one the flag stays false, and
    // the missing target is left to the checks on the target facts.
    caster.rushPathBlocked =
        target && player.Movement().CheckMove(player.GetX(), player.GetY(), target->GetX(), target->GetY()) != 0;
    const SkillRequestVerdict verdict =
        CheckRush(request.skillIdx, skill, request.step, kind, caster, SkillTargetFacts(player, target, skill));
    // This call and the next run for every verdict, accepted ones included, and so must stay ahead
    // of the refusal branch.
    CountSkillRefusal(player, verdict.code, false);
    ApplySkillVerdictChanges(player, verdict, target);
    if (verdict.code != SKILL_REQ_OK)
    {
        // A wrong position is saved and also answered with where things stand; a target out of
        // reach only gets that answer.
        if (verdict.code == SKILL_REQ_POSITION)
            player.Movement().SaveLastPosition();
        if (verdict.code == SKILL_REQ_POSITION || verdict.code == SKILL_REQ_REACH)
            SendSkillWhere(world, player, target);
        // The braces initialise the whole reply, so the fields a refusal does not set, such as
        // mana and landing point, carry no leftover memory to the client.
        MsgSkillRushReply refusal{};
        refusal.head = {NM_SKILL, Protocol(kind, true)};
        refusal.result = verdict.code;
        refusal.skillIdx = request.skillIdx;
        refusal.clientTag = request.clientTag;
        world.SendToPlayer(player.GetObjectId(), &refusal, sizeof(refusal));
        return;
    }

    // Only a rush that passed every check costs anything.
    const sSkillStep& step = skill->mSteps[request.step];
    PaySkillUse(player, *skill, step, false);
    // The cool time goes by the step the caster has learned, while the cost above goes by the step
    // he asked for.
    skills.UpdateSkillCoolTime(player.GetObjectKey(), request.skillIdx, caster.learnedStep, 1.0f);
    const std::uint32_t afterSkill = script->GetSubSkill(request.skillIdx, request.step);
    // The move comes before both messages because they carry the landing point it returns.
    const Vector2D landing = player.Movement().ChangeStateAttack(kind, target, 0);
    // A player has one pending follow-up at most: a second rush replaces the one still waiting.
    FollowUps()[player.GetObjectId()] = {afterSkill, request.step};

    // The mana is read after PaySkillUse, so the client gets what is left.
    const MsgSkillRushReply reply{{NM_SKILL, Protocol(kind, true)},
                                  SKILL_REQ_OK,
                                  request.skillIdx,
                                  request.clientTag,
                                  player.GetMP(),
                                  player.GetMaxMP(),
                                  afterSkill,
                                  request.step,
                                  kind,
                                  target->GetObjectKey(),
                                  landing.x,
                                  landing.y};
    world.SendToPlayer(player.GetObjectId(), &reply, sizeof(reply));
    const MsgSkillRushUsed used{{NM_SKILL, Protocol(kind, false)},
                                request.skillIdx,
                                0,
                                player.GetObjectKey(),
                                player.GetMP(),
                                player.GetMaxMP(),
                                kind,
                                target->GetObjectKey(),
                                landing.x,
                                landing.y};
    world.SendAround(player, &used, sizeof(used), false);
}

// Hands out a copy and leaves the entry in place, so asking twice gives the same answer until
// EndRushFollowUp is called. A player with nothing pending gets a default RushFollowUp.
RushFollowUp PendingRushFollowUp(std::uint32_t playerId)
{
    const auto found = FollowUps().find(playerId);
    return found != FollowUps().end() ? found->second : RushFollowUp{};
}

// Ending a follow-up that does not exist does nothing.
void EndRushFollowUp(std::uint32_t playerId)
{
    FollowUps().erase(playerId);
}
