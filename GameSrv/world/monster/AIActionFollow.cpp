// The Follow action: the monster chases its target to a free point around it, attacks once in reach, and gives
// the chase up (returning home) when it strays too far from where combat began or combat lasts too long.
#include <algorithm>
#include <cmath>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/world/PlayerPort.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/SkillUsePort.h"
#include "GameSrv/world/monster/AIAction.h"
#include "GameSrv/world/monster/AIRange.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"
#include "common/Range.h"

namespace
{
constexpr std::uint32_t TARGET_SELECT_QUICK = 2;
constexpr std::uint32_t SKILL_AREA_AROUND_SELF = 4;
constexpr std::uint64_t QUICK_SKILL_CHOICE_MS = 100, SKILL_CHOICE_MS = 3000;
constexpr std::uint64_t REPATH_STEP_MS = 500, CHASE_PATH_MS = 300;
constexpr float MIN_REPATH_DISTANCE = 100.0f;
constexpr std::uint8_t SPEECH_CHASE = 10;
// Equals the number of points StuckPoint offers, so the target is given up only after each has
// been tried.
constexpr std::uint8_t STUCK_GIVE_UP = 8;

bool Alive(cBaseObject* object)
{
    return object != nullptr && !object->GetStateDie();
}

// Points tried around the target when neither the surround point nor the target's own position is walkable.
void StuckPoint(std::uint8_t counter, float reach, float& x, float& y)
{
    // All eight points lie within half the reach of the target: a diagonal of thirds is about 0.47
    // of it. Reach 300 gives 150 along an axis, or 100 on both axes. Counter 0 or above 8 leaves
    // the target's own position.
    const float half = reach / 2.0f, third = reach / 3.0f;
    switch (counter)
    {
    case 1: x -= half; break;
    case 2: x += half; break;
    case 3: y -= half; break;
    case 4: y += half; break;
    case 5: x -= third, y += third; break;
    case 6: x += third, y += third; break;
    case 7: x -= third, y -= third; break;
    case 8: x += third, y -= third; break;
    default: break;
    }
}

// Asks the skill port to start the attack type chosen last. False, also when there is no port,
// means that no attack began and the caller must not report one.
bool StartAttack(cMonster* monster, cBaseObject* target)
{
    cSkillUsePort* skills = SKILLUSEPORT;
    return skills != nullptr && skills->MonsterAttack(monster->GetObjectId(), monster->Combat().GetCurrentAttackType(),
                                                      target->GetObjectKey());
}
} // namespace

// Stores the position that Chase measures the target's movement against. Without a target the old
// position stays.
void cActionFollow::RememberTarget(cMonster* monster)
{
    if (cBaseObject* target = monster->GetTarget())
    {
        mTargetX = target->GetX();
        mTargetY = target->GetY();
    }
}

void cActionFollow::ActionInit(cMonster* monster, std::uint64_t now)
{
    if (monster == nullptr)
        return;
    // With no living target nothing is reset; the first Action frame then selects another target
    // instead of chasing.
    if (!Alive(monster->GetTarget()))
        return;
    RememberTarget(monster);
    // Makes the first Chase go on to set its path even if MoveStep reports that the monster is
    // still moving.
    mPathPending = 1;
    mRepathTime = now;
    mStuck = 0;
    mChaseSpeechPending = 1;
    // 0 lies before any running clock, so a skill is chosen as soon as the monster may attack.
    mNextSkillChoiceTime = 0;
    if (const cMonsterScript* info = monster->GetMonsterInfo())
        monster->Movement().SetCombatTimeout(now + info->mCombatTime);
    else
        cServerLog::WriteLog("cActionFollow::ActionInit pMonsterScript == NULL");
}

