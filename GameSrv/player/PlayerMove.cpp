// The move and stop requests of a character, the checks behind them (tolerance, rooms, walkable lines), the
// destination and waypoint, the facing, the move speed with its slow-down after a motion and the rush of rush
// skills. The frame update walks the character and answers (PlayerMoveSteps.cpp).
#include "GameSrv/player/PlayerMovement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/PVPManager.h"

namespace
{
// Used in phases 1 and 3 of the slow-down in place of the character's own speed.
constexpr std::uint16_t SLOW_SPEED = 10;
constexpr std::uint32_t PHASE_END_RIDING_MS = 267;
constexpr std::uint32_t PHASE_END_TRANSFORMED_MS = 234;
constexpr std::uint32_t PHASE_END_GROUP0_MS = 200;
constexpr std::uint32_t PHASE_END_OTHER_MS = 234;
constexpr float RUSH_RANGE = 100.0f;
// The landing search divides by 10 to shorten its step, so this count and that divisor belong
// together.
constexpr std::uint32_t LANDING_TRIES = 10;

// Comparisons with NaN are false, so a test such as "distance > tolerance" would let it through.
// Client coordinates therefore pass here as well as through the distance checks.
bool Finite(std::initializer_list<float> values)
{
    for (float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

// The frame update counts a target's range in whole units.
bool WholeUnits(float range)
{
    return std::fabs(range) < static_cast<float>(std::numeric_limits<std::int32_t>::max());
}

float Distance(float x0, float y0, float x1, float y1)
{
    return std::hypot(x1 - x0, y1 - y0);
}

// The signed difference keeps working when the millisecond counter wraps: now 5 and time
// 4294967291 differ by 10, so the time has passed. The two must lie less than 2^31 ms apart.
bool Passed(std::uint32_t now, std::uint32_t time)
{
    return static_cast<std::int32_t>(now - time) >= 0;
}

std::uint32_t ServerType()
{
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetServerType() : _E_ST_ID_FIELD_;
}

// One generator, seeded at first use, is shared by the refusals of all characters.
std::minstd_rand& RefusalRandom()
{
    static std::minstd_rand random{std::random_device{}()};
    return random;
}
} // namespace

void cPlayerMovement::ResetMovement()
{
    mMove = MoveRecord{};
    mWaypointX = mWaypointY = 0.0f;
    mPendingX = mPlayer->GetX();
    mPendingY = mPlayer->GetY();
    ClearMoveCorrection();
    ClearSlowDown();
}

void cPlayerMovement::ClearMoveCorrection()
{
    mMoveTime = 0;
    mMoveDifference = 0;
    mCorrectionSign = 0;
}

// Clears the waypoint and the pending range as well, so a caller that needs either must set it
// after this call. MoveRequest puts its waypoint back, and SetMoveAction supplies the range.
void cPlayerMovement::SetDestination(float x, float y)
{
    mDestX = x;
    mDestY = y;
    mWaypointX = mWaypointY = 0.0f;
    mPendingRange = 0.0f;
    SetDirection(x, y);
}

// With the destination on the character's own spot, the next step finds no distance left and
// counts as arrived.
void cPlayerMovement::SaveLastPosition()
{
    mDestX = mPlayer->GetX();
    mDestY = mPlayer->GetY();
    mPendingRange = 0.0f;
    mPendingTarget = ObjectKey{};
}

// The angle is taken from the destination back to the character, x before y: a point straight
// along +y gives pi, along -y gives 0, along +x gives -pi/2. The position must be up to date
// before the call.
void cPlayerMovement::SetDirection(float x, float y)
{
    mPlayer->SetDirection(std::atan2(mPlayer->GetX() - x, mPlayer->GetY() - y));
}

// The steps cut the range to whole units and take 0 as no target to reach, so a range of 0.5 has
// no effect.
void cPlayerMovement::SetMoveAction(float x, float y, const ObjectKey& key, float range)
{
    mPendingX = x;
    mPendingY = y;
    mPendingTarget = key;
    mPendingRange = range;
}

void cPlayerMovement::StartSlowDown(std::uint32_t end)
{
    mSlowDownPhase = 1;
    mSlowDownEnd = end;
}

void cPlayerMovement::ClearSlowDown()
{
    mSlowDownEnd = mSlowDownPhase = 0;
}

// Phase 1 is slow until its end, phase 2 runs at normal speed until the busy time is over, phase 3
// is slow for a short tail, and 0 is normal. One call can pass through several: with now 1000,
// phase 1 ending at 900 and busy until 950, group 0 on foot goes straight to phase 3, slow until
// 1200.
std::uint16_t cPlayerMovement::GetCurrentMoveSpeed(std::uint32_t now)
{
    if (mSlowDownPhase == 1)
    {
        if (!Passed(now, mSlowDownEnd))
            return SLOW_SPEED;
        mSlowDownPhase = 2;
    }
    if (mSlowDownPhase == 2 && Passed(now, mPlayer->States().GetBusyUntil()))
    {
        // The class group gives the default tail; a vehicle overrides it, and a monster form does
        // so only without a vehicle.
        std::uint32_t end = mPlayer->Character().GetCharacterRecord().classGroup == 0 ? PHASE_END_GROUP0_MS : PHASE_END_OTHER_MS;
        if (mPlayer->Character().GetExrInfo().vehicleIdx != 0)
            end = PHASE_END_RIDING_MS;
        else if (mPlayer->Character().GetExrInfo().chgMonsterIdx != 0)
            end = PHASE_END_TRANSFORMED_MS;
        mSlowDownPhase = 3;
        mSlowDownEnd = now + end;
    }
    if (mSlowDownPhase == 3)
    {
        if (!Passed(now, mSlowDownEnd))
            return SLOW_SPEED;
        mSlowDownPhase = 0;
    }
    return mPlayer->GetMoveSpeed();
}

// Without the AI manager no line counts as walkable, so field moves are refused rather than let
// through unchecked.
bool cPlayerMovement::LineWalkable(float x0, float y0, float x1, float y1)
{
    cAIManager* ai = AIMANAGER;
    return ai != nullptr && ai->IsPossibleLine(mPlayer->GetMapIndex(), x0, y0, x1, y1, mPlayer->GetObjectKey());
}

// A death match's closed doors hold its members back; theme, tutorial and wave rooms are not built yet: no
// character stands in one, so their moves are free.
std::uint8_t cPlayerMovement::CheckMove(float cx, float cy, float dx, float dy)
{
    // Returns 0 to walk straight to the destination, 1 to try going by way of the client's
    // position, 2 to refuse. A client position too far from the server's is refused before any
    // line is tested.
    if (mPlayer->IsStopped() || Distance(cx, cy, mPlayer->GetX(), mPlayer->GetY()) > MOVE_TOLERANCE)
        return 2;
    const std::uint32_t serverType = ServerType();
    if (serverType == _E_ST_ID_PVP_)
    {
        const cPvPMatch* match = Match();
        if (match == nullptr || match->IsPassable(mPlayer->GetX(), mPlayer->GetY(), dx, dy))
            return 0;
        // The server's own line is blocked here. The client may merely be ahead, past the corner
        // or door, so its line to the destination must be open, and so must the way from the
        // server's position to the client's.
        if (!match->IsPassable(cx, cy, dx, dy))
            return 2;
        return match->IsPassable(mPlayer->GetX(), mPlayer->GetY(), cx, cy) ? 1 : 2;
    }
    if (serverType >= _E_ST_ID_PVP_ && serverType <= _E_ST_ID_WAVE_)
        return 0;
    // A blocked line gives 1 and not 2: CheckMoveDetour then decides whether the client's position
    // can be reached.
    return LineWalkable(mPlayer->GetX(), mPlayer->GetY(), dx, dy) ? 0 : 1;
}

// Stricter than CheckMove: in a death match both the doors and the ground must allow the line, and
// no match means no. The server types after it up to the wave rooms get false, where CheckMove
// gives 0.
bool cPlayerMovement::IsPassable(float x0, float y0, float x1, float y1)
{
    const std::uint32_t serverType = ServerType();
    if (serverType == _E_ST_ID_PVP_)
    {
        const cPvPMatch* match = Match();
        return match != nullptr && match->IsPassable(x0, y0, x1, y1) && LineWalkable(x0, y0, x1, y1);
    }
    if (serverType > _E_ST_ID_PVP_ && serverType <= _E_ST_ID_WAVE_)
        return false;
    return LineWalkable(x0, y0, x1, y1);
}

const cPvPMatch* cPlayerMovement::Match() const
{
    const cPVPManager* pvp = PVPMANAGER;
    return pvp != nullptr ? pvp->GetPvPObject(mPlayer->Attack().GetPvPDMIdx()) : nullptr;
}

// The client's position must be reachable in a straight line or by a found path of exactly one
// point. Only then is the real destination stored as the waypoint, so a refusal leaves the old
// one.
bool cPlayerMovement::CheckMoveDetour(float cx, float cy, float dx, float dy)
{
    bool reachable = LineWalkable(mPlayer->GetX(), mPlayer->GetY(), cx, cy);
    if (!reachable)
        if (cAIManager* ai = AIMANAGER)
            if (cPathFinder* paths = ai->GetPathFinder(mPlayer->GetMapIndex()))
            {
                Vector2D points[2];
                std::uint32_t count = 0;
                reachable =
                    paths->FindPath(points, count, 2, {mPlayer->GetX(), mPlayer->GetY()}, {cx, cy}) && count == 1;
            }
    if (!reachable)
        return false;
    mWaypointX = dx;
    mWaypointY = dy;
    return true;
}

void cPlayerMovement::CountMoveSteps(std::uint32_t clientCount)
{
    // The client's count is its own word: the difference saturates rather than overflows.
    if (mMoveTime != clientCount)
    {
        using Limits = std::numeric_limits<std::int32_t>;
        // The unsigned difference read as signed tells who counted more: server 1000 and client
        // 940 add 60, the reverse adds -60. The sum is formed in 64 bits so that the clamp sees
        // the true value.
        const std::int64_t sum = std::int64_t{mMoveDifference} + static_cast<std::int32_t>(mMoveTime - clientCount);
        mMoveDifference = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, Limits::min(), Limits::max()));
    }
    mMoveTime = 0;
}

