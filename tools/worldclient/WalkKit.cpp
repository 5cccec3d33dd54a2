/*
 * Moves a character by dead reckoning: a WalkLeg computes the position from start, target, speed
 * and elapsed time, and each request reports that computed position. Incoming frames all pass
 * through Handle, which moves the leg back when the server refuses a step, stores the sit answer
 * and updates the table of other players. The waiting methods share one scheme, draining what has
 * arrived and then sleeping until more comes or time is up. Walk and Sit rely on it, because they
 * learn the server's answer only through the fields that Handle changes.
 */
#include "tools/worldclient/WalkKit.h"

#include <cmath>
#include <cstring>

#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/world/PathFinder.h"

namespace
{
// The message as its record; false when it is shorter.
template <class Record>
bool ReadAs(std::span<const char> bytes, Record& out)
{
    // `out` is left as it was when the message is too short.
    const auto record = RecordAt<Record>(bytes);
    if (record)
        out = *record;
    return record.has_value();
}

// The most points PlanPath lets the path finder write for one way.
constexpr std::uint32_t PATH_CAPACITY = 256;
} // namespace

// From (0, 0) toward (300, 400) at 500 units a second, half a second walks 250 of 500 units and
// gives (150, 200).
Vector2D WalkLeg::At(Clock::time_point now) const
{
    if (!walking)
        return from;
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::hypot(dx, dy);
    const float walked = speed * std::chrono::duration<float>(now - started).count();
    // A leg without length ends here too, which keeps the division below from dividing by zero.
    if (length <= 0.0f || walked >= length)
        return to;
    return {from.x + dx / length * walked, from.y + dy / length * walked};
}

void WalkLeg::Place(const Vector2D& point)
{
    // Both ends are set so that `from` is the standing point, which At returns and Stop sends.
    from = to = point;
    walking = false;
}

std::uint32_t WalkLeg::Start(const Vector2D& target, Clock::time_point now)
{
    // Taken before `started` is overwritten below. It is the whole milliseconds since the leg
    // began, or 0 when standing.
    const auto walkedMs =
        walking ? static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count())
                : 0u;
    // At still needs the old target and start time, so this has to come before they are replaced.
    from = At(now);
    to = target;
    started = now;
    walking = true;
    return walkedMs;
}

MsgPlayerMoveReq MoveRequest(WalkLeg& leg, const Vector2D& to, WalkLeg::Clock::time_point now, std::uint8_t protocol)
{
    // Start computes the same point from the same `now`, so the position in the request and the
    // new leg's start agree.
    const Vector2D here = leg.At(now);
    // The client's count: the milliseconds it walked since its last request.
    const std::uint32_t walkedMs = leg.Start(to, now);
    return MsgPlayerMoveReq{{NM_PLAYER, protocol}, here.x, here.y, to.x, to.y, walkedMs};
}

// Tries each refusal protocol in turn. A refusal too short to hold a position yields nothing, just
// as an unrelated message does.
std::optional<Vector2D> RefusedMoveAt(std::span<const char> payload)
{
    for (const std::uint8_t protocol :
         {NM_PLAYER_MOVE_REFUSED, NM_PLAYER_TARGET_MOVE_REFUSED, NM_PLAYER_MOVE2_REFUSED, NM_PLAYER_STOP_REFUSED,
          NM_PLAYER_STOP2_REFUSED, NM_PLAYER_STOP3_REFUSED, NM_PLAYER_STOP4_REFUSED})
        if (IsMessage(payload, NM_PLAYER, protocol))
        {
            const auto answer = RecordAt<MsgPlayerPosition>(payload);
            if (!answer)
                return std::nullopt;
            return Vector2D{answer->x, answer->y};
        }
    return std::nullopt;
}

std::optional<int> SitAnswer(std::span<const char> payload)
{
    const auto answer = IsMessage(payload, NM_PLAYER, NM_PLAYER_SIT_RESULT) ? RecordAt<MsgPlayerWordByte>(payload)
                                                                       : std::nullopt;
    if (!answer)
        return std::nullopt;
    // A nonzero word means refused, whatever the byte says.
    return answer->word == 0 ? int{answer->value} : -1;
}

cWalkKit::cWalkKit(cWorldClient& client, float x, float y, float speed) : mClient(client)
{
    mLeg.speed = speed;
    mLeg.Place({x, y});
}

void cWalkKit::Place(float x, float y)
{
    mLeg.Place({x, y});
}

Vector2D cWalkKit::Position() const
{
    return mLeg.At(Clock::now());
}

// Ends the leg at the point reached so far, which may be short of its target.
void cWalkKit::Arrive()
{
    mLeg.Place(Position());
}

bool cWalkKit::MoveTo(float x, float y, std::uint8_t protocol)
{
    // The leg starts while the request is built, before the send, so Position already moves along
    // it even when this returns false.
    return mClient.Send(MoveRequest(mLeg, {x, y}, Clock::now(), protocol));
}

bool cWalkKit::Stop(std::uint8_t protocol)
{
    // Fixes the position first, so that `from` below is where the character stands now and not
    // where the leg began.
    Arrive();
    const MsgPlayerStopReq request{{NM_PLAYER, protocol}, mLeg.from.x, mLeg.from.y, 0};
    return mClient.Send(request);
}

