// A monster's paths over the navigation field, its step along them, patrol points, and push, pull and knock-back.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/ScriptTrace.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/PathFinder.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/monster/MonsterClock.h"
#include "GameSrv/protocol/MonsterProtocol.h"
#include "GameSrv/world/PushMove.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// A path search that takes longer than this is logged by SetPath; SetChasePath does not measure
// its searches.
constexpr std::int64_t SLOW_PATH_MS = 1000;
// Movement time carried over from the previous step is taken at most this much per step (seconds).
constexpr float CARRY_OVER_STEP = 0.01f;
// Push and pull move this many units per second.
constexpr std::uint32_t LINE_TRIES = 10;
constexpr std::uint16_t APPLY_KNOCKBACK = 405;
constexpr std::uint16_t APPLY_PULL = 406;
constexpr std::uint16_t APPLY_PUSH = 414;
constexpr float PULL_RANGE = 100.0f;

float Length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

int Scatter(int radius)
{
    // The difference of two draws lies between -(radius - 1) and radius - 1, with values near 0
    // the likeliest: radius 5 gives -4 to 4. The radius must be at least 1, as the modulo would
    // otherwise divide by zero.
    return MonsterRand() % radius - MonsterRand() % radius;
}
} // namespace

bool cMonsterMovement::FindPath(const Vector2D& destination)
{
    if (mpPathFinder == nullptr)
    {
        cServerLog::WriteLog("cMonster::FindPath == NULL");
        return false;
    }
    std::uint32_t count = 0;
    // The search writes at most the array's points; a longer path fails and leaves the old one untouched.
    if (!mpPathFinder->FindPath(mPath, count, MONSTER_PATH_POINTS, {mMonster.GetX(), mMonster.GetY()}, destination) ||
        count == 0)
        return false;
    // Path, destination and waypoint change together, and only after the search has succeeded.
    mPathCount = count;
    mPathIndex = 0;
    mDestination = destination;
    mWaypoint = mPath[0];
    LookAt(mWaypoint.x, mWaypoint.y);
    return true;
}

std::uint32_t cMonsterMovement::SetPath(float x, float y)
{
    // A monster that is stopped or already on the spot gets no path; 0 tells the caller that
    // nothing was sent.
    if (mMonster.IsStopped() || (x == mMonster.GetX() && y == mMonster.GetY()))
        return 0;
    mDestination = {x, y};
    const auto start = std::chrono::steady_clock::now();
    if (!FindPath({x, y}))
        return 0;
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (took > SLOW_PATH_MS)
    {
        char line[160];
        std::snprintf(line, sizeof(line), "PathDelay[%d] cnt[%d] %.0f,%.0f -> %.0f,%.0f", static_cast<int>(took),
                      static_cast<int>(mPathCount), mMonster.GetX(), mMonster.GetY(), x, y);
        cServerLog::WriteLog("%s", line);
        ScriptTrace(line);
    }
    // A chase value of 0 switches off the contact test in MoveStep, so a plain walk runs to the
    // end of its path.
    mChaseValue = 0.0f;
    return mMonster.SendPath(NM_MONSTER_MOVE, 0.0f, {}, -1);
}

std::uint32_t cMonsterMovement::SetChasePath(float x, float y, float chaseDistance, ObjectKey targetKey)
{
    if (mMonster.IsStopped() || (x == mMonster.GetX() && y == mMonster.GetY()))
        return 0;
    mDestination = {x, y};
    if (!FindPath({x, y}))
        return 0;
    // Set only once a path exists. A value other than 0 makes MoveStep stop at contact distance
    // from the target instead of at the path's end.
    mChaseValue = chaseDistance;
    return mMonster.SendPath(NM_MONSTER_ACTIONMOVE, chaseDistance, targetKey, -1);
}

void cMonsterMovement::StopMove(std::uint8_t send)
{
    mPathCount = 0;
    mPathIndex = 0;
    // Destination and waypoint fall back to the present position, so nothing still points along
    // the dropped path.
    mDestination = mWaypoint = {mMonster.GetX(), mMonster.GetY()};
    // Any value but 1 stops the monster without telling those around it.
    if (send != 1)
        return;
    const MsgMonsterStop message{
        {NM_MONSTER, NM_MONSTER_STOP}, mMonster.GetObjectId(), mMonster.GetX(), mMonster.GetY()};
    mMonster.SendAround(&message, sizeof(message));
}

