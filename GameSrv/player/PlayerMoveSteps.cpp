// The frame update's movement: the answers to the move and stop requests of the frame, and the steps that carry a
// walking, pushed or rushing character toward its destination.
#include "GameSrv/player/PlayerMovement.h"

#include <cmath>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/PushMove.h"

namespace
{
// One step of `distance` from (x, y) toward the destination: the new point, and whether it reached it (the
// destination is not ahead of the step any more).
struct Step
{
    float x;
    float y;
    bool reached;
};

// On arrival the destination itself is returned, so a long step does not overshoot. From (0,0) to
// (10,0), a step of 4 gives (4,0) with 6 left; a step of 12 leaves -2 along the direction, which
// counts as reached and gives (10,0).
Step StepToward(float x, float y, float destX, float destY, float distance)
{
    const float dx = destX - x, dy = destY - y;
    const float length = std::hypot(dx, dy);
    // No distance means no direction, and the division below needs a length above 0.
    if (length <= 0.0f)
        return {destX, destY, true};
    const float ux = dx / length, uy = dy / length;
    const float nx = x + ux * distance, ny = y + uy * distance;
    if ((destX - nx) * ux + (destY - ny) * uy <= 0.0f)
        return {destX, destY, true};
    return {nx, ny, false};
}

// Types not handled here give null, which ReachTarget treats like a target that has gone.
cBaseObject* FindObject(const ObjectKey& key)
{
    const cGridManager* grid = GRIDMANAGER;
    if (grid == nullptr)
        return nullptr;
    if (IsPlayerType(key.type))
        return grid->GetPlayer(key.id);
    switch (key.type)
    {
    case eOBJECTTYPE_MONSTER: return grid->GetMonster(key.id);
    case eOBJECTTYPE_NPC: return grid->GetNpc(key.id);
    case eOBJECTTYPE_USERPORTAL: return grid->GetUserPortal(key.id);
    default: return nullptr;
    }
}
} // namespace

// Sends at most one answer per call: a later request overwrites the record, so only the last one
// before the frame is answered.
void cPlayerMovement::AnswerMoveRequest()
{
    if (!mMove.pending)
        return;
    mMove.pending = false;
    const std::uint8_t protocol = mMove.protocol;
    const bool hidden = mPlayer->IsGMHide();
    if (protocol == NM_PLAYER_MOVE_REQ || protocol == NM_PLAYER_TARGET_MOVE_REQ || protocol == NM_PLAYER_MOVE2_REQ)
    {
        if (mMove.refused)
        {
            // The answer's number is the request's plus one. It carries the server's position, to
            // which the client has to return.
            const MsgPlayerPosition answer{
                {NM_PLAYER, static_cast<std::uint8_t>(protocol + 1)}, mPlayer->GetX(), mPlayer->GetY()};
            mPlayer->SendSelf(&answer, sizeof(answer));
            if (mPlayer->States().GetState() == eOBJECT_STATE_MOVE && !hidden)
            {
                const MsgPlayerStand back{
                    {NM_PLAYER, NM_PLAYER_MOVE_BACK}, mPlayer->GetObjectId(), mPlayer->GetX(), mPlayer->GetY()};
                mPlayer->SendAroundExcept(&back, sizeof(back));
            }
            return;
        }
        // An accepted move sends nothing to the mover; only the others are told, and a hidden game
        // master's move is told to no one.
        if (hidden)
            return;
        if (protocol == NM_PLAYER_TARGET_MOVE_REQ)
        {
            // Announces the point being walked to now, which on a detour is the client's position
            // and not the requested destination. StepMove announces the second leg when it begins.
            const MsgPlayerTargetMove notice{{NM_PLAYER, NM_PLAYER_TARGET_MOVE},
                                             mPlayer->GetObjectId(),
                                             mDestX,
                                             mDestY,
                                             mPlayer->GetMoveSpeed(),
                                             mMove.range,
                                             mMove.pointX,
                                             mMove.pointY,
                                             mMove.key};
            mPlayer->SendAroundExcept(&notice, sizeof(notice));
        }
        else
        {
            const MsgPlayerMove notice{{NM_PLAYER, NM_PLAYER_MOVE}, mPlayer->GetObjectId(), mDestX, mDestY,
                                       mPlayer->GetMoveSpeed()};
            mPlayer->SendAroundExcept(&notice, sizeof(notice));
        }
        return;
    }
    // Stop requests come here. The mover hears only of a refusal, while the others get the
    // server's position either way, under the request's number plus two.
    if (mMove.refused)
    {
        const MsgPlayerPosition answer{
            {NM_PLAYER, static_cast<std::uint8_t>(protocol + 1)}, mPlayer->GetX(), mPlayer->GetY()};
        mPlayer->SendSelf(&answer, sizeof(answer));
    }
    if (!hidden)
    {
        const MsgPlayerStand notice{{NM_PLAYER, static_cast<std::uint8_t>(protocol + 2)},
                                    mPlayer->GetObjectId(),
                                    mPlayer->GetX(),
                                    mPlayer->GetY()};
        mPlayer->SendAroundExcept(&notice, sizeof(notice));
    }
}