// The checks go from cheap endings to movement: living target, skill choice, monsters that cannot
// move, target in reach, limits of the chase, and last the point to run to. Each step relies on
// the target and range the earlier ones settled.
std::uint32_t cActionFollow::Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now)
{
    if (monster == nullptr)
        return AI_EVENT_NO_MONSTER;
    const cMonsterScript* info = RecordOrLog(monster, "cActionFollow::Action pMonsterScript == NULL");
    if (info == nullptr)
        return AI_EVENT_NO_MONSTER;
    cBaseObject* target = monster->GetTarget();
    if (!Alive(target))
    {
        monster->Targets().SelectNextTarget();
        return AI_EVENT_STAY;
    }
    // The reach to use until a skill is chosen; it also stands when the choice below finds none.
    float range = monster->Combat().CalcStatusSkillRange(info->mMinSkillRange, info->mMinSkillType);
    const float aggroRange = static_cast<float>(info->mAggroRange);
    if ((monster->Combat().GetCurrentAttackType() == NO_ATTACK || mNextSkillChoiceTime < now) &&
        monster->Combat().IsAttackTime(now))
    {
        monster->Combat().SetCurrentAttackType(monster->Combat().SelectSkill());
        // Read again after SelectSkill, so the rest of the frame works with the target as it is
        // now.
        target = monster->GetTarget();
        if (!Alive(target))
            return AI_EVENT_STAY;
        const cSkillScript* skills = SKILLSCRIPT;
        const sMonsterSkill* skill = monster->Combat().GetCurrentAttackType() != NO_ATTACK && skills != nullptr
                                         ? skills->GetSkill(static_cast<std::uint32_t>(monster->GetClassIdx()),
                                                            monster->Combat().GetCurrentAttackType())
                                         : nullptr;
        if (skill != nullptr)
        {
            // Holds the choice for 100 ms or 3 s, so that the reach does not change from frame to
            // frame during the run. When no skill was found the time is not moved.
            mNextSkillChoiceTime = now + (skill->mSkillType == TARGET_SELECT_QUICK ? QUICK_SKILL_CHOICE_MS
                                                                                   : SKILL_CHOICE_MS);
            // Such a skill needs no approach: a target within aggro range counts as in reach, and
            // one outside it is dropped for another instead of being chased.
            if (skill->mValue19 == SKILL_AREA_AROUND_SELF)
            {
                if (Within2D(target, monster, GetContactDistance(target, monster, aggroRange)))
                    return AI_EVENT_IN_REACH;
                monster->Targets().SelectNextTarget();
                return AI_EVENT_STAY;
            }
            range = monster->Combat().CalcStatusSkillRange(skill->mRange, static_cast<std::uint8_t>(skill->mRangeType));
        }
    }
    // This branch always returns, so a monster without speed never comes to the chase limits or
    // the way home below.
    if (info->mWalkSpeed == 0 && info->mRunSpeed == 0)
    {
        // A monster that cannot move only looks for a player in reach.
        cBaseObject* player = FindAggroTarget(monster, aggroRange);
        if (player == nullptr)
            return AI_EVENT_STAY;
        const sRegenInfo* regen = monster->GetRegenInfo();
        // The family hears of the player before the monster records its own threat; family index 0
        // means no family.
        if (regen != nullptr && regen->mFamilyIdx != 0)
            if (cAIManager* ai = AIMANAGER)
                ai->AlarmFamily(monster->GetObjectId(), regen->mFamilyIdx, player->GetObjectKey());
        monster->AddTakeDamage(player->GetObjectKey(), 0, 0, THREAT_KIND_AGGRO);
        return AI_EVENT_IN_REACH;
    }
    const float contact = GetContactDistance(monster, target, range);
    // In reach the monster stays put even if the attack could not start, and tries again next
    // frame.
    if (Within2D(monster, target, contact))
        return StartAttack(monster, target) ? AI_EVENT_IN_REACH : AI_EVENT_STAY;
    const Vector2D anchor = monster->Movement().GetCombatAnchor();
    cRange home;
    home.SetRange(static_cast<float>(info->mCombatRange));
    // Either limit is enough: too far from the combat anchor, or the combat time used up.
    if (home.OutOfRange(monster->GetX(), monster->GetY(), anchor.x, anchor.y) ||
        monster->Movement().GetCombatTimeout() <= now)
    {
        // The chase goes on past the limit if CombatContinue allows it and a living target
        // remains, perhaps a different one.
        if (monster->Targets().CombatContinue() && Alive(monster->GetTarget()))
            target = monster->GetTarget();
        else
        {
            // The threat is cleared before the way home.
            monster->Targets().ClearTakeDamage();
            monster->Movement().ReturnHome();
            return AI_EVENT_CHASE_GIVEN_UP;
        }
    }
    float x = target->GetX(), y = target->GetY();
    if (IsPlayerType(target->GetObjectType()))
    {
        cAIManager* ai = AIMANAGER;
        cPlayerPort* players = PLAYERPORT;
        // Chasers of one player take slots around it, so that they do not all run to the same
        // point.
        const std::uint8_t slot =
            players != nullptr ? players->TakeSurroundSlot(*target, monster->GetSurroundSlot()) : SURROUND_SLOT_NONE;
        // x and y go in as the target's position and come out as the slot's point at contact
        // distance.
        cObjectManager::GetSurroundPoint(slot, x, y, contact);
        const bool pointFree = ai != nullptr && ai->IsPossible(target->GetMapIndex(), x, y, target->GetObjectKey());
        if (pointFree && WithinPoint2D(monster, x, y, contact))
        {
            // If the attack does not start, the frame goes on to Chase with the same point.
            if (StartAttack(monster, target))
                return AI_EVENT_IN_REACH;
        }
        else if (!pointFree && !(ai != nullptr && ai->IsPossible(target->GetMapIndex(), target->GetX(),
                                                                 target->GetY(), target->GetObjectKey())))
        {
            // One fallback point is tried per frame: the first failure tests case 1 of StuckPoint,
            // the next case 2.
            ++mStuck;
            x = target->GetX();
            y = target->GetY();
            StuckPoint(mStuck, info->mMinSkillRange, x, y);
            if (ai == nullptr || !ai->IsPossible(target->GetMapIndex(), x, y, target->GetObjectKey()))
            {
                if (mStuck >= STUCK_GIVE_UP)
                    monster->Targets().SelectNextTarget();
                return AI_EVENT_STAY;
            }
            mStuck = 0;
            // The fallback point is already set off from the target, so the skill's range is not
            // passed along with it.
            range = 0.0f;
        }
    }
    return Chase(monster, elapsed, now, x, y, range);
}

