// The frame update's movement: the answers to the move and stop requests of the frame, and the steps that carry a
// walking, pushed or rushing character toward its destination.
#include <cmath>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"

namespace
{
constexpr float PUSH_SPEED = 2000.0f;

// One step of `distance` from (x, y) toward the destination: the new point, and whether it reached it (the
// destination is not ahead of the step any more).
struct Step
{
    float x;
    float y;
    bool reached;
};

Step StepToward(float x, float y, float destX, float destY, float distance)
{
    const float dx = destX - x, dy = destY - y;
    const float length = std::hypot(dx, dy);
    if (length <= 0.0f)
        return {destX, destY, true};
    const float ux = dx / length, uy = dy / length;
    const float nx = x + ux * distance, ny = y + uy * distance;
    if ((destX - nx) * ux + (destY - ny) * uy <= 0.0f)
        return {destX, destY, true};
    return {nx, ny, false};
}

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

void cPlayer::AnswerMoveRequest()
{
    if (!mMove.pending)
        return;
    mMove.pending = false;
    const std::uint8_t protocol = mMove.protocol;
    const bool hidden = IsGMHide();
    if (protocol == NM_PLAYER_MOVE_REQ || protocol == NM_PLAYER_TARGET_MOVE_REQ || protocol == NM_PLAYER_MOVE2_REQ)
    {
        if (mMove.refused)
        {
            const MsgPlayerPosition answer{{NM_PLAYER, static_cast<std::uint8_t>(protocol + 1)}, GetX(), GetY()};
            SendSelf(&answer, sizeof(answer));
            if (mExr.state == eOBJECT_STATE_MOVE && !hidden)
            {
                const MsgPlayerStand back{{NM_PLAYER, NM_PLAYER_MOVE_BACK}, GetObjectId(), GetX(), GetY()};
                SendAroundExcept(&back, sizeof(back));
            }
            return;
        }
        if (hidden)
            return;
        if (protocol == NM_PLAYER_TARGET_MOVE_REQ)
        {
            const MsgPlayerTargetMove notice{{NM_PLAYER, NM_PLAYER_TARGET_MOVE},
                                             GetObjectId(),
                                             mDestX,
                                             mDestY,
                                             GetMoveSpeed(),
                                             mMove.range,
                                             mMove.pointX,
                                             mMove.pointY,
                                             mMove.key};
            SendAroundExcept(&notice, sizeof(notice));
        }
        else
        {
            const PlayerMoveMessage notice{NM_PLAYER, NM_PLAYER_MOVE, GetObjectId(), mDestX, mDestY, GetMoveSpeed()};
            SendAroundExcept(&notice, sizeof(notice));
        }
        return;
    }
    if (mMove.refused)
    {
        const MsgPlayerPosition answer{{NM_PLAYER, static_cast<std::uint8_t>(protocol + 1)}, GetX(), GetY()};
        SendSelf(&answer, sizeof(answer));
    }
    if (!hidden)
    {
        const MsgPlayerStand notice{{NM_PLAYER, static_cast<std::uint8_t>(protocol + 2)}, GetObjectId(), GetX(),
                                    GetY()};
        SendAroundExcept(&notice, sizeof(notice));
    }
}

void cPlayer::ChangeToIdle()
{
    if (!ChangeState(eOBJECT_STATE_IDLE, 0))
        cGameProcess::WriteLog("Player[%d] Update ChangeState( eOBJECT_STATE_IDLE ) == false", GetObjectId());
}

bool cPlayer::ReachTarget(float x, float y)
{
    float targetX = mPendingX, targetY = mPendingY, targetZ = 0.0f;
    cBaseObject* target = nullptr;
    if (mPendingTarget.type == eOBJECTTYPE_NONE)
    {
        if (cAIManager* ai = AIMANAGER)
            ai->CalcHeight(GetMapIndex(), targetZ, targetX, targetY);
    }
    else
    {
        target = FindObject(mPendingTarget);
        if (target == nullptr)
        {
            SetPosition(x, y);
            ChangeToIdle();
            return true;
        }
        targetX = target->GetX();
        targetY = target->GetY();
        targetZ = target->GetHeight();
        if (mExr.state == ePLAYER_STATE_RUSH)
        {
            mDestX = targetX;
            mDestY = targetY;
        }
    }
    float ownZ = 0.0f;
    if (cAIManager* ai = AIMANAGER)
        ai->CalcHeight(GetMapIndex(), ownZ, x, y);
    const float contact = GetContactDistance(this, target, mPendingRange);
    const float dx = x - targetX, dy = y - targetY, dz = ownZ - targetZ;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance > contact)
        return false;
    const float planar = std::hypot(dx, dy);
    const float ux = planar > 0.0f ? dx / planar : 0.0f, uy = planar > 0.0f ? dy / planar : 0.0f;
    if (mCorrection == 0)
        ClearMoveCorrection();
    SetPosition(x, y);
    SetDestination(targetX + ux * (contact - 1.0f), targetY + uy * (contact - 1.0f));
    ChangeToIdle();
    return true;
}

