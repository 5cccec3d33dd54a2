/*
 * Starts one monster attack, from the request to the monster's next attack time. The checks run
 * first and leave the monster unchanged when they fail. Then a skill use is created and set up,
 * either on a ground point ahead of the monster or on the target, and announced to those around.
 * Only after that are the costs of an uncast attack taken, the use handed to the skill uses, and
 * the monster's attack state, movement and timing updated.
 */
#include "GameSrv/skill/MonsterAttack.h"

#include <cmath>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterSkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/SkillValues.h"
#include "GameSrv/protocol/MonsterAttackProtocol.h"
#include "GameSrv/skill/MonsterSkillObject.h"
#include "GameSrv/skill/SkillUses.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/monster/MonsterClock.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Attacks on a point of the ground (the second hits an area around it).
constexpr std::uint32_t BOUND_FIELD = 4, BOUND_FIELD_AREA = 5;
// The first speech situation of the attacks: attack type + 4.
constexpr std::uint32_t SPEECH_ATTACK_BASE = 4;

// Whether the attack's target mode admits the target.
bool AdmitsTarget(std::uint32_t mode, const cBaseObject& monster, const cBaseObject& target)
{
    // Modes 4 and 5 and 1001 to 1006 admit no target here; other unlisted values, 0 among them,
    // admit any.
    switch (mode)
    {
    case 1:
        return &monster == &target;
    case 2:
        return IsPlayerType(target.GetObjectType());
    case 3:
        return target.GetObjectType() == eOBJECTTYPE_MONSTER;
    case 4:
    case 5:
        return false;
    default:
        return mode < 1001 || mode > 1006;
    }
}

// Basic attacks follow the monster's cast speed.
bool IsBasicAttack(std::uint32_t attackType)
{
    return attackType <= 1;
}
} // namespace