// Needs a monster with its record and a target, as neither is checked here; Action has done so. It
// takes one step along the path and renews the path when the target has moved or the current path
// has ended.
std::uint32_t cActionFollow::Chase(cMonster* monster, std::uint32_t elapsed, std::uint64_t now, float x, float y,
                                   float range)
{
    const cMonsterScript* info = monster->GetMonsterInfo();
    cBaseObject* target = monster->GetTarget();
    const float dx = monster->GetX() - target->GetX(), dy = monster->GetY() - target->GetY();
    // A tenth of the distance, but at least 100: a target 600 away must move more than 100 before
    // it matters, one 2000 away more than 200. Far chases thus need fewer new paths.
    const float threshold = std::max(0.1f * std::sqrt(dx * dx + dy * dy), MIN_REPATH_DISTANCE);
    const float mx = target->GetX() - mTargetX, my = target->GetY() - mTargetY;
    auto speech = [&] {
        if (mChaseSpeechPending != 0 && monster->Combat().IsAttackTime(now))
        {
            // Spoken once per chase, as only ActionInit sets the flag again.
            mChaseSpeechPending = 0;
            monster->SendSpeech(SPEECH_CHASE);
        }
    };
    if (mx * mx + my * my > threshold * threshold)
    {
        if (mRepathTime > now)
        {
            monster->SetMoveSpeed(info->mRunSpeed, MOVE_RUN);
            monster->Movement().SetChasePath(x, y, range, target->GetObjectKey());
            speech();
            // Restarts the measure, so the next renewal needs a full threshold of new movement.
            RememberTarget(monster);
        }
        else
            mRepathTime += REPATH_STEP_MS;
    }
    // MoveStep stands first so that the step is taken even while the first path is pending.
    if (monster->Movement().MoveStep(elapsed) && mPathPending == 0)
        return AI_EVENT_STAY;
    mPathPending = 0;
    monster->SetMoveSpeed(info->mRunSpeed, MOVE_RUN);
    // Limits path searches here to one per 300 ms when paths keep ending at once. ActionInit does
    // not reset this time, so it carries over into the next chase.
    if (mNextChasePathTime < now)
    {
        mNextChasePathTime = now + CHASE_PATH_MS;
        monster->Movement().SetChasePath(x, y, range, target->GetObjectKey());
    }
    speech();
    RememberTarget(monster);
    return AI_EVENT_STAY;
}

cBaseObject* cActionFollow::FindAggroTarget(cMonster* monster, float range)
{
    // Passes true where cActionMove passes false; otherwise both searches are the same.
    return FindAttackablePlayer(monster, range, true);
}
