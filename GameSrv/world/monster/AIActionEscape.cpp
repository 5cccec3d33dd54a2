// The Escape and Die actions: flight from the target for at most 10 s, in one or two legs; and the death's
// speech, loot and summons, then after 3 s the corpse's removal (or its wait for its death summons).
#include <cstdint>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/monster/AIAction.h"
#include "GameSrv/world/monster/AIRange.h"
#include "GameSrv/world/monster/Monster.h"

namespace
{
// All three spans count from mStartTime. FIRST_LEG_MS gives the least distance of the first leg,
// and a second leg, if drawn, sets out once SECOND_LEG_MS has passed.
constexpr std::uint64_t ESCAPE_LIMIT_MS = 10000, SECOND_LEG_MS = 5000, FIRST_LEG_MS = 3000;
constexpr std::uint64_t CORPSE_MS = 3000;
constexpr std::uint8_t SPEECH_ESCAPE = 12, SPEECH_DEATH = 13, SPEECH_DEATH_KIND_1 = 14;

// What is left of a span of the escape, in ms, scaled to distance by the move speed.
std::uint32_t Remaining(std::uint64_t span, std::uint64_t elapsed, std::uint32_t speed)
{
    // Clamped at 0, since the unsigned difference would wrap once the span is over.
    const std::uint64_t left = elapsed >= span ? 0 : span - elapsed;
    // Only whole seconds count: with 4800 ms left and speed 400 the result is 4 * 400 = 1600, and
    // under 1000 ms left gives 0. With speed 0 the ms come back unscaled.
    return static_cast<std::uint32_t>(speed != 0 ? speed * (left / 1000) : left);
}
} // namespace

void cActionEscape::ActionInit(cMonster* monster, std::uint64_t now)
{
    if (monster == nullptr)
        return;
    mStartTime = now;
    // An even draw decides whether the flight changes course halfway.
    mSecondLegPending = AIRandom() % 2 == 0 ? 1 : 0;
    // Cleared before the returns below, so that a path from an earlier flight never counts for
    // this one; Action seeks a point while it is 0.
    mEscapePathSet = 0;
    if (const cMonsterScript* info = monster->GetMonsterInfo())
        monster->SetMoveSpeed(info->mRunSpeed, MOVE_RUN);
    // Read after the run speed is set, because the distances below are seconds of travel: speed
    // 400 gives 1200 to 4000, the same 3 s and 10 s that Action uses.
    const std::uint32_t speed = monster->GetMoveSpeed();
    if (speed == 0)
        return;
    monster->SendSpeech(SPEECH_ESCAPE);
    if (!UsingSkill(monster))
        mEscapePathSet = FindEscapePoint(monster, 3 * speed, 10 * speed, monster->GetX(), monster->GetY()) ? 1 : 0;
}

std::uint32_t cActionEscape::Action(cMonster* monster, std::uint32_t elapsed, std::uint64_t now)
{
    if (monster == nullptr)
        return AI_EVENT_NO_MONSTER;
    const cMonsterScript* info = RecordOrLog(monster, "cActionEscape::Action pMonsterScript == NULL");
    if (info == nullptr)
        return AI_EVENT_NO_MONSTER;
    // Comes before the time limit, so a skill in use is finished even if the 10 s run out
    // meanwhile.
    if (UsingSkill(monster))
        return AI_EVENT_STAY;
    const std::uint64_t t = now > mStartTime ? now - mStartTime : 0;
    if (t > ESCAPE_LIMIT_MS)
    {
        // The flight is over: back to the chase, or to the next target.
        if (monster->GetTarget() != nullptr)
            monster->ChangeState(eMONSTER_ACTION_FOLLOW);
        else
            monster->Targets().SelectNextTarget();
        return AI_EVENT_STAY;
    }
    const std::uint32_t speed = monster->GetMoveSpeed();
    if (mSecondLegPending != 0 && t > SECOND_LEG_MS)
    {
        // Cleared before the search, so the second leg gets one try; if its point is not walkable,
        // SetPath is not called.
        mSecondLegPending = 0;
        const std::uint32_t far = Remaining(ESCAPE_LIMIT_MS, t, speed);
        if (far > 0)
            FindEscapePoint(monster, 0, far, monster->GetX(), monster->GetY());
    }
    // Tried again each frame until a point is found. With a nonzero speed the least distance falls
    // to 0 after 2 s and the search ends after 9 s, when no whole second is left.
    if (mEscapePathSet == 0)
    {
        const std::uint32_t far = Remaining(ESCAPE_LIMIT_MS, t, speed);
        const std::uint32_t near = Remaining(FIRST_LEG_MS, t, speed);
        if (far > 0)
            mEscapePathSet = FindEscapePoint(monster, near, far, monster->GetX(), monster->GetY()) ? 1 : 0;
    }
    // MoveStep runs only once a path is set; true means the monster is still on its way.
    if (mEscapePathSet == 0 || monster->Movement().MoveStep(elapsed))
        return AI_EVENT_STAY;
    cBaseObject* target = monster->GetTarget();
    if (target == nullptr || target->GetStateDie())
        return AI_EVENT_ESCAPE_FREE;
    // Equals now + mCombatTime + (now - mStartTime): the time spent fleeing is added to the full
    // combat time. Start 10000, now 14000 and combat time 20000 give 38000.
    monster->Movement().SetCombatTimeout(info->mCombatTime + 2 * now - mStartTime);
    cAIManager* ai = AIMANAGER;
    const bool free =
        ai != nullptr && ai->IsPossible(target->GetMapIndex(), target->GetX(), target->GetY(), target->GetObjectKey());
    return free ? AI_EVENT_ESCAPE_FREE : AI_EVENT_ESCAPE_BLOCKED;
}