int cWalkKit::Sit(bool sit)
{
    Arrive();
    // Forgets an earlier answer, which would otherwise end the wait at once. -2 differs from a
    // refusal (-1) and from any seated byte.
    mSeated = -2;
    const std::uint8_t request[3] = {NM_PLAYER, NM_PLAYER_SIT, static_cast<std::uint8_t>(sit ? 1 : 0)};
    if (!mClient.Send(request, sizeof(request)) || !WaitUntil([this] { return mSeated != -2; }, 5'000))
        return -1;
    return mSeated;
}

bool cWalkKit::Walk(const std::vector<Vector2D>& path)
{
    for (const Vector2D& point : path)
    {
        // Remembered before the request goes out, so a refusal handled at any time during this leg
        // shows as a difference.
        const std::uint32_t corrections = mCorrections;
        if (!MoveTo(point.x, point.y))
            return false;
        const float length = std::hypot(point.x - mLeg.from.x, point.y - mLeg.from.y);
        // MoveTo has just set `from` to the leg's start. 250 units at 500 a second give 500 ms,
        // and the added one makes up for the cut fraction. The speed must not be zero.
        const auto legMs = static_cast<std::uint32_t>(1000.0f * length / mLeg.speed) + 1;
        Pump(legMs);
        // Checked before Arrive, because the character now stands where the server put it and the
        // remaining points were planned from elsewhere.
        if (mCorrections != corrections)
            return false;
        Arrive();
    }
    return true;
}

void cWalkKit::Drain()
{
    // Asking first avoids waiting in Read when nothing has arrived.
    while (mClient.Frames().Available() > 0)
    {
        const auto frame = mClient.Read();
        if (!frame)
            return;
        Handle(*frame);
    }
}

bool cWalkKit::AwaitFrames(Clock::time_point end)
{
    const auto now = Clock::now();
    if (now >= end)
        return false;
    // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning with waits of 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
    return mClient.Frames().WaitAvailable(static_cast<std::uint32_t>(left)) > 0;
}

// Drains at least once, even for 0 ms, and returns early when AwaitFrames finds the connection
// gone.
void cWalkKit::Pump(std::uint32_t ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    do
        Drain();
    while (AwaitFrames(end));
}

bool cWalkKit::WaitUntil(const std::function<bool()>& done, std::uint32_t ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    // What has already arrived is handled before the first test, so a condition it fulfils needs
    // no wait. Later tests follow a whole drain, not each single frame.
    Drain();
    while (!done())
    {
        if (!AwaitFrames(end))
            return false;
        Drain();
    }
    return true;
}

void cWalkKit::Handle(const ReceivedFrame& frame)
{
    // Comes before every filter below, so the observer also gets frames the walker itself skips,
    // and sees each one before the walker's state changes.
    if (mAlso)
        mAlso(frame);
    const std::span<const char> bytes(frame.payload);
    if (frame.header.tos != TOS_SERVER_MESSAGE || bytes.size() < sizeof(MsgHead))
        return;
    if (const auto at = RefusedMoveAt(bytes))
    {
        mLeg.Place(*at);
        // Walk compares this count to notice that its leg was refused.
        ++mCorrections;
        return;
    }
    if (const auto seated = SitAnswer(bytes))
    {
        mSeated = *seated;
        return;
    }
    const auto category = static_cast<std::uint8_t>(bytes[0]);
    const auto protocol = static_cast<std::uint8_t>(bytes[1]);
    if (category != NM_PLAYER)
        return;
    switch (protocol)
    {
    case NM_PLAYER_GAMEIN:
    case NM_PLAYER_APPEAR: {
        MsgPlayerInfo info{};
        if (!ReadAs(bytes, info))
            return;
        // The first notice about a player creates the entry; later ones update it and keep its
        // counts.
        Other& other = mOthers[std::uint32_t{info.character.characterIdx}]; // copied: the record is packed
        other.inSight = true;
        other.x = info.x;
        other.y = info.y;
        ++other.appeared;
        return;
    }
    case NM_PLAYER_DISAPPEAR: {
        MsgObjectOut gone{};
        if (ReadAs(bytes, gone))
        {
            Other& other = mOthers[std::uint32_t{gone.objectId}];
            // The entry stays, with its last position and counts, so a caller can still ask about
            // a player who left.
            other.inSight = false;
            ++other.left;
        }
        return;
    }
    case NM_PLAYER_MOVE:
    case NM_PLAYER_TARGET_MOVE:
    case NM_PLAYER_STOP:
    case NM_PLAYER_STOP2:
    case NM_PLAYER_STOP3:
    case NM_PLAYER_STOP4:
    case NM_PLAYER_MOVE_BACK: {
        // Each of them starts as the stand notice does: the object id and a position.
        MsgPlayerStand moved{};
        if (!ReadAs(bytes, moved))
            return;
        // Leaves `inSight` alone: a player first known from a move gets an entry that is not in
        // sight until an appearance comes.
        Other& other = mOthers[std::uint32_t{moved.objectId}];
        other.x = moved.x;
        other.y = moved.y;
        ++other.moves;
        return;
    }
    default: return;
    }
}

std::vector<Vector2D> cWalkKit::PlanPath(cPathFinder& paths, const Vector2D& from, const Vector2D& to)
{
    // An open straight line needs no search and gives a path of one point, the goal.
    if (paths.IsStraightWalkable(from, to))
        return {to};
    std::vector<Vector2D> points(PATH_CAPACITY);
    std::uint32_t count = 0;
    if (!paths.FindPath(points.data(), count, PATH_CAPACITY, from, to))
        return {};
    // Cuts off the unused rest of the buffer, which Walk would otherwise take as points at the
    // origin.
    points.resize(count);
    return points;
}
