// The Attack, Idle and PushPull actions: attacks with the monster's chosen skill while its target is in reach,
// the pause after an attack, and the wait while a skill pushes or pulls the monster.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/world/ObjectConditions.h"
#include "GameSrv/world/SkillUsePort.h"
#include "GameSrv/world/monster/AIAction.h"
#include "GameSrv/world/monster/AIRange.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Turns a monster's state into one AI event a frame for attacking, pausing and being pushed.
// Attack picks a skill slot, measures the reach to the target and hands the strike to the skill
// port; Idle and PushPull compare the monster's idle end time with the clock. The state they share
// lives in the monster, so these methods keep nothing between frames. A null monster or one
// without its record answers the no-monster event before anything else is read.
constexpr std::uint32_t DEFAULT_RANGE_TYPE = 1;

// Null when the skill table is not there, so callers test the result before using it.
const sMonsterSkill* SkillOf(cMonster* monster, std::uint32_t attackType)
{
    const cSkillScript* skills = SKILLSCRIPT;
    return skills != nullptr ? skills->GetSkill(static_cast<std::uint32_t>(monster->GetClassIdx()), attackType)
                             : nullptr;
}
} // namespace

// Tries one strike at once, before the first Action call. It answers no event and drops the port's
// result, so a refused strike is simply left for Action to try again.
void cActionAttack::ActionInit(cMonster* monster, std::uint64_t now)
{
    if (monster == nullptr)
        return;
    if (RecordOrLog(monster, "cActionAttack::ActionInit pMonsterScript == NULL") == nullptr)
        return;
    cBaseObject* target = monster->GetTarget();
    if (target == nullptr || !monster->Combat().IsAttackTime(now))
        return;
    std::uint32_t attack = monster->Combat().GetAttackType();
    if (attack == NO_ATTACK)
        attack = monster->Combat().GetCurrentAttackType();
    const sMonsterSkill* skill = SkillOf(monster, monster->Combat().GetCurrentAttackType());
    if (skill != nullptr && !monster->IsConditionBlocked(skill->mAttributeType))
        if (cSkillUsePort* skills = SKILLUSEPORT)
            skills->MonsterAttack(monster->GetObjectId(), attack, target->GetObjectKey());
}

std::uint32_t cActionAttack::Action(cMonster* monster, std::uint32_t, std::uint64_t now)
{
    if (monster == nullptr)
        return AI_EVENT_NO_MONSTER;
    const cMonsterScript* info = RecordOrLog(monster, "cActionAttack::Action pMonsterScript == NULL");
    if (info == nullptr)
        return AI_EVENT_NO_MONSTER;
    if (UsingSkill(monster))
        return AI_EVENT_STAY;
    cBaseObject* target = monster->GetTarget();
    // A new target is only selected here; the strike at it waits for a later call.
    if (target == nullptr || target->GetStateDie() || target->GetObjectType() == eOBJECTTYPE_MONSTER)
    {
        monster->Targets().SelectNextTarget();
        return AI_EVENT_STAY;
    }
    if (monster->GetConditionState(CONDITION_STUN) != 0 || monster->GetConditionState(CONDITION_SLEEP) != 0 ||
        monster->GetIdleUntil() > now || !monster->Combat().IsAttackTime(now))
        return AI_EVENT_STAY;
    // The slot is emptied first, so SelectSkill does not find the previous choice in it.
    monster->Combat().SetCurrentAttackType(NO_ATTACK);
    monster->Combat().SetCurrentAttackType(monster->Combat().SelectSkill());
    if (monster->Combat().GetCurrentAttackType() == NO_ATTACK)
        return AI_EVENT_OUT_OF_REACH;
    // Read again after SelectSkill, so that a target gone or dead by then is not used.
    target = monster->GetTarget();
    if (target == nullptr || target->GetStateDie())
        return AI_EVENT_STAY;
    // Without a skill row these defaults stand: the gap is logged and the reach is worked out from
    // range 0 and type 1.
    float range = 0.0f;
    std::uint32_t rangeType = DEFAULT_RANGE_TYPE;
    if (const sMonsterSkill* skill = SkillOf(monster, monster->Combat().GetCurrentAttackType()))
    {
        range = skill->mRange;
        rangeType = skill->mRangeType;
    }
    else
        cServerLog::WriteLog("cActionAttack::Action pSkillInfo[%d,%d] == NULL", monster->GetClassIdx(),
                               monster->Combat().GetCurrentAttackType());
    const float reach = GetContactDistance(
        monster, target, monster->Combat().CalcStatusSkillRange(range, static_cast<std::uint8_t>(rangeType)));
    if (!Within3D(monster, target, reach))
        return AI_EVENT_OUT_OF_REACH;
    cSkillUsePort* skills = SKILLUSEPORT;
    if (skills == nullptr || !skills->MonsterAttack(monster->GetObjectId(), monster->Combat().GetCurrentAttackType(),
                                                    target->GetObjectKey()))
        return AI_EVENT_OUT_OF_REACH;
    // Reached only once the port accepts the strike: at clock 10000 with a combat time of 5000,
    // the timeout becomes 15000.
    monster->Movement().SetCombatTimeout(now + info->mCombatTime);
    return AI_EVENT_STAY;
}

void cActionIdle::ActionInit(cMonster* monster, std::uint64_t)
{
    if (monster != nullptr)
        monster->Movement().StopMove(1);
}

std::uint32_t cActionIdle::Action(cMonster* monster, std::uint32_t, std::uint64_t now)
{
    if (monster == nullptr)
        return AI_EVENT_NO_MONSTER;
    if (RecordOrLog(monster, "cActionIdle::Action pMonsterScript == NULL") == nullptr)
        return AI_EVENT_NO_MONSTER;
    // The end time itself still counts as pause: with 5000 set, clock 5000 stays and 5001 ends it.
    return monster->GetIdleUntil() < now ? AI_EVENT_IDLE_END : AI_EVENT_STAY;
}

std::uint32_t cActionPushPull::Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now)
{
    if (monster == nullptr)
        return AI_EVENT_NO_MONSTER;
    if (RecordOrLog(monster, "cActionRegen::Action pRegenGroupScript == NULL") == nullptr)
        return AI_EVENT_NO_MONSTER;
    // While the step reports movement the idle time is not looked at; afterwards, with 5000 set,
    // clock 4999 waits and 5000 acts.
    if (monster->Movement().PushPullStep(elapsed))
        return AI_EVENT_STAY;
    return now < monster->GetIdleUntil() ? AI_EVENT_PUSHPULL_WAIT : AI_EVENT_PUSHPULL_ACT;
}
