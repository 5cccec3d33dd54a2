#pragma once
// The bot's side of the monster messages: sight-in and sight-out, appearances, walks and chases, stops, deaths and
// pushes, read from the server's own records, and the monsters a bot sees with where they stand or are going.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "GameSrv/protocol/MonsterProtocol.h"
#include "tools/worldclient/WorldClient.h"

namespace monster
{
enum class eSeen : std::uint8_t
{
    SightIn,   // NM_MONSTER 10 and 17: came into sight
    Appear,    // NM_MONSTER 5 and 16: spawned in sight
    Move,      // NM_MONSTER 1: walks or runs a path
    Chase,     // NM_MONSTER 2: runs a path after a target
    Stop,      // NM_MONSTER 7
    SightOut,  // NM_MONSTER 11
    Die,       // NM_MONSTER 14 (a quiet death), NM_SKILL 64 about a monster (killed)
    Push,      // NM_SKILL 88
};

// One monster message as the bot read it. For moves and chases x, y is the path's last point.
struct Event
{
    eSeen kind;
    std::uint32_t monsterId;
    float x;
    float y;
    std::uint8_t moveKind; // moves: 1 walk, 2 run
    ObjectKey target;      // chases
};

// What the bot knows of one monster in sight.
struct Seen
{
    std::uint32_t kind = 0; // the monster list's index
    float x = 0.0f;         // where it stands, or the end of the path it is on
    float y = 0.0f;
    bool moving = false;
    ObjectKey chasing{};    // the target of its last path, type 0 when it walks on its own
};

// One monster message from a received frame; none for any other frame or a message too short for its record.
std::optional<Event> Read(const ReceivedFrame& frame);

class cMonsterWatch
{
public:
    // Takes one frame into the picture; the event it was, if a monster message.
    std::optional<Event> Take(const ReceivedFrame& frame);

    // Reads the client's frames until `wanted` holds for one of them, keeping the connection alive meanwhile;
    // false when the connection fails or `limitMs` passes first.
    bool WatchUntil(cWorldClient& client, const std::function<bool(const Event&)>& wanted, std::uint32_t limitMs);
    // The same over every frame the client reads (monster messages or not); `wanted` takes the monster messages in
    // itself when it needs them.
    static bool ReadUntil(cWorldClient& client, const std::function<bool(const ReceivedFrame&)>& wanted,
                          std::uint32_t limitMs);

    const std::map<std::uint32_t, Seen>& Monsters() const { return mMonsters; }
    const Seen* Find(std::uint32_t monsterId) const;

private:
    std::map<std::uint32_t, Seen> mMonsters;
};
} // namespace monster
