#pragma once
// A character of the test kit walking in the world as the game client does: it plans its way over the map's
// navigation field, sends one move request per leg from the position it believes it has (moving itself at its
// speed), stops, sits and stands; and it keeps what it sees of the other players (their appearance, moves and
// disappearance) from the server's own records.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "GameSrv/protocol/PlayerProtocol.h"
#include "common/Vector.h"
#include "tools/worldclient/WorldClient.h"

class cPathFinder;

// One straight walk as the client sees it: from a point toward another at a speed, since a time.
struct WalkLeg
{
    using Clock = std::chrono::steady_clock;
    Vector2D from{};
    Vector2D to{};
    Clock::time_point started{};
    float speed = 500.0f;
    bool walking = false;

    // Where the walker stands at `now`: on the way, or at the end once it is reached.
    Vector2D At(Clock::time_point now) const;
    // Stands at `point`.
    void Place(const Vector2D& point);
    // Starts walking from where it stands at `now` toward `target`; the milliseconds walked on the previous leg.
    std::uint32_t Start(const Vector2D& target, Clock::time_point now);
};

// The move request (10 or 19) of a walker that starts on `leg` toward `to` at `now`, from where it stands.
MsgPlayerMoveReq MoveRequest(WalkLeg& leg, const Vector2D& to, WalkLeg::Clock::time_point now,
                             std::uint8_t protocol = 10);
// Where the server put the walker back, when the message (an NM_PLAYER payload) refuses a move or a stop.
std::optional<Vector2D> RefusedMoveAt(std::span<const char> payload);
// The seated byte of a sit or stand answer (NM_PLAYER 22), -1 when it was refused; nothing for other messages.
std::optional<int> SitAnswer(std::span<const char> payload);

class cWalkKit
{
public:
    // What the character knows of another player.
    struct Other
    {
        bool inSight = false;
        float x = 0.0f;
        float y = 0.0f;
        std::uint32_t appeared = 0;
        std::uint32_t moves = 0; // move and stop notices
        std::uint32_t left = 0;
    };
    using Clock = std::chrono::steady_clock;

    // The character of `client` standing at (x, y), walking at `speed` units a second.
    cWalkKit(cWorldClient& client, float x, float y, float speed = 500.0f);

    // The character stands at (x, y) (as the server placed it).
    void Place(float x, float y);
    // Where the character believes it stands now.
    Vector2D Position() const;
    // Move request (10 or 19) from the believed position to (x, y); false when the send failed.
    bool MoveTo(float x, float y, std::uint8_t protocol = 10);
    // Stop request (16, 21, 24 or 27) where the character believes it stands.
    bool Stop(std::uint8_t protocol = 16);
    // Sit (true) or stand: the answer's seated byte, or -1 when the request was refused or no answer came.
    int Sit(bool sit);
    // Walks the points one leg after the other, reading what comes meanwhile; false when a send failed or the
    // server put the character back.
    bool Walk(const std::vector<Vector2D>& path);
    // Reads what comes for `ms` milliseconds.
    void Pump(std::uint32_t ms);
    // Reads until the condition holds; false when it did not within `ms`.
    bool WaitUntil(const std::function<bool()>& done, std::uint32_t ms);
    // Reads and handles whatever has arrived, without waiting.
    void Drain();
    // Every frame the walker reads goes to `also` as well (what it does not handle itself: monsters, items,
    // answers a caller waits for).
    void Observe(std::function<void(const ReceivedFrame&)> also) { mAlso = std::move(also); }

    const std::map<std::uint32_t, Other>& Others() const { return mOthers; }
    // The positions the server sent back to this character (refused moves and stops).
    std::uint32_t Corrections() const { return mCorrections; }
    bool IsWalking() const { return mLeg.walking; }

    // The way from one point to another over a navigation field: the points where it turns, the goal last; empty
    // when there is none.
    static std::vector<Vector2D> PlanPath(cPathFinder& paths, const Vector2D& from, const Vector2D& to);

private:
    void Handle(const ReceivedFrame& frame);
    // Sleeps until frames arrive or `end`; false at the end or when the connection is gone.
    bool AwaitFrames(Clock::time_point end);
    void Arrive();

    cWorldClient& mClient;
    WalkLeg mLeg;
    std::uint32_t mCorrections = 0;
    int mSeated = -2; // the last sit answer: -2 none yet
    std::map<std::uint32_t, Other> mOthers;
    std::function<void(const ReceivedFrame&)> mAlso;
};
