// The Move action: the monster wanders (stand, walk or run by its record's weights) and, when aggressive, scans
// its view for a player to attack, though not in its first 5 s after spawning.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/monster/AIAction.h"
#include "GameSrv/world/monster/AIRange.h"
#include "GameSrv/world/monster/Monster.h"

namespace
{
constexpr std::uint64_t DECISION_PAUSE_MS = 3000;
constexpr std::uint64_t SPAWN_HOLD_OFF_MS = 5000;
constexpr std::uint64_t AGGRO_SCAN_MS = 500;
constexpr std::uint32_t MAX_FAILED_PATHS = 100;
constexpr std::uint8_t SPEECH_STAND = 0, SPEECH_WALK = 1, SPEECH_RUN = 2, SPEECH_ARRIVED = 15;
} // namespace

void cActionMove::ActionInit(cMonster* monster, std::uint64_t now)
{
    if (monster == nullptr)
        return;
    mNextDecisionTime = now + DECISION_PAUSE_MS;
    if (monster->IsJustSpawned())
    {
        // Set only for a fresh spawn; on later entries to Move the old time has its say, and scans
        // are not held off anew.
        mAggroHoldOffTime = now + SPAWN_HOLD_OFF_MS;
        // Replaces the 3 s pause set above, so a fresh monster neither wanders nor attacks for 5
        // s.
        mNextDecisionTime = now + SPAWN_HOLD_OFF_MS;
        monster->SetJustSpawned(0);
    }
    mNextAggroScanTime = now;
    mInitTime = now;
    mFailedPaths = 0;
    mStandNoticePending = 0;
    mStandNoticeDeadline = 0;
    // 0 makes the first frame without movement count as an arrival, with its speech and pattern
    // pause.
    mMoved = 0;
}