// Compares how far the client's position lies from the walk's target and from the server's
// position: 30 against 50 gives +1, 50 against 30 gives -1, and equal distances drop the counted
// difference. With flag 0 the steps run on plain elapsed time.
void cPlayerMovement::SetMoveCorrection(float sx, float sy, float cx, float cy, std::uint8_t flag)
{
    mCorrection = flag;
    const float a = Distance(sx, sy, cx, cy);
    const float b = Distance(cx, cy, mPlayer->GetX(), mPlayer->GetY());
    if (a < b)
        mCorrectionSign = 1;
    else if (a > b)
        mCorrectionSign = -1;
    else
        mMoveDifference = 0;
}

void cPlayerMovement::MoveRequest(std::uint8_t protocol, float cx, float cy, float dx, float dy,
                                  std::uint32_t clientCount, float range, const ObjectKey &key, float px, float py)
{
    mMove = MoveRecord{};
    mMove.pending = true;
    // The record starts as refused and is cleared on the last line, so each early return leaves a
    // refusal for AnswerMoveRequest to send.
    mMove.refused = true;
    mMove.protocol = protocol;
    const std::uint8_t state = mPlayer->States().GetState();
    const bool free = state == eOBJECT_STATE_IDLE || state == eOBJECT_STATE_MOVE || state == ePLAYER_STATE_SITDOWN ||
                      state == ePLAYER_STATE_ITEMPICK;
    // A position that is not a number would poison the server's own position, and a range beyond whole units its
    // walk to the target: such a request is refused.
    if (!free || !Finite({cx, cy, dx, dy, range, px, py}) || !WholeUnits(range))
    {
        RefuseMove();
        return;
    }
    const std::uint8_t check = CheckMove(cx, cy, dx, dy);
    const bool detour = check == 1;
    if (check == 2 || (detour && !CheckMoveDetour(cx, cy, dx, dy)))
    {
        RefuseMove();
        return;
    }
    // The detour walks to the client position first; the destination waits as the waypoint.
    const float walkX = detour ? cx : dx;
    const float walkY = detour ? cy : dy;
    // CheckMoveDetour has just stored the waypoint and SetDestination wipes it, so it is copied
    // first and put back for a detour.
    const float waypointX = mWaypointX, waypointY = mWaypointY;
    SetDestination(walkX, walkY);
    if (detour)
    {
        mWaypointX = waypointX;
        mWaypointY = waypointY;
    }
    mPlayer->States().ClearVehicleEnded();
    // A walking character walks on: the slow-down of a motion made while walking outlasts the next request.
    if (state != eOBJECT_STATE_MOVE && mPlayer->States().IsChangeState(eOBJECT_STATE_MOVE, 0))
        mPlayer->States().ChangeState(eOBJECT_STATE_MOVE, 0);
    // The difference is counted before the correction is set, because SetMoveCorrection may reset
    // it to 0.
    CountMoveSteps(clientCount);
    SetMoveCorrection(walkX, walkY, cx, cy, 0);
    if (protocol == NM_PLAYER_TARGET_MOVE_REQ)
        SetMoveAction(px, py, key, range);
    mMove.clientX = cx;
    mMove.clientY = cy;
    mMove.destX = dx;
    mMove.destY = dy;
    mMove.range = range;
    mMove.key = key;
    mMove.pointX = px;
    mMove.pointY = py;
    mMove.refused = false;
}