void cMonsterMovement::LookAt(float x, float y)
{
    // The difference is own position minus target, so direction 0 faces smaller y: for a target 10
    // below in y, atan2(0, 10) is 0. Code that turns a direction into a step therefore uses minus
    // sine and minus cosine.
    mMonster.mDirection = std::atan2(mMonster.GetX() - x, mMonster.GetY() - y);
}

Vector2D cMonsterMovement::GetPathPoint() const
{
    // Past the end, or with no path, the array's first point is returned, so the index never reads
    // beyond the count.
    return mPathIndex < mPathCount ? mPath[mPathIndex] : mPath[0];
}

bool cMonsterMovement::MoveStep(std::uint32_t elapsed)
{
    // False means there is nothing to walk: no monster data, no speed of either kind, a stopped
    // monster, no path or a negative waypoint.
    if (mMonster.mpMonsterInfo == nullptr ||
        (mMonster.mpMonsterInfo->mWalkSpeed == 0 && mMonster.mpMonsterInfo->mRunSpeed == 0) || mMonster.IsStopped() ||
        mPathCount == 0 || mWaypoint.x < 0.0f || mWaypoint.y < 0.0f)
        return false;
    const float speed = mMonster.GetMoveSpeed();
    // Time left over from reaching a waypoint is paid back at most 0.01 seconds per step, so a
    // large remainder does not show as a jump.
    const float carry = mMoveCarryOver <= CARRY_OVER_STEP ? mMoveCarryOver : CARRY_OVER_STEP;
    mMoveCarryOver -= carry;
    const float dx = mWaypoint.x - mMonster.GetX(), dy = mWaypoint.y - mMonster.GetY();
    const float length = Length(dx, dy);
    // Elapsed milliseconds become seconds: speed 200, 50 ms and a carry of 0.01 give 200 x 0.06 =
    // 12 units.
    const float travel = speed * (static_cast<float>(elapsed) / 1000.0f + carry);
    Vector2D next{mMonster.GetX(), mMonster.GetY()};
    bool moving = true;
    bool advanced = false;
    if (length <= travel)
    {
        // The time not needed to reach the waypoint is kept for later steps. With a travel of 12
        // and a waypoint 9 away, 3 / 200 = 0.015 seconds are carried. The check keeps a speed of 0
        // from dividing.
        if (speed > 0.0f)
            mMoveCarryOver += (travel - length) / speed;
        next = mWaypoint;
        // At most one waypoint is reached per step; the monster stops on it and heads for the next
        // one in the following step.
        if (mPathIndex + 1 < mPathCount)
        {
            ++mPathIndex;
            mWaypoint = mPath[mPathIndex];
            advanced = true;
        }
        else
        {
            // The path's end also clears the carried time, so the next path does not start with a
            // leftover.
            mPathCount = mPathIndex = 0;
            mMoveCarryOver = 0.0f;
            moving = false;
        }
    }
    else
    {
        next.x += dx / length * travel;
        next.y += dy / length * travel;
    }

    if (mChaseValue != 0.0f)
    {
        cBaseObject* target = mMonster.GetTarget();
        const float contact = GetContactDistance(&mMonster, target, mChaseValue);
        // A chase aims at where the target is now, not where the path was laid to; without a
        // target the path's destination serves.
        const Vector2D goal = target != nullptr ? Vector2D{target->GetX(), target->GetY()} : mDestination;
        float ownHeight = 0.0f, goalHeight = 0.0f;
        if (cAIManager* ai = AIMANAGER)
        {
            ai->CalcHeight(mMonster.GetMapIndex(), ownHeight, next.x, next.y);
            if (target != nullptr)
                goalHeight = target->GetHeight();
            else
                ai->CalcHeight(mMonster.GetMapIndex(), goalHeight, goal.x, goal.y);
        }
        const float gx = goal.x - next.x, gy = goal.y - next.y, gz = goalHeight - ownHeight;
        mRange = contact * contact;
        // Squared lengths are compared, height included, so no square root is needed. The test
        // uses the position after this step.
        if (gx * gx + gy * gy + gz * gz <= mRange)
        {
            const float planar = Length(goal.x - mMonster.GetX(), goal.y - mMonster.GetY());
            // The stopping point lies on the flat line from the monster's old position to the
            // goal, one contact distance short of it: from (0, 0) to (100, 0) with contact 30 it
            // is (70, 0). Standing right on the goal has no direction, so the step's own result is
            // kept.
            if (planar > 0.0f)
                next = {goal.x - (goal.x - mMonster.GetX()) / planar * contact,
                        goal.y - (goal.y - mMonster.GetY()) / planar * contact};
            mChaseValue = 0.0f;
            mDestination = next;
            moving = false;
        }
    }
    // Written once, after the chase test may have moved the point, so a place beyond the contact
    // distance is not set in between.
    mMonster.SetPosition(next.x, next.y);
    // Must follow SetPosition, because LookAt measures from the monster's current position.
    if (advanced)
        LookAt(mWaypoint.x, mWaypoint.y);
    return moving;
}

