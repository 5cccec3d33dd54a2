/*
 * Turns live world objects into the plain fact records the request checks read, and carries a
 * verdict's effects back onto the player. Facts about the caster and the target are gathered
 * first, sharing one step lookup; where a skill aims at the ground, a point takes the place of the
 * target. Turning the caster and changing his target wait for the verdict, while aiming at a point
 * turns him at once. Nothing is stored here between calls: state lives in the player, the skill
 * manager and the world services.
 */
#include "GameSrv/skill/SkillRequestFacts.h"

#include <cmath>
#include <limits>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/skill/PlayerSkillRequests.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillUseCosts.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
constexpr std::uint8_t STATE_5 = 5;

// Only players can answer yes; for an object of another class the cast gives null and the result
// is false.
bool InfluenceOn(cBaseObject& object, std::uint32_t influenceIdx)
{
    auto* player = dynamic_cast<cPlayer*>(&object);
    return player && player->Influences().IsInfluenceHave(influenceIdx);
}
} // namespace

// Folds every type that IsPlayerType accepts into eOBJECTTYPE_PLAYER and leaves the rest of the
// key as requested.
ObjectKey SkillRequestKey(const ObjectKey& requested)
{
    ObjectKey key = requested;
    if (IsPlayerType(key.type))
        key.type = eOBJECTTYPE_PLAYER;
    return key;
}

// Steps count from zero: with mStepCount 3, steps 0 to 2 give a row and step 3 gives null, as does
// a missing skill or step table.
const sSkillStep* SkillRequestStep(const sPlayerSkill* skill, std::uint8_t step)
{
    return skill && skill->mSteps && step < skill->mStepCount ? &skill->mSteps[step] : nullptr;
}

// Apply types without a case of their own put no limit on the target.
bool SkillRelationAllowed(std::uint32_t applyType, cPlayer& caster, cBaseObject& target)
{
    const bool player = IsPlayerType(target.GetObjectType());
    switch (applyType)
    {
    case 2: case 1003: case 1004:
        // A monster passes outright, a player only if the caster may attack him.
        return target.GetObjectType() == eOBJECTTYPE_MONSTER ||
               (player && caster.Attack().CanAttackPlayer(target.GetObjectId()));
    case 3: return player;
    case 4: case 1005: case 1006:
    {
        // Tested before the party, so a caster without one can still target himself.
        if (&target == &caster)
            return true;
        auto* member = dynamic_cast<cPlayer*>(&target);
        // Index 0 means no party; without that test two partyless players would compare equal and
        // count as members.
        return member && caster.GetPartyIdx() != 0 && member->GetPartyIdx() == caster.GetPartyIdx();
    }
    default: return true;
    }
}

// Gathers in two stages: what holds for the caster himself, then what depends on the skill's row
// and step. The learned skill is passed apart from the requested one because a normal attack takes
// its learned step and cool time from skill 1.
SkillRequestCaster SkillCasterFacts(cSkillManager& skills, cPlayer& player, float clientX, float clientY,
                                    const sPlayerSkill* skill, std::uint8_t step, std::uint32_t learnedSkill,
                                    bool withWeaponReach)
{
    SkillRequestCaster caster;
    caster.id = player.GetObjectId();
    caster.dead = player.GetStateDie();
    caster.state5 = player.States().GetState() == STATE_5;
    caster.mayAttack = player.States().IsChangeState(eOBJECT_STATE_ATTACK, 0);
    caster.mayAttackAfterRush = player.States().IsChangeState(eOBJECT_STATE_ATTACK, 2);
    caster.monsterForm = player.Character().GetExrInfo().chgMonsterIdx != 0;
    caster.usingSkill = skills.IsUsingSkill(eOBJECTTYPE_PLAYER, player.GetObjectId());
    const cHaveSkillObject* learned = skills.GetPlayerHaveSkill(player.GetCharacterIdx(), learnedSkill);
    caster.learned = learned != nullptr;
    caster.learnedStep = learned ? learned->GetStep() : 0;
    // The end moment itself is free: an end of 5000 still runs at clock 4999 but not at 5000.
    caster.coolTimeRunning = learned && learned->GetCoolTimeEnd() > skills.GameClock();
    caster.weaponCode = player.Combat().Abilities().GetWeaponKind();
    caster.armourKinds = player.Combat().Abilities().GetArmourKind();
    caster.hp = player.GetHP();
    caster.maxHp = player.GetMaxHP();
    caster.mp = player.GetMP();
    caster.maxMp = player.GetMaxMP();
    caster.place = {player.GetX(), player.GetY(), player.GetHeight()};
    caster.clientX = clientX;
    caster.clientY = clientY;
    caster.radius = player.GetObjectRadius();
    const RushFollowUp followUp = PendingRushFollowUp(player.GetObjectId());
    caster.rushAfterSkill = followUp.skillIdx;
    caster.rushAfterStep = followUp.step;
    const sSkillStep* record = SkillRequestStep(skill, step);
    // Without a row the skill-dependent facts keep their defaults, such as cost 0, range 0 and
    // items available, so they prove nothing about the skill.
    if (!skill || !record)
        return caster;
    caster.conditionBlocked = player.IsConditionBlocked(SkillKind(*skill));
    caster.mpCost = SkillUseMPCost(player, *record);
    caster.itemsAvailable = SkillUseItemsAvailable(player, *skill, *record);
    // One lookup fills both flags, as it does not tell buff from debuff; the step's use state
    // decides which one matters.
    caster.useStateBuff = caster.useStateDebuff = player.Influences().IsInfluenceHave(SkillStepUseValue(*record));
    caster.needBuff = caster.needDebuff = player.Influences().IsInfluenceHave(SkillNeedInfluence(*skill));
    caster.range = player.Combat().GetSkillCoefficient(SkillStepTargetDist(*record),
                                              static_cast<std::uint8_t>(SkillRangeType(*skill)), withWeaponReach);
    return caster;
}