// Stops the walk where the server has the character, or at a nearby free spot if that place cannot
// be stood on. The state is left alone: a walking character goes idle at its next step, whose
// destination is already reached.
void cPlayerMovement::RefuseMove()
{
    float x = mPlayer->GetX(), y = mPlayer->GetY();
    cAIManager* ai = AIMANAGER;
    if (ai != nullptr && !ai->IsPossible(mPlayer->GetMapIndex(), x, y, mPlayer->GetObjectKey()))
    {
        for (std::uint32_t attempt = 0; attempt < 15; ++attempt)
        {
            // Five tries for each reach: attempts 0 to 4 use 50, 5 to 9 use 100, 10 to 14 use 150.
            // If all fail, the old position stays.
            const float reach = 50.0f * static_cast<float>(attempt / 5 + 1);
            std::uniform_real_distribution<float> offset(-reach, reach);
            const float tx = mPlayer->GetX() + offset(RefusalRandom());
            const float ty = mPlayer->GetY() + offset(RefusalRandom());
            if (ai->IsPossible(mPlayer->GetMapIndex(), tx, ty, mPlayer->GetObjectKey()))
            {
                x = tx;
                y = ty;
                break;
            }
        }
    }
    mPlayer->SetPosition(x, y);
    ClearMoveCorrection();
    SetDestination(x, y);
    mMove.destX = x;
    mMove.destY = y;
}