bool cMonsterMovement::PushPullStep(std::uint32_t elapsed)
{
    // Unlike MoveStep this does not ask for a path or whether the monster is stopped: a push needs
    // only the waypoint.
    if (mMonster.mpMonsterInfo == nullptr ||
        (mMonster.mpMonsterInfo->mWalkSpeed == 0 && mMonster.mpMonsterInfo->mRunSpeed == 0) || mWaypoint.x < 0.0f ||
        mWaypoint.y < 0.0f)
        return false;
    const float carry = mMoveCarryOver <= CARRY_OVER_STEP ? mMoveCarryOver : CARRY_OVER_STEP;
    mMoveCarryOver -= carry;
    const float dx = mWaypoint.x - mMonster.GetX(), dy = mWaypoint.y - mMonster.GetY();
    const float length = Length(dx, dy);
    const float step = (static_cast<float>(elapsed) / 1000.0f + carry) * PUSH_SPEED;
    // Within one step of the waypoint the push is over: false is returned and the position is left
    // as it was.
    if (length <= step)
        return false;
    mMonster.SetPosition(mMonster.GetX() + dx / length * step, mMonster.GetY() + dy / length * step);
    return true;
}

bool cMonsterMovement::SelectNextPath(float& x, float& y)
{
    // The spawn point and home range serve monsters without a pattern, and also any whose pattern
    // fails a check below.
    Vector2D base = mSpawnPoint;
    std::uint32_t radius = mMonster.mpMonsterInfo != nullptr ? mMonster.mpMonsterInfo->mHomeRange : 0;
    if (mMonster.mpRegenInfo != nullptr && mMonster.mpRegenInfo->mPatternIdx != 0)
    {
        int error = 0;
        const std::size_t points = mMonster.mpMovePattern != nullptr ? mMonster.mpMovePattern->mPoints.size() : 0;
        if (mMonster.mpMovePattern == nullptr)
            error = 1;
        else if (points < 2)
            error = 3;
        else if (mPatternPointIdx >= points)
            error = 4;
        else
        {
            // Signed 64-bit arithmetic lets a step back from point 0 become -1, which the checks
            // below catch, instead of wrapping round.
            std::int64_t next = std::int64_t{mPatternPointIdx} + mPatternDirection;
            // Flag 1 walks in a circle: with three points, 0, 1, 2, 0. Otherwise the monster goes
            // back and forth: at point 2 the next would be 3, so the direction turns to -1 and the
            // step taken again gives 1.
            if (mMonster.mpMovePattern->mFlag == 1)
            {
                if (next >= static_cast<std::int64_t>(points))
                    next = 0;
            }
            else
            {
                if (next >= static_cast<std::int64_t>(points))
                    mPatternDirection = -1;
                else if (next < 0)
                    mPatternDirection = 1;
                next = std::int64_t{mPatternPointIdx} + mPatternDirection;
            }
            if (next < 0 || next >= static_cast<std::int64_t>(points))
                error = 5;
            else
            {
                const sPatternPoint& point = mMonster.mpMovePattern->mPoints[static_cast<std::size_t>(next)];
                base = {point.mX, point.mY};
                radius = point.mSpread;
                // The chosen point becomes the current one at once; ReturnHome reads this index to
                // lead the monster back to its patrol.
                mPatternPointIdx = static_cast<std::uint32_t>(next);
                if (point.mFlag != 0)
                    mPatternPause = point.mPause;
            }
        }
        if (error != 0)
        {
            cServerLog::WriteLog("cMonster::SelectNextPath [%d][%d,%d,%d,%d]", error,
                                   static_cast<int>(mMonster.GetObjectId()), mMonster.GetClassIdx(),
                                   static_cast<int>(mMonster.mpRegenInfo->mPatternIdx), 0);
            // After a failed check the patrol starts over from the first point, going forwards.
            mPatternPointIdx = 0;
            mPatternDirection = 1;
        }
    }
    // Radius 0 becomes 1, for which Scatter yields 0, so the monster goes exactly to the point.
    const int r = radius == 0 ? 1 : static_cast<int>(radius);
    x = base.x + static_cast<float>(Scatter(r));
    y = base.y + static_cast<float>(Scatter(r));
    // Negative coordinates are cut to 0 because MoveStep refuses a negative waypoint.
    if (x < 0.0f)
        x = 0.0f;
    if (y < 0.0f)
        y = 0.0f;
    return true;
}