// Tests whether the step to (x, y) comes within contact of the pending target or point. True means
// the move has ended and the position is already set, so the caller must not place the character
// again.
bool cPlayerMovement::ReachTarget(float x, float y)
{
    float targetX = mPendingX, targetY = mPendingY, targetZ = 0.0f;
    cBaseObject* target = nullptr;
    if (mPendingTarget.type == eOBJECTTYPE_NONE)
    {
        if (cAIManager* ai = AIMANAGER)
            ai->CalcHeight(mPlayer->GetMapIndex(), targetZ, targetX, targetY);
    }
    else
    {
        target = FindObject(mPendingTarget);
        // The target is gone: the step is still taken, then the walk ends.
        if (target == nullptr)
        {
            mPlayer->SetPosition(x, y);
            mPlayer->States().ChangeToIdle();
            return true;
        }
        targetX = target->GetX();
        targetY = target->GetY();
        targetZ = target->GetHeight();
        // A rush follows a moving target by renewing its destination each step; a walk keeps the
        // destination it was given.
        if (mPlayer->States().GetState() == ePLAYER_STATE_RUSH)
        {
            mDestX = targetX;
            mDestY = targetY;
        }
    }
    float ownZ = 0.0f;
    if (cAIManager* ai = AIMANAGER)
        ai->CalcHeight(mPlayer->GetMapIndex(), ownZ, x, y);
    const float contact = GetContactDistance(mPlayer, target, mPendingRange);
    const float dx = x - targetX, dy = y - targetY, dz = ownZ - targetZ;
    // Height counts too, so a target close on the map but far above or below is not yet reached.
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance > contact)
        return false;
    const float planar = std::hypot(dx, dy);
    // Directly above or below the target there is no direction on the map; zeros avoid a division
    // by 0.
    const float ux = planar > 0.0f ? dx / planar : 0.0f, uy = planar > 0.0f ? dy / planar : 0.0f;
    if (mCorrection == 0)
        ClearMoveCorrection();
    mPlayer->SetPosition(x, y);
    // The destination lies one unit inside contact: target (0,0), step at (90,0) and contact 100
    // give (99,0). The call also clears the pending range and waypoint. It comes after SetPosition
    // because the facing is worked out from the current position.
    SetDestination(targetX + ux * (contact - 1.0f), targetY + uy * (contact - 1.0f));
    mPlayer->States().ChangeToIdle();
    return true;
}