bool cPlayer::StepMove(std::uint32_t elapsed, std::uint32_t now)
{
    if (IsStopped())
        return false;
    float seconds = static_cast<float>(elapsed) / 1000.0f;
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
    const Step step = StepToward(GetX(), GetY(), mDestX, mDestY, seconds * speed);
    if (step.reached)
    {
        if (mCorrection == 0)
            ClearMoveCorrection();
        SetPosition(step.x, step.y);
        ChangeToIdle();
        return true;
    }
    if (static_cast<std::int32_t>(mPendingRange) != 0 && ReachTarget(step.x, step.y))
        return true;
    SetPosition(step.x, step.y);
    if ((mWaypointX != 0.0f || mWaypointY != 0.0f) && LineWalkable(GetX(), GetY(), mWaypointX, mWaypointY))
    {
        SetDestination(mWaypointX, mWaypointY);
        if (!IsGMHide())
        {
            const PlayerMoveMessage notice{NM_PLAYER, NM_PLAYER_MOVE, GetObjectId(), mDestX, mDestY, GetMoveSpeed()};
            SendAroundExcept(&notice, sizeof(notice));
        }
    }
    mMoveTime += elapsed;
    return true;
}

void cPlayer::StepPushed(std::uint32_t elapsed)
{
    const Step step =
        StepToward(GetX(), GetY(), mDestX, mDestY, PUSH_SPEED * static_cast<float>(elapsed) / 1000.0f);
    SetPosition(step.x, step.y);
    if (!step.reached)
        return;
    if (mCorrection == 0)
        ClearMoveCorrection();
    ChangeToIdle();
}

void cPlayer::StepRush(std::uint32_t elapsed)
{
    const Step step =
        StepToward(GetX(), GetY(), mDestX, mDestY, PUSH_SPEED * static_cast<float>(elapsed) / 1000.0f);
    if (!step.reached && static_cast<std::int32_t>(mPendingRange) != 0 && ReachTarget(step.x, step.y))
        return;
    if (CheckMove(GetX(), GetY(), step.x, step.y) != 0)
    {
        ChangeToIdle();
        const MsgPlayerStand stop{{NM_PLAYEREXT, NM_PLAYEREXT_RUSH_STOP}, GetObjectId(), GetX(), GetY()};
        SendAround(&stop, sizeof(stop));
        return;
    }
    SetPosition(step.x, step.y);
    if (step.reached)
        ChangeToIdle();
}

void cPlayer::StepStop(std::uint32_t now)
{
    switch (mExr.stopState)
    {
    case eSTOP_TAROT_OPEN: EndTarotCheck(); break;
    case eSTOP_NPC_TALK: DisjoinCheck(now); break;
    case eSTOP_ENCHANT: ItemEnhancedEnd(); break;
    case eSTOP_MIX: ItemMixProcess(); break;
    case eSTOP_GM_STOP:
        if (mGMStopEnd != 0 && static_cast<std::int32_t>(now - mGMStopEnd) >= 0)
        {
            mGMStopEnd = 0;
            ChangeToIdle();
            mExr.stopState = eSTOP_NONE;
        }
        break;
    default: break;
    }
}