Vector2D cMonsterMovement::GetRandomPoint(float x, float y, std::uint32_t minimum, std::uint32_t maximum)
{
    // An empty range gives the starting point back and keeps the modulo below from dividing by
    // zero.
    if (minimum >= maximum)
        return {x, y};
    const std::uint32_t r = static_cast<std::uint32_t>(MonsterRand()) % (maximum - minimum);
    int degrees = MonsterRand() % 180;
    // The sign is drawn apart from the size, which gives angles from -179 to 179 degrees.
    if ((MonsterRand() & 1) != 0)
        degrees = -degrees;
    const float angle = static_cast<float>(degrees) * std::numbers::pi_v<float> / 180.0f;
    const float ux = -std::sin(angle), uy = -std::cos(angle);
    cAIManager* ai = AIMANAGER;
    const std::uint32_t reach = minimum + r;
    for (std::uint32_t i = 0; i < LINE_TRIES; ++i)
    {
        // Each try comes a tenth of the reach closer along the same direction: a reach of 250
        // tries 250, 225 and so on down to 25. Later tries may therefore lie nearer than the
        // minimum.
        const auto distance = static_cast<float>(reach - i * (reach / LINE_TRIES));
        const Vector2D point{x + ux * distance, y + uy * distance};
        if (ai != nullptr && ai->IsPossible(mMonster.GetMapIndex(), point.x, point.y, mMonster.GetObjectKey()))
            return point;
    }
    return {x, y};
}

bool cMonsterMovement::IsPassableLine(float x1, float y1, float x2, float y2)
{
    cAIManager* ai = AIMANAGER;
    return ai != nullptr && ai->IsPossibleLine(mMonster.GetMapIndex(), x1, y1, x2, y2, mMonster.GetObjectKey());
}

void cMonsterMovement::OnHitReaction(std::uint16_t applyCode, cBaseObject* attacker, std::uint32_t distance)
{
    const cMonsterDraws draws(mMonster.mRandom);
    // A monster already being pushed or pulled ignores further reactions until that movement is
    // over.
    if (attacker == nullptr || applyCode == 0 || mMonster.GetStateDie() || mMonster.GetStatePushPull())
        return;
    const float dx = mMonster.GetX() - attacker->GetX(), dy = mMonster.GetY() - attacker->GetY();
    const float length = Length(dx, dy);
    // Attacker and monster on the same spot give no direction; the zero vector avoids a division
    // by zero.
    const Vector2D u = length > 0.0f ? Vector2D{dx / length, dy / length} : Vector2D{0.0f, 0.0f};
    Vector2D goal{mMonster.GetX(), mMonster.GetY()};
    if (applyCode == APPLY_KNOCKBACK)
    {
        const float d = GetContactDistance(&mMonster, attacker, static_cast<float>(distance));
        // Knock-back only moves outwards: with a contact distance of 120, a monster 80 away goes
        // to 120, while one 150 away stays and nothing is sent.
        if (d < length)
            return;
        goal = {attacker->GetX() + d * u.x, attacker->GetY() + d * u.y};
    }
    else if (applyCode == APPLY_PULL)
    {
        const float d = GetContactDistance(&mMonster, attacker, PULL_RANGE);
        // The reverse of knock-back: a pull only moves inwards, so a monster already nearer than
        // this stays.
        if (d > length)
            return;
        goal = {attacker->GetX() + d * u.x, attacker->GetY() + d * u.y};
    }
    else if (applyCode == APPLY_PUSH)
        goal = {mMonster.GetX() + static_cast<float>(distance) * u.x,
                mMonster.GetY() + static_cast<float>(distance) * u.y};

    Vector2D point{mMonster.GetX(), mMonster.GetY()};
    for (std::uint32_t i = 0; i < LINE_TRIES; ++i)
    {
        // The full way is tried first, then a tenth less each time: for a goal 50 units off, 50,
        // 45 and so on down to 5. If no line is passable, the point stays where the monster
        // stands.
        const float share = static_cast<float>(LINE_TRIES - i) / static_cast<float>(LINE_TRIES);
        const Vector2D candidate{mMonster.GetX() + (goal.x - mMonster.GetX()) * share,
                                 mMonster.GetY() + (goal.y - mMonster.GetY()) * share};
        if (IsPassableLine(mMonster.GetX(), mMonster.GetY(), candidate.x, candidate.y))
        {
            point = candidate;
            break;
        }
    }
    const MsgObjectPush message{{NM_SKILL, NM_SKILL_PUSH}, mMonster.GetObjectKey(), point.x, point.y};
    mMonster.SendAround(&message, sizeof(message));
    // The waypoint must be set before the action starts, since PushPullStep moves towards it. It
    // is the same point that was just sent to those around.
    mWaypoint = point;
    mMonster.SetAction(&mMonster.mActionPushPull);
}