// Returns false only for a stopped character, whose time is then not added to the move time.
bool cPlayerMovement::StepMove(std::uint32_t elapsed, std::uint32_t now)
{
    if (mPlayer->IsStopped())
        return false;
    float seconds = static_cast<float>(elapsed) / 1000.0f;
    // The counted difference is worked off one unit per step, each worth a millisecond. With
    // difference 60 and sign +1, a 50 ms step counts as 51 ms, for 60 steps.
    if (mCorrection != 0 && mMoveDifference != 0)
    {
        const float unit = static_cast<float>(mCorrectionSign) / 1000.0f;
        if (mMoveDifference > 0)
        {
            --mMoveDifference;
            seconds += unit;
        }
        else
        {
            ++mMoveDifference;
            seconds -= unit;
        }
    }
    const float speed = GetCurrentMoveSpeed(now);
    // Speed is in units per second: 100 ms at speed 200 moves 20 units.
    const Step step = StepToward(mPlayer->GetX(), mPlayer->GetY(), mDestX, mDestY, seconds * speed);
    if (step.reached)
    {
        if (mCorrection == 0)
            ClearMoveCorrection();
        mPlayer->SetPosition(step.x, step.y);
        mPlayer->States().ChangeToIdle();
        return true;
    }
    // Asked before the position is set, since on contact ReachTarget places the character itself.
    if (static_cast<std::int32_t>(mPendingRange) != 0 && ReachTarget(step.x, step.y))
        return true;
    mPlayer->SetPosition(step.x, step.y);
    // A waypoint of (0,0) means none. The detour is left as soon as the line from the new position
    // is walkable, which may be before the client's position is reached. SetDestination then
    // clears the waypoint, so this turn happens once.
    if ((mWaypointX != 0.0f || mWaypointY != 0.0f) &&
        LineWalkable(mPlayer->GetX(), mPlayer->GetY(), mWaypointX, mWaypointY))
    {
        SetDestination(mWaypointX, mWaypointY);
        if (!mPlayer->IsGMHide())
        {
            const MsgPlayerMove notice{{NM_PLAYER, NM_PLAYER_MOVE}, mPlayer->GetObjectId(), mDestX, mDestY,
                                       mPlayer->GetMoveSpeed()};
            mPlayer->SendAroundExcept(&notice, sizeof(notice));
        }
    }
    // Only steps that keep walking are counted, as arrivals return earlier. CountMoveSteps
    // compares this sum with the client's count at the next request.
    mMoveTime += elapsed;
    return true;
}

// A push checks neither walkable lines nor targets on the way, so its destination has to be a
// valid one from the start.
void cPlayerMovement::StepPushed(std::uint32_t elapsed)
{
    const Step step = StepToward(mPlayer->GetX(), mPlayer->GetY(), mDestX, mDestY,
                                 PUSH_SPEED * static_cast<float>(elapsed) / 1000.0f);
    mPlayer->SetPosition(step.x, step.y);
    if (!step.reached)
        return;
    if (mCorrection == 0)
        ClearMoveCorrection();
    mPlayer->States().ChangeToIdle();
}

void cPlayerMovement::StepRush(std::uint32_t elapsed)
{
    const Step step = StepToward(mPlayer->GetX(), mPlayer->GetY(), mDestX, mDestY,
                                 PUSH_SPEED * static_cast<float>(elapsed) / 1000.0f);
    // Contact is tested first, so a rush that meets its target ends there before the ground is
    // checked.
    if (!step.reached && static_cast<std::int32_t>(mPendingRange) != 0 && ReachTarget(step.x, step.y))
        return;
    // The own position stands in for the client's, so the tolerance test cannot fail. Any result
    // but 0 ends the rush, a possible detour included, and the character stays at its last good
    // position.
    if (CheckMove(mPlayer->GetX(), mPlayer->GetY(), step.x, step.y) != 0)
    {
        mPlayer->States().ChangeToIdle();
        const MsgPlayerStand stop{
            {NM_PLAYEREXT, NM_PLAYEREXT_RUSH_STOP}, mPlayer->GetObjectId(), mPlayer->GetX(), mPlayer->GetY()};
        mPlayer->SendAround(&stop, sizeof(stop));
        return;
    }
    mPlayer->SetPosition(step.x, step.y);
    if (step.reached)
        mPlayer->States().ChangeToIdle();
}