bool StartMonsterAttack(cSkillUses& uses, const cDramaturgyScript& dramas, std::uint32_t monsterId,
                        std::uint32_t attackType, const ObjectKey& target, std::uint32_t now)
{
    if (attackType == eMONSTERATTACK_MAX)
        return false;
    const cObjectManager* objects = OBJECTMANAGER;
    cMonster* monster = objects != nullptr ? objects->GetMonster(monsterId) : nullptr;
    if (monster == nullptr)
    {
        cServerLog::WriteLog("MonsterAttack - attacker.index[%d]", monsterId);
        return false;
    }
    // A monster runs one skill use at a time, and cannot start one while dead or being pushed or
    // pulled.
    if (monster->GetStateDie() || monster->GetStatePushPull() || uses.IsUsingSkill(monster->GetObjectKey()))
        return false;
    cBaseObject* victim = uses.World().Find(target);
    if (victim == nullptr || victim->GetStateDie())
        return false;
    const sMonsterSkill* skill = monster->Combat().GetMonsterSkill(attackType);
    if (skill == nullptr)
    {
        cServerLog::WriteLog("MonsterAttack - GetMonsterSkillInfo[%d,%d]", monster->GetClassIdx(), attackType);
        return false;
    }
    // The MP must cover the cost even for an attack with a cast, although the cost is taken below
    // only for one without.
    if (!AdmitsTarget(MonsterSkillTargetMode(*skill), *monster, *victim) ||
        MonsterSkillMPCost(*skill) > monster->GetMP())
        return false;
    const std::uint32_t bound = MonsterSkillBoundType(*skill);
    const bool ground = bound == BOUND_FIELD || bound == BOUND_FIELD_AREA;
    // The skill's range is first adjusted by the monster's status, then turned into a contact
    // distance for this pair of objects.
    const float reach = GetContactDistance(
        monster, victim,
        monster->Combat().CalcStatusSkillRange(skill->mRange, static_cast<std::uint8_t>(skill->mRangeType)));
    // A ground attack skips the distance test because its point is derived from the monster's
    // facing, not from the victim. The victim must still be alive and admitted by the target mode.
    if (!ground && std::hypot(monster->GetX() - victim->GetX(), monster->GetY() - victim->GetY()) > reach)
        return false;
    const bool cast = MonsterSkillShotType(*skill) == SHOT_TYPE_CASTING;
    const std::uint32_t uniqueIdx = uses.GenerateIdx();
    // Attack types 0 and 1 take the monster's cast speed; the others run at 1.0. The same rate
    // goes into the skill use and into the notice.
    const float speedRate = IsBasicAttack(attackType) ? monster->Combat().GetCastSpeedRate() : 1.0f;
    auto* use = new cMonsterSkillObject(uses);
    if (ground)
    {
        // The point lies ahead of the monster at the attack's range.
        const float facing = monster->GetDirection();
        const float range = static_cast<float>(skill->mRange);
        // Facing 0 points towards smaller y: from (1000, 1000) with range 300 the point is (1000,
        // 700). The raw table range is used here, without the status adjustment.
        const float x = monster->GetX() - std::sin(facing) * range;
        const float y = monster->GetY() - std::cos(facing) * range;
        float height = 0.0f;
        cAIManager* ai = AIMANAGER;
        // A missing path is logged and the attack still goes to the point.
        if (ai == nullptr || ai->CalcPathCnt(monster->GetMapIndex(), monster->GetX(), monster->GetY(), x, y) == 0)
            cServerLog::WriteLog(
                "cSkillManager::MonsterAttack pSkillInfo->mBoundType == eBOUNDTYPE_FIELD[%d,%d] NotPath",
                monster->GetClassIdx(), attackType);
        // Without an AI manager the height stays 0.
        if (ai != nullptr)
            ai->CalcHeight(monster->GetMapIndex(), height, x, y);
        // Until it is added to the skill uses, the new object is this function's to release. A
        // failed setup therefore releases it and returns before anything is sent or paid.
        if (!use->InitMonsterSkillPosition(*monster, *skill, dramas, x, y, height, uniqueIdx, cast, now))
        {
            cServerLog::WriteLog("MonsterAttack new SkillObject pSkillInfo->mBoundType == eBOUNDTYPE_FIELD");
            use->Release();
            return false;
        }
        const MsgMonsterPositionAttack notice{
            {NM_SKILL, cast ? NM_SKILL_MONSTER_POSITION_ATTACK_CAST : NM_SKILL_MONSTER_POSITION_ATTACK},
            uniqueIdx,
            static_cast<std::uint8_t>(attackType),
            monster->GetObjectKey(),
            monster->GetX(),
            monster->GetY(),
            x,
            y};
        // The notice goes out only after the setup has succeeded, so clients do not see an attack
        // that did not start.
        uses.World().SendAround(*monster, &notice, sizeof(notice), false);
    }
    else
    {
        if (!use->InitMonsterAttack(*monster, *skill, dramas, target, uniqueIdx, cast, speedRate, now))
        {
            cServerLog::WriteLog("MonsterAttack new SkillObject pSkillInfo->mBoundType != eBOUNDTYPE_FIELD");
            use->Release();
            return false;
        }
        const MsgMonsterAttack notice{{NM_SKILL, cast ? NM_SKILL_MONSTER_ATTACK_CAST : NM_SKILL_MONSTER_ATTACK},
                                      uniqueIdx,
                                      static_cast<std::uint8_t>(attackType),
                                      monster->GetObjectKey(),
                                      monster->GetX(),
                                      monster->GetY(),
                                      speedRate,
                                      target};
        uses.World().SendAround(*monster, &notice, sizeof(notice), false);
        // Only an attack on a target turns the monster; a ground attack keeps the facing its point
        // was computed from.
        monster->Movement().LookAt(victim->GetX(), victim->GetY());
    }

    // An attack with a cast spends no MP and starts no cool time at this point.
    if (!cast)
    {
        monster->MPUse(MonsterSkillMPCost(*skill), 1);
        monster->Combat().SetCoolTime(attackType);
    }
    // From here on the use is held by the skill uses under the monster's id, and this function no
    // longer touches it.
    uses.AddMonsterSkillObject(monsterId, use);
    monster->Combat().SetCurrentAttackType(attackType);
    monster->Combat().ClearUsedAttack();
    if (attackType < eMONSTERATTACK_MAX)
        monster->SendSpeech(attackType + SPEECH_ATTACK_BASE);
    monster->Movement().StopMove(0);
    const std::uint32_t delay = MonsterSkillAttackDelay(*skill);
    // The attack time runs on the monsters' clock, which is read separately from the `now` given
    // to the skill use.
    const std::uint64_t clock = MonsterNow();
    // A basic attack scales its delay by (2 - cast speed rate): a delay of 1000 at rate 1.5
    // becomes 500, and at rate 1.0 it stays 1000. Other attacks wait the full delay.
    monster->Combat().SetAttackTime(
        IsBasicAttack(attackType) ? clock + static_cast<std::uint64_t>((2.0f - monster->Combat().GetCastSpeedRate()) *
                                                                       static_cast<float>(delay))
                                  : clock + delay);
    return true;
}