// A null object leaves found false and the other defaults in place, including an allowed relation,
// so found must be tested before the rest means anything.
SkillRequestTarget SkillTargetFacts(cPlayer& caster, cBaseObject* object, const sPlayerSkill* skill)
{
    SkillRequestTarget target;
    if (!object)
        return target;
    target.found = true;
    target.dead = object->GetStateDie();
    target.playerOrMonster = IsPlayerType(object->GetObjectType()) || object->GetObjectType() == eOBJECTTYPE_MONSTER;
    // A normal attack strikes enemies only.
    target.relationAllowed = SkillRelationAllowed(skill ? SkillApplyValueType(*skill) : 2, caster, *object);
    if (skill)
        target.needBuff = target.needDebuff = InfluenceOn(*object, SkillNeedInfluence(*skill));
    target.place = {object->GetX(), object->GetY(), object->GetHeight()};
    target.radius = object->GetObjectRadius();
    return target;
}

void SendSkillWhere(cSkillUseWorld& world, cPlayer& player, const cBaseObject* target)
{
    // With no target, its key and coordinates go out zeroed.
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

void CountSkillRefusal(cPlayer& player, std::uint32_t code, bool countBusy)
{
    // Cool time refusals always count, busy ones only when the caller asks; other codes leave the
    // counter alone.
    if (code == SKILL_REQ_COOL_TIME || (countBusy && code == SKILL_REQ_BUSY))
        ++player.SkillUseCounts().Human().refusals;
}

// Clearing comes before taking, so a verdict with both flags ends with the new target set; the
// reverse order would drop it. A null target skips turning and taking, but not clearing.
void ApplySkillVerdictChanges(cPlayer& player, const SkillRequestVerdict& verdict, cBaseObject* target)
{
    if (verdict.targetCleared)
        player.SetTarget(0, 0);
    if (verdict.faced && target)
        player.Movement().SetDirection(target->GetX(), target->GetY());
    if (verdict.targetTaken && target)
        player.SetTarget(target->GetObjectType(), target->GetObjectId());
}

// The format must accept the player's id, the skill index and the step, in that order; it is used
// only while the player has a vehicle.
void EnterSkillAttack(cPlayer& player, const char* format, std::uint32_t skillIdx, std::uint8_t step)
{
    player.States().ChangeState(eOBJECT_STATE_ATTACK, 0);
    if (player.Character().GetExrInfo().vehicleIdx != 0)
        cServerLog::WriteLog(format, player.GetObjectId(), skillIdx, step);
}

bool SkillDeadTargetsRefused()
{
    const cWorldServices* game = WorldServices();
    return game && (game->GetServerType() == _E_ST_ID_PVP_ || game->GetServerType() == _E_ST_ID_WAVE_);
}

SkillPlace FaceSkillPoint(cPlayer& player, float x, float y)
{
    // The caster's own height stands in when there is no AI manager to work out the ground.
    SkillPlace point{x, y, player.GetHeight()};
    // A NaN compares false with everything and could slip through a distance test. So if either
    // coordinate is not finite, both become infinity, which lies beyond any finite reach: (NaN, 5)
    // turns into (infinity, infinity), and the caster keeps his direction.
    if (std::isfinite(x) && std::isfinite(y))
    {
        player.Movement().SetDirection(x, y);
        if (cAIManager* ai = AIMANAGER)
            ai->CalcHeight(player.GetMapIndex(), point.z, x, y);
    }
    else
        point.x = point.y = std::numeric_limits<float>::infinity();
    return point;
}
