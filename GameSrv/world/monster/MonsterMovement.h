/*
 * Holds one monster's movement state and declares the operations on it. The points of mPath from
 * mPathIndex up to mPathCount are the part still to walk, and cMonster::SendPath() sends just that
 * slice. The friend classes write the private fields directly: the threat code in cMonsterTargets
 * sets the combat timeout, the combat anchor and the request to go home without any setter, so a
 * change to those fields has to take it into account.
 */
#pragma once
// A monster's movement: its path (searched on its map's navigation field, sent as points), the step along it, the
// push and pull, the walk of its move pattern, the way home and the chase. Part of the monster
// (cMonster::Movement()).
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/world/monster/MonsterConstants.h"
#include "common/Vector.h"

class cBaseObject;
class cMonster;
class cPathFinder;

class cMonsterMovement
{
public:
    // Keeps a reference to its monster, so the monster has to outlive this object; copying is
    // deleted because a copy would act on the same monster.
    explicit cMonsterMovement(cMonster& monster) : mMonster(monster) {}
    cMonsterMovement(const cMonsterMovement&) = delete;
    cMonsterMovement& operator=(const cMonsterMovement&) = delete;

    // The navigation path search of the monster's map (the AI manager places the monster).
    void SetPathFinder(cPathFinder* finder) { mpPathFinder = finder; }
    cPathFinder* GetPathFinder() const { return mpPathFinder; }

    bool FindPath(const Vector2D& destination);
    std::uint32_t SetPath(float x, float y);
    std::uint32_t SetChasePath(float x, float y, float chaseDistance, ObjectKey targetKey);
    void StopMove(std::uint8_t send);
    void LookAt(float x, float y);
    bool MoveStep(std::uint32_t elapsed);
    bool PushPullStep(std::uint32_t elapsed);
    bool SelectNextPath(float& x, float& y);
    Vector2D GetRandomPoint(float x, float y, std::uint32_t minimum, std::uint32_t maximum);
    bool IsPassableLine(float x1, float y1, float x2, float y2);
    void OnHitReaction(std::uint16_t applyCode, cBaseObject* attacker, std::uint32_t distance);
    Vector2D GetPathPoint() const;
    std::uint32_t GetPathCount() const { return mPathCount; }
    std::uint32_t GetPathIndex() const { return mPathIndex; }
    const Vector2D* GetPathPoints() const { return mPath; }
    Vector2D GetDestination() const { return mDestination; }
    Vector2D GetWaypoint() const { return mWaypoint; }
    Vector2D GetSpawnPoint() const { return mSpawnPoint; }
    float GetChaseValue() const { return mChaseValue; }

    // ---- The way home ----
    void ReturnHome();
    void CheckReturnHome();
    void RequestReturnHome() { mReturnHomeRequest = 1; }
    std::uint8_t IsReturningHome() const { return mReturningHome; }
    void SetReturningHome(std::uint8_t flag) { mReturningHome = flag; }
    std::uint64_t GetCombatTimeout() const { return mCombatTimeout; }
    void SetCombatTimeout(std::uint64_t time) { mCombatTimeout = time; }
    Vector2D GetCombatAnchor() const { return mCombatAnchor; }

    // ---- The move pattern ----
    std::uint8_t GetPathMode() const { return mPathMode; }
    void SetPathMode(std::uint8_t mode) { mPathMode = mode; }
    std::uint32_t GetPatternPointIndex() const { return mPatternPointIdx; }
    std::int8_t GetPatternDirection() const { return mPatternDirection; }
    void SetPatternPoint(std::uint32_t index, std::int8_t direction);
    std::uint32_t GetPatternPause() const { return mPatternPause; }
    void SetPatternPause(std::uint32_t pause) { mPatternPause = pause; }

private:
    friend class cMonster;
    friend class cMonsterTargets;
    friend class cMonsterCombat;
    friend class cMonsterModes;

    void WalkTo(float x, float y, std::uint32_t radius);

    cMonster& mMonster;
    // Raised by RequestReturnHome() and by cMonsterTargets::ResetCombat() when a fight ends; it is
    // a request, separate from mReturningHome.
    std::uint8_t mReturnHomeRequest = 0;
    Vector2D mDestination{};
    Vector2D mWaypoint{};
    // Zero means a plain walk; with another value cMonster::SendPathTo() sends the path as a chase
    // of the current target.
    float mChaseValue = 0.0f;
    Vector2D mSpawnPoint{};
    // Set to the monster's own position whenever a player's attack is registered, and moved a step
    // towards the monster by cMonsterTargets::CombatContinue(), which measures the combat range
    // from here.
    Vector2D mCombatAnchor{};
    // A point in time on the MonsterNow() clock, not a duration.
    std::uint64_t mCombatTimeout = 0;
    std::uint8_t mReturningHome = 0;
    float mMoveCarryOver = 0.0f;
    float mRange = 0.0f;
    std::uint32_t mPatternPointIdx = 0;
    std::int8_t mPatternDirection = 1;
    std::uint32_t mPatternPause = 0;
    std::uint8_t mPathMode = 1;
    cPathFinder* mpPathFinder = nullptr;
    // Fixed storage, so mPathCount may not exceed MONSTER_PATH_POINTS.
    Vector2D mPath[MONSTER_PATH_POINTS] = {};
    std::uint32_t mPathCount = 0;
    std::uint32_t mPathIndex = 0;
};
