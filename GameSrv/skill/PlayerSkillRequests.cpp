// A player's requests to use a skill on an object (instant or cast) and to attack: the facts the checks need, the
// checks, then the use set up, registered, paid and told to the caster and the others in sight.
#include <cmath>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/skill/PlayerSkillObject.h"
#include "GameSrv/skill/PlayerSkillRequests.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestChecks.h"
#include "GameSrv/skill/SkillUseCosts.h"

namespace
{
constexpr std::uint8_t STATE_5 = 5;
constexpr std::uint32_t NORMAL_ATTACK_SKILL = 1;

struct Protocols
{
    std::uint8_t reply;
    std::uint8_t broadcast;
};

ObjectKey RequestTarget(const MsgSkillObjectRequest& request)
{
    ObjectKey key = request.target;
    if (IsPlayerType(key.type))
        key.type = eOBJECTTYPE_PLAYER;
    return key;
}

const sSkillStep* StepOf(const sPlayerSkill* skill, std::uint8_t step)
{
    return skill && skill->mSteps && step < skill->mStepCount ? &skill->mSteps[step] : nullptr;
}

bool InfluenceOn(cBaseObject& object, std::uint32_t influenceIdx)
{
    auto* player = dynamic_cast<cPlayer*>(&object);
    return player && player->IsInfluenceHave(influenceIdx);
}

// Enemies: every monster, and the players the caster may attack; players: any player; the party: the caster or a
// member of his party.
bool RelationAllowed(std::uint32_t applyType, cPlayer& caster, cBaseObject& target)
{
    const bool player = IsPlayerType(target.GetObjectType());
    switch (applyType)
    {
    case 2: case 1003: case 1004:
        return target.GetObjectType() == eOBJECTTYPE_MONSTER || (player && caster.CanAttackPlayer(target.GetObjectId()));
    case 3: return player;
    case 4: case 1005: case 1006:
    {
        if (&target == &caster)
            return true;
        auto* member = dynamic_cast<cPlayer*>(&target);
        return member && caster.GetPartyIdx() != 0 && member->GetPartyIdx() == caster.GetPartyIdx();
    }
    default: return true;
    }
}

SkillRequestCaster CasterFacts(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request,
                               const sPlayerSkill* skill, std::uint32_t learnedSkill, bool withWeaponReach)
{
    SkillRequestCaster caster;
    caster.id = player.GetObjectId();
    caster.dead = player.GetStateDie();
    caster.state5 = player.GetState() == STATE_5;
    caster.mayAttack = player.IsChangeState(eOBJECT_STATE_ATTACK, 0);
    caster.monsterForm = player.GetExrInfo().chgMonsterIdx != 0;
    caster.usingSkill = skills.IsUsingSkill(eOBJECTTYPE_PLAYER, player.GetObjectId());
    const cHaveSkillObject* learned = skills.GetPlayerHaveSkill(player.GetCharacterIdx(), learnedSkill);
    caster.learned = learned != nullptr;
    caster.learnedStep = learned ? learned->GetStep() : 0;
    caster.coolTimeRunning = learned && learned->GetCoolTimeEnd() > skills.GameClock();
    caster.weaponCode = player.Abilities().GetWeaponKind();
    caster.armourKinds = player.Abilities().GetArmourKind();
    caster.hp = player.GetHP();
    caster.maxHp = player.GetMaxHP();
    caster.mp = player.GetMP();
    caster.maxMp = player.GetMaxMP();
    caster.place = {player.GetX(), player.GetY(), player.GetHeight()};
    caster.clientX = request.x;
    caster.clientY = request.y;
    caster.radius = player.GetObjectRadius();
    const sSkillStep* step = StepOf(skill, request.step);
    if (!skill || !step)
        return caster;
    caster.conditionBlocked = player.IsConditionBlocked(SkillKind(*skill));
    caster.mpCost = SkillUseMPCost(player, *step);
    caster.itemsAvailable = SkillUseItemsAvailable(*skill, *step);
    caster.useStateBuff = caster.useStateDebuff = player.IsInfluenceHave(SkillStepUseValue(*step));
    caster.needBuff = caster.needDebuff = player.IsInfluenceHave(SkillNeedInfluence(*skill));
    caster.range = player.GetSkillCoefficient(SkillStepTargetDist(*step),
                                              static_cast<std::uint8_t>(SkillRangeType(*skill)), withWeaponReach);
    return caster;
}

SkillRequestTarget TargetFacts(cPlayer& caster, cBaseObject* object, const sPlayerSkill* skill)
{
    SkillRequestTarget target;
    if (!object)
        return target;
    target.found = true;
    target.dead = object->GetStateDie();
    target.playerOrMonster = IsPlayerType(object->GetObjectType()) || object->GetObjectType() == eOBJECTTYPE_MONSTER;
    // A normal attack strikes enemies only.
    target.relationAllowed = RelationAllowed(skill ? SkillApplyValueType(*skill) : 2, caster, *object);
    if (skill)
        target.needBuff = target.needDebuff = InfluenceOn(*object, SkillNeedInfluence(*skill));
    target.place = {object->GetX(), object->GetY(), object->GetHeight()};
    target.radius = object->GetObjectRadius();
    return target;
}

void SendWhere(cSkillUseWorld& world, cPlayer& player, const cBaseObject* target)
{
    MsgSkillWhere where{{NM_SKILL, NM_SKILL_WHERE}, player.GetObjectKey(), player.GetX(), player.GetY(), {}, 0.0f,
                        0.0f};
    if (target)
    {
        where.target = target->GetObjectKey();
        where.targetX = target->GetX();
        where.targetY = target->GetY();
    }
    world.SendToPlayer(player.GetObjectId(), &where, sizeof(where));
}

// What a verdict changed before it was given, and its refusal.
void ApplyVerdict(cSkillUseWorld& world, cPlayer& player, const MsgSkillObjectRequest& request,
                  const SkillRequestVerdict& verdict, cBaseObject* target, std::uint8_t replyProtocol)
{
    if (verdict.faced && target)
        player.Movement().SetDirection(target->GetX(), target->GetY());
    if (verdict.targetTaken && target)
        player.SetTarget(target->GetObjectType(), target->GetObjectId());
    if (verdict.code == SKILL_REQ_OK)
        return;
    if (verdict.code == SKILL_REQ_POSITION || verdict.code == SKILL_REQ_REACH)
    {
        // The target as far as it was resolved.
        const bool resolved = verdict.targetTaken || verdict.code == SKILL_REQ_REACH;
        SendWhere(world, player, verdict.onCaster ? &player : resolved ? target : nullptr);
    }
    const MsgSkillRequestReply refusal{{NM_SKILL, replyProtocol}, verdict.code, request.skillIdx, 0,
                                       request.clientTag, 0, 0};
    world.SendToPlayer(player.GetObjectId(), &refusal, sizeof(refusal));
}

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

void EnterAttack(cPlayer& player, const char* format, std::uint32_t skillIdx, std::uint8_t step)
{
    player.ChangeState(eOBJECT_STATE_ATTACK, 0);
    if (player.GetExrInfo().vehicleIdx != 0)
        cGameProcess::WriteLog(format, player.GetObjectId(), skillIdx, step);
}

bool DeadTargetsRefused()
{
    const cGameProcess* game = NETWORK2;
    return game && (game->GetServerType() == _E_ST_ID_PVP_ || game->GetServerType() == _E_ST_ID_WAVE_);
}
} // namespace

void PlayerObjectSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request,
                              std::uint8_t castFlag)
{
    cSkillUses& uses = skills.Uses();
    const cSkillScript* script = SKILLSCRIPT;
    const Protocols protocols = castFlag == 1 ? Protocols{NM_SKILL_CAST_ACK, NM_SKILL_CAST_USED}
                                              : Protocols{NM_SKILL_OBJECT_ACK, NM_SKILL_OBJECT_USED};
    cSkillUseWorld& world = uses.World();
    player.Movement().SaveLastPosition();
    const sPlayerSkill* skill = script ? script->GetPlayerSkill(request.skillIdx) : nullptr;
    cBaseObject* target = world.Find(RequestTarget(request));
    const SkillRequestCaster caster = CasterFacts(skills, player, request, skill, request.skillIdx, false);
    const SkillRequestVerdict verdict =
        CheckObjectSkill(request.skillIdx, skill, request.step, castFlag, caster,
                         TargetFacts(player, target, skill), DeadTargetsRefused());
    ApplyVerdict(world, player, request, verdict, target, protocols.reply);
    if (verdict.code != SKILL_REQ_OK)
        return;

    cBaseObject& aimed = verdict.onCaster ? player : *target;
    const sSkillStep& step = skill->mSteps[request.step];
    auto* use = new cPlayerSkillObject(uses);
    // An instant use pays here: a cast time its step may name would make it cast and pay a second time.
    const std::uint32_t castTime = castFlag == 1 ? SkillStepCastTime(step) : 0;
    if (!use->InitPlayerSkill(*skill, request.step, uses.GenerateIdx(), player, &aimed, castTime, skills.Dramas(),
                              skills.GameClock()))
    {
        use->Release();
        cGameProcess::WriteLog("PlayerObjectSkillRequest new SkillObject");
        ApplyVerdict(world, player, request, {.code = SKILL_REQ_SETUP}, nullptr, protocols.reply);
        return;
    }
    EnterAttack(player, "PlayerObjectSkillRequest VehicleAttack[%d,%d,%d]", request.skillIdx, request.step);
    uses.AddPlayerSkillObject(player.GetObjectId(), use);
    // A cast pays when it is over.
    if (castFlag == 0)
    {
        PaySkillUse(player, step, false);
        StartSkillActInfluences(*skill, step, player, &aimed);
    }
    SendAccepted(world, player, request, use->GetUniqueIdx(), aimed, protocols);
}

void PlayerNormalAttackRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request)
{
    cSkillUses& uses = skills.Uses();
    const cSkillScript* script = SKILLSCRIPT;
    constexpr Protocols protocols{NM_SKILL_OBJECT_ACK, NM_SKILL_OBJECT_USED};
    cSkillUseWorld& world = uses.World();
    player.Movement().SaveLastPosition();
    const sPlayerSkill* skill = script ? script->GetPlayerSkill(request.skillIdx) : nullptr;
    cBaseObject* target = world.Find(RequestTarget(request));
    const SkillRequestCaster caster = CasterFacts(skills, player, request, skill, NORMAL_ATTACK_SKILL, true);
    const SkillRequestVerdict verdict =
        CheckNormalAttack(request.skillIdx, skill, request.step, caster, TargetFacts(player, target, nullptr));
    ApplyVerdict(world, player, request, verdict, target, protocols.reply);
    if (verdict.code != SKILL_REQ_OK)
        return;

    auto* use = new cPlayerSkillObject(uses);
    if (const std::uint8_t code = use->InitPlayerNormalAttack(player, target->GetObjectKey(), *skill, request.step,
                                                              uses.GenerateIdx(), skills.Dramas(), skills.GameClock());
        code != NORMAL_ATTACK_READY)
    {
        cGameProcess::WriteLog("playerNormalAttackRequest new SkillObject[%d] == false", code);
        use->Release();
        ApplyVerdict(world, player, request, {.code = SKILL_REQ_SETUP}, nullptr, protocols.reply);
        return;
    }
    EnterAttack(player, "playerNormalAttackRequest VehicleAttack[%d,%d,%d]", request.skillIdx, request.step);
    uses.AddPlayerSkillObject(player.GetObjectId(), use);
    SendAccepted(world, player, request, use->GetUniqueIdx(), *target, protocols);
}