void cMonsterMovement::CheckReturnHome()
{
    if (mReturnHomeRequest != 1)
        return;
    ReturnHome();
    mReturnHomeRequest = 0;
}

void cMonsterMovement::ReturnHome()
{
    mMonster.SetTarget(0, 0);
    mMonster.DeleteAllInfluence(0);
    mReturningHome = 1;
    mMonster.mTargets.mFirstAttacker = mMonster.mTargets.mFirstAttackerParty = mMonster.mKiller = 0;
    if (mMonster.mpMonsterInfo != nullptr)
    {
        const std::uint32_t range = mMonster.mpMonsterInfo->mHomeRange;
        // A home range of 0 counts as near, so such a monster walks home at any distance.
        const bool near =
            range == 0 || GetDistance2D({mMonster.GetX(), mMonster.GetY()}, mSpawnPoint) <= static_cast<float>(range);
        if (near)
            mMonster.SetMoveSpeed(mMonster.mpMonsterInfo->mWalkSpeed, 1);
        else
            mMonster.SetMoveSpeed(mMonster.mpMonsterInfo->mRunSpeed, 2);
        // With the chosen speed at 0 no path is started, but recovery and the clearing of the
        // fight still follow.
        if (mMonster.GetMoveSpeed() != 0)
        {
            Vector2D goal = mSpawnPoint;
            std::uint32_t radius = range;
            // A patrolling monster returns to its current pattern point, not to the spawn point,
            // and carries on from there. The index is checked against the pattern's size before it
            // is used.
            if (mMonster.mpMovePattern != nullptr && mMonster.mpRegenInfo != nullptr &&
                mMonster.mpRegenInfo->mPatternIdx != 0 && mPatternPointIdx < mMonster.mpMovePattern->mPoints.size())
            {
                const sPatternPoint& point = mMonster.mpMovePattern->mPoints[mPatternPointIdx];
                goal = {point.mX, point.mY};
                radius = point.mSpread;
            }
            WalkTo(goal.x, goal.y, radius);
        }
        if (mMonster.mpMonsterInfo->mFullRecovery == 1)
        {
            if (mMonster.mHP != mMonster.GetMaxHP())
                mMonster.HPAdd(mMonster.GetMaxHP(), 0, 0, 0, 0, 0);
            if (mMonster.mMP != mMonster.GetMaxMP())
                mMonster.MPAdd(mMonster.GetMaxMP(), 0);
        }
    }
    // Outside the check for monster data, so the fight is cleared for a monster without it as
    // well.
    mMonster.ClearFightState();
}

void cMonsterMovement::WalkTo(float x, float y, std::uint32_t radius)
{
    const int r = radius == 0 ? 1 : static_cast<int>(radius);
    x += static_cast<float>(MonsterRand() % r) - static_cast<float>(MonsterRand() % r);
    y += static_cast<float>(MonsterRand() % r) - static_cast<float>(MonsterRand() % r);
    cAIManager* ai = AIMANAGER;
    // Tested before anything is stopped: if the scattered point is not possible, the monster keeps
    // the path it has.
    if (ai == nullptr || !ai->IsPossible(mMonster.GetMapIndex(), x, y, mMonster.GetObjectKey()))
        return;
    StopMove(1);
    // SetPath clears this only when it finds a path; clearing it here ends the chase even if the
    // search fails.
    mChaseValue = 0.0f;
    SetPath(x, y);
}