void cPlayerMovement::MoveStopAt(float x, float y, std::uint32_t clientCount, std::uint8_t protocol)
{
    // The walk ends at the server's position even when the client's stop point is refused below;
    // the client's point is only compared, not taken over.
    SaveLastPosition();
    if (mPlayer->States().GetState() == eOBJECT_STATE_MOVE)
        mPlayer->States().ChangeState(eOBJECT_STATE_IDLE, 0);
    CountMoveSteps(clientCount);
    mMove = MoveRecord{};
    mMove.pending = true;
    mMove.protocol = protocol;
    mMove.refused = !Finite({x, y}) || Distance(x, y, mPlayer->GetX(), mPlayer->GetY()) > MOVE_TOLERANCE;
}

// Returns where the character will be: its own position when nothing happens, the target's for a
// rush, the landing point for kind 1. Kind 1 moves at once, while other kinds enter RUSH and are
// carried by StepRush.
Vector2D cPlayerMovement::ChangeStateAttack(std::uint8_t kind, cBaseObject* target, std::uint8_t)
{
    const Vector2D own{mPlayer->GetX(), mPlayer->GetY()};
    if (target == nullptr)
        return own;
    const float tx = target->GetX(), ty = target->GetY();
    mPlayer->States().SetAttackTarget(target->GetObjectKey());
    if (kind != 1)
    {
        // A refused rush leaves the character as he was.
        if (!mPlayer->States().ChangeState(ePLAYER_STATE_RUSH, 0))
            return own;
        SetDestination(tx, ty);
        // Must follow SetDestination, which zeroes the range; without it StepRush would not stop
        // at contact distance.
        SetMoveAction(tx, ty, target->GetObjectKey(), RUSH_RANGE);
        return {tx, ty};
    }
    const float contact = GetContactDistance(target, mPlayer, RUSH_RANGE);
    const float length = Distance(own.x, own.y, tx, ty);
    // A target already within contact needs no move, and a length of 0 could not be divided by
    // below.
    if (contact > length || length <= 0.0f)
        return own;
    Vector2D landing = own;
    const float ux = (tx - own.x) / length, uy = (ty - own.y) / length;
    for (std::uint32_t k = 0; k < LANDING_TRIES; ++k)
    {
        // Starts at contact distance and shortens by tenths: with length 500 and contact 100 the
        // steps are 400, 360, down to 40. If no point is passable, the character lands where it
        // stands.
        const float step = (length - contact) * (1.0f - static_cast<float>(k) / 10.0f);
        const Vector2D candidate{own.x + ux * step, own.y + uy * step};
        if (IsPassable(own.x, own.y, candidate.x, candidate.y))
        {
            landing = candidate;
            break;
        }
    }
    // The position changes only after the state change is accepted, so a refusal leaves the
    // character in place.
    if (!mPlayer->States().ChangeState(eOBJECT_STATE_IDLE, 0))
        return own;
    mPlayer->SetPosition(landing.x, landing.y);
    // Drops the old destination and target, so an earlier walk does not pull the character away
    // from the landing point.
    SaveLastPosition();
    return landing;
}
