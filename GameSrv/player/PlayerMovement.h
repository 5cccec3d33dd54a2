#pragma once
// A character's movement: the move and stop requests and the checks behind them (tolerance, rooms, walkable lines),
// the destination, waypoint and pending action, the facing, the move speed with its slow-down after a motion and
// the rush of rush skills (PlayerMove.cpp); the frame's answers to the requests and the steps that carry a walking,
// pushed or rushing character (PlayerMoveSteps.cpp).
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "common/Vector.h"

class cPlayer;
class cPvPMatch;
class cBaseObject;

class cPlayerMovement
{
public:
    // The last move or stop request, answered by the next frame update.
    struct MoveRecord
    {
        bool pending;
        bool refused;
        std::uint8_t protocol;
        float clientX, clientY;
        float destX, destY;
        float range;
        ObjectKey key;
        float pointX, pointY;
    };
    // The server position is at most this far from the one a client reports.
    static constexpr float MOVE_TOLERANCE = 300.0f;

    explicit cPlayerMovement(cPlayer& player) : mPlayer(&player) {}

    // World entry: no request, waypoint, correction or slow-down; the pending point is where the character stands.
    void ResetMovement();
    // Requests 10, 13 and 19: from the client position (cx, cy) to (dx, dy); 13 also names the target to stop
    // short of (range, key, point). The answer goes out with the next frame update.
    void MoveRequest(std::uint8_t protocol, float cx, float cy, float dx, float dy, std::uint32_t clientCount,
                     float range, const ObjectKey& key, float px, float py);
    // Requests 16, 21, 24 and 27: the character stops where the server has it.
    void MoveStopAt(float x, float y, std::uint32_t clientCount, std::uint8_t protocol);
    // 0 allowed, 1 allowed only by way of the client position, 2 refused.
    std::uint8_t CheckMove(float cx, float cy, float dx, float dy);
    bool IsPassable(float x0, float y0, float x1, float y1);
    bool CheckMoveDetour(float cx, float cy, float dx, float dy);
    void CountMoveSteps(std::uint32_t clientCount);
    void SetMoveCorrection(float sx, float sy, float cx, float cy, std::uint8_t flag);
    void SetMoveAction(float x, float y, const ObjectKey& key, float range);
    // The destination (facing it) with no waypoint and no pending action.
    void SetDestination(float x, float y);
    float GetDestX() const { return mDestX; }
    float GetDestY() const { return mDestY; }
    // The destination becomes the current position, the pending action is dropped.
    void SaveLastPosition();
    // The facing angle toward (x, y).
    void SetDirection(float x, float y);
    // The move speed, slowed after a motion: the slow-down starts at `end` (phase 1) and ends with the motion.
    std::uint16_t GetCurrentMoveSpeed(std::uint32_t now);
    void StartSlowDown(std::uint32_t end);
    void ClearSlowDown();
    std::uint32_t GetSlowDownEnd() const { return mSlowDownEnd; }
    const MoveRecord& GetMoveRecord() const { return mMove; }
    float GetWaypointX() const { return mWaypointX; }
    float GetWaypointY() const { return mWaypointY; }
    float GetPendingRange() const { return mPendingRange; }
    std::uint32_t GetMoveTime() const { return mMoveTime; }
    std::int32_t GetMoveTimeDifference() const { return mMoveDifference; }
    std::int8_t GetCorrectionSign() const { return mCorrectionSign; }
    // The rush of a rush skill: kind 1 lands beside the target at once, other kinds run to it (state 9).
    Vector2D ChangeStateAttack(std::uint8_t kind, cBaseObject* target, std::uint8_t arg);

    // ---- The frame update (PlayerMoveSteps.cpp) ----
    // The answers to the frame's move and stop requests.
    void AnswerMoveRequest();
    // False: the character is held and the frame's later duties wait.
    bool StepMove(std::uint32_t elapsed, std::uint32_t now);
    void StepPushed(std::uint32_t elapsed);
    void StepRush(std::uint32_t elapsed);

private:
    // The death match the character fights in, if any.
    const cPvPMatch* Match() const;
    // A refused move keeps the server position, or the nearest walkable one around it.
    void RefuseMove();
    // The target of the pending action reached: true when the character stopped (or the target vanished).
    bool ReachTarget(float x, float y);
    void ClearMoveCorrection();
    bool LineWalkable(float x0, float y0, float x1, float y1);

    cPlayer* mPlayer;
    MoveRecord mMove{};
    float mDestX = 0.0f;
    float mDestY = 0.0f;
    float mWaypointX = 0.0f;
    float mWaypointY = 0.0f;
    // The pending action: its point, target and range.
    float mPendingX = 0.0f;
    float mPendingY = 0.0f;
    ObjectKey mPendingTarget{};
    float mPendingRange = 0.0f;
    std::uint32_t mMoveTime = 0;
    std::int32_t mMoveDifference = 0;
    std::int8_t mCorrectionSign = 0;
    std::uint8_t mCorrection = 0;
    std::uint32_t mSlowDownEnd = 0;
    std::uint32_t mSlowDownPhase = 0;
};