std::uint32_t cActionMove::Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now)
{
    if (monster == nullptr)
        return AI_EVENT_NO_MONSTER;
    const cMonsterScript* info = RecordOrLog(monster, "cActionRegen::Action pRegenGroupScript == NULL");
    if (info == nullptr)
        return AI_EVENT_NO_MONSTER;
    // Until the monster may attack again it does not walk either.
    if (!monster->Combat().IsAttackTime(now))
        return AI_EVENT_STAY;
    monster->Movement().CheckReturnHome();
    const sRegenInfo* regen = monster->GetRegenInfo();
    const std::uint32_t familyId = regen != nullptr ? regen->mFamilyIdx : 0;
    // A monster on its way home ignores players, so it cannot be drawn off again before it
    // arrives.
    if (monster->IsTrial() != 1 && info->mAggressive == 1 && monster->Movement().IsReturningHome() == 0 &&
        mNextAggroScanTime <= now)
    {
        // Moved on before the hold-off is tested, so the scan runs at most every 500 ms whether or
        // not it finds a player.
        mNextAggroScanTime = now + AGGRO_SCAN_MS;
        if (mAggroHoldOffTime < now)
            if (cBaseObject* player = FindAggroTarget(monster, static_cast<float>(info->mAggroRange)))
            {
                if (familyId != 0)
                    if (cAIManager* ai = AIMANAGER)
                        ai->AlarmFamily(monster->GetObjectId(), familyId, player->GetObjectKey());
                monster->AddTakeDamage(player->GetObjectKey(), 0, 0, THREAT_KIND_AGGRO);
                return AI_EVENT_TARGET_FOUND;
            }
    }
    if (monster->Movement().MoveStep(elapsed))
    {
        mMoved = 0;
        // Pushed ahead at each step, so the 3 s pause counts from the last step of the walk.
        mNextDecisionTime = now + DECISION_PAUSE_MS;
        return AI_EVENT_STAY;
    }
    if (mMoved == 0)
    {
        mMoved = 1;
        monster->SendSpeech(SPEECH_ARRIVED);
        if (monster->GetMovePattern() != nullptr)
        {
            // On a movement pattern the pause of the pattern takes the place of the 3 s.
            mNextDecisionTime = now + monster->Movement().GetPatternPause();
            monster->Movement().SetPathMode(PATH_MODE_PATTERN);
        }
        monster->Movement().SetReturningHome(0);
    }
    if (mStandNoticePending != 0 && now < mStandNoticeDeadline)
    {
        monster->SendStandNotice();
        // The notice goes out once, on the next standing frame before the deadline: a deadline of
        // 0 is never ahead of the clock.
        mStandNoticeDeadline = 0;
    }
    // A monster waiting for its family stays until ProcessMonPatternMove changes its path mode.
    if (mNextDecisionTime > now || monster->Movement().GetPathMode() == PATH_MODE_WAIT_FAMILY)
        return AI_EVENT_STAY;
    monster->Movement().SetPatternPause(0);
    if (info->mWalkSpeed == 0 && info->mRunSpeed == 0)
        return AI_EVENT_STAY;
    float x = 0.0f, y = 0.0f;
    if (!monster->Movement().SelectNextPath(x, y))
        return AI_EVENT_STAY;
    if (familyId != 0)
    {
        cAIManager* ai = AIMANAGER;
        if (ai != nullptr && ai->IsFarFromFamilyLeader(0, familyId, monster->GetX(), monster->GetY()))
            monster->SetMoveSpeed(info->mRunSpeed, MOVE_RUN);
        else
            monster->SetMoveSpeed(info->mWalkSpeed, MOVE_WALK);
    }
    // Mode and speech are chosen once per walk; retries after a failed path skip both.
    if (mFailedPaths == 0)
    {
        std::uint32_t speed = 0;
        std::uint8_t moveKind = 0;
        ChooseWanderMode(monster, speed, moveKind);
        // Standing was drawn, or the record's speed for the drawn mode is 0; both end in a stand.
        if (speed == 0)
        {
            mNextDecisionTime = now + info->mStandTime;
            mStandNoticePending = 1;
            // A third of the stand: 6000 ms leaves 2000 ms for the notice.
            mStandNoticeDeadline = now + info->mStandTime / 3;
            monster->SendSpeech(SPEECH_STAND);
            return AI_EVENT_STAY;
        }
        monster->SetMoveSpeed(speed, moveKind);
        monster->SendSpeech(moveKind == MOVE_WALK ? SPEECH_WALK : SPEECH_RUN);
    }
    // The decision time is not moved on failure, so the next frame may try a new point at once.
    if (monster->Movement().SetPath(x, y) == 0)
        ++mFailedPaths;
    else
        mFailedPaths = 0;
    // Reached on the 101st failure in a row, as a success sets the count back to 0.
    if (mFailedPaths > MAX_FAILED_PATHS)
    {
        // A monster that finds no path for so long is put at its chosen point.
        monster->SetPosition(x, y);
        mFailedPaths = 0;
    }
    return AI_EVENT_STAY;
}

void cActionMove::ChooseWanderMode(cMonster* monster, std::uint32_t& speed, std::uint8_t& moveKind)
{
    const cMonsterScript* info = monster != nullptr ? monster->GetMonsterInfo() : nullptr;
    if (info == nullptr)
    {
        speed = 0;
        moveKind = MOVE_RUN;
        return;
    }
    const std::uint32_t stand = info->mStandWeight, walk = info->mWalkWeight, run = info->mRunWeight;
    const std::uint32_t sum = stand + walk + run;
    // The modulo never divides by 0. If all weights are 0 the roll is 0, which passes the stand
    // test and ends in a run.
    const std::uint32_t roll = AIRandom() % (sum != 0 ? sum : 1);
    // Weights 50, 30 and 20 make rolls 0 to 49 stand, 50 to 79 walk and 80 to 99 run. A weight of
    // 0 is never drawn while another is above 0.
    if (roll + 1 <= stand)
    {
        speed = 0;
        moveKind = 0;
    }
    else if (roll + 1 > stand + walk)
    {
        speed = info->mRunSpeed;
        moveKind = MOVE_RUN;
    }
    else
    {
        speed = info->mWalkSpeed;
        moveKind = MOVE_WALK;
    }
}

cBaseObject* cActionMove::FindAggroTarget(cMonster* monster, float range)
{
    return FindAttackablePlayer(monster, range, false);
}