// Draws one point around (x, y), each axis on its own, and sets the path if it is walkable. Near
// 1200 and far 4000 give d = 2800, a draw of -2800 to 2799, and offsets of -4000 to 3999 after the
// push outwards. False means no path was set.
bool cActionEscape::FindEscapePoint(cMonster* monster, std::uint32_t nearDistance, std::uint32_t farDistance, float x,
                                    float y)
{
    // Signed and wider, so a near distance above the far one gives a negative span, which the next
    // line lifts to 1; the modulo is then never by 0.
    const std::int64_t span = static_cast<std::int64_t>(farDistance) - nearDistance;
    const std::int64_t d = span < 1 ? 1 : span;
    float nx = static_cast<float>(static_cast<std::int64_t>(AIRandom()) % (2 * d)) + (x - static_cast<float>(d));
    float ny = static_cast<float>(static_cast<std::int64_t>(AIRandom()) % (2 * d)) + (y - static_cast<float>(d));
    const auto away = [&](float& value, float from) {
        if (value > from)
            value += static_cast<float>(nearDistance);
        else if (value < from)
            value -= static_cast<float>(nearDistance);
    };
    away(nx, x);
    away(ny, y);
    cAIManager* ai = AIMANAGER;
    if (ai == nullptr || !ai->IsPossible(monster->GetMapIndex(), nx, ny, monster->GetObjectKey()))
        return false;
    return monster->Movement().SetPath(nx, ny) != 0;
}

void cActionDie::ActionInit(cMonster*, std::uint64_t now)
{
    // The corpse goes on the first frame strictly after this time: death at 5000 keeps it through
    // 8000.
    mEndTime = now + CORPSE_MS;
    mFirstStepPending = 1;
}

std::uint32_t cActionDie::Action(cMonster* monster, std::uint32_t, std::uint64_t now)
{
    if (monster == nullptr)
        return AI_EVENT_NO_MONSTER;
    if (mFirstStepPending != 0)
    {
        // Cleared first, so summons, speech and loot happen once however many frames the corpse
        // lies.
        mFirstStepPending = 0;
        monster->SummonDeathMonsters();
        monster->SendSpeech(monster->GetDeathKind() == 1 ? SPEECH_DEATH_KIND_1 : SPEECH_DEATH);
        // A monster with a death monster drops nothing here.
        if (monster->GetDeathMonster() == 0)
            monster->Drop();
    }
    if (mEndTime >= now)
        return AI_EVENT_STAY;
    if (cGridManager* grid = GRIDMANAGER)
        grid->RemoveMonster(monster);
    cObjectManager* objects = OBJECTMANAGER;
    if (monster->GetDeathMonster() != 0)
    {
        if (objects != nullptr)
            objects->AddDeathMonster(monster);
        // No clock value passes this, so time alone does not end the corpse's wait.
        monster->SetIdleUntil(UINT64_MAX);
        return AI_EVENT_DIE_SUMMONS;
    }
    // Removal is queued by id, and only for a corpse without a death monster; the other branch
    // keeps its object.
    if (objects != nullptr)
        objects->QueueRemoveMonster(monster->GetObjectId());
    return AI_EVENT_STAY;
}
