/*
 * Turns the server's frames about monsters into events and keeps a table of the monsters in sight
 * from them. Read only decodes and holds no state; Take decodes through it and then updates the
 * table. WatchUntil feeds what it receives to Take, while ReadUntil hands over raw frames and
 * leaves the table alone. A caller of ReadUntil must therefore pass the frames to Take itself if
 * the table is to stay current.
 */
#include "tools/worldclient/MonsterWatch.h"

#include <chrono>
#include <cstring>

#include <asio.hpp>

#include "GameSrv/protocol/SkillUseProtocol.h"

namespace monster
{
namespace
{
// The last point of a path of `count` points after a head of `head` bytes, when the frame holds them all.
std::optional<MonsterPathPoint> LastPoint(const ReceivedFrame& frame, std::size_t head, std::uint16_t count)
{
    // A count of 0 must stop here, or the subtraction below would wrap around. With 3 points the
    // last one starts 2 point sizes after the head.
    if (count == 0 || frame.payload.size() < head + std::size_t{count} * sizeof(MonsterPathPoint))
        return std::nullopt;
    return RecordAt<MonsterPathPoint>(frame, head + (std::size_t{count} - 1) * sizeof(MonsterPathPoint));
}

// A sight-in's record, when its influence list is there whole.
template <class Message>
std::optional<Event> SightIn(const ReceivedFrame& frame, eSeen kind)
{
    const auto message = RecordAt<Message>(frame);
    // The influences are not used, but a frame cut off inside their list is refused as a whole. A
    // count of 0 needs no more than the message itself.
    if (!message || frame.payload.size() < sizeof(Message) + std::size_t{message->count} * sizeof(MonsterInfluence))
        return std::nullopt;
    const MonsterRecord record = message->record;
    return Event{kind, record.monsterId, record.x, record.y, 0, {}};
}

template <class Message>
std::optional<Event> Appear(const ReceivedFrame& frame)
{
    const auto message = RecordAt<Message>(frame);
    if (!message)
        return std::nullopt;
    const MonsterRecord record = message->record;
    return Event{eSeen::Appear, record.monsterId, record.x, record.y, 0, {}};
}

std::optional<Event> Monster(const ReceivedFrame& frame, std::uint8_t protocol)
{
    switch (protocol)
    {
    case NM_MONSTER_SIGHTIN: return SightIn<MsgMonsterSightIn>(frame, eSeen::SightIn);
    case NM_MONSTER_SIGHTIN_TEAM: return SightIn<MsgMonsterSightInTeam>(frame, eSeen::SightIn);
    case NM_MONSTER_APPEAR: return Appear<MsgMonsterAppear>(frame);
    case NM_MONSTER_APPEAR_TEAM: return Appear<MsgMonsterAppearTeam>(frame);
    case NM_MONSTER_MOVE:
    {
        const auto move = RecordAt<MsgMonsterMove>(frame);
        const auto end = move ? LastPoint(frame, sizeof(MsgMonsterMove), move->count) : std::nullopt;
        // An end exists only when the message was read as well, so `move` may be used below
        // without a second check.
        if (!end)
            return std::nullopt;
        // The event's position is the end of the path, where the monster is heading, not where it
        // stands now.
        return Event{eSeen::Move, move->monsterId, end->x, end->y, move->moveKind, {}};
    }
    case NM_MONSTER_ACTIONMOVE:
    {
        const auto chase = RecordAt<MsgMonsterActionMove>(frame);
        const auto end = chase ? LastPoint(frame, sizeof(MsgMonsterActionMove), chase->count) : std::nullopt;
        if (!end)
            return std::nullopt;
        return Event{eSeen::Chase, chase->monsterId, end->x, end->y, 0, chase->target};
    }
    case NM_MONSTER_STOP:
    {
        const auto stop = RecordAt<MsgMonsterStop>(frame);
        if (!stop)
            return std::nullopt;
        return Event{eSeen::Stop, stop->monsterId, stop->x, stop->y, 0, {}};
    }
    case NM_MONSTER_SIGHTOUT:
    {
        const auto gone = RecordAt<MsgObjectOut>(frame);
        if (!gone)
            return std::nullopt;
        // This notice gives an id and no position; the zeros are placeholders, as they are for
        // both death events.
        return Event{eSeen::SightOut, gone->objectId, 0.0f, 0.0f, 0, {}};
    }
    case NM_MONSTER_DIE:
    {
        const auto died = RecordAt<MsgMonsterId>(frame);
        if (!died)
            return std::nullopt;
        return Event{eSeen::Die, died->monsterId, 0.0f, 0.0f, 0, {}};
    }
    default: return std::nullopt;
    }
}
} // namespace

std::optional<Event> Read(const ReceivedFrame& frame)
{
    // The category and protocol are the first two payload bytes, so a payload shorter than the
    // head is turned away before they are read.
    if (frame.header.tos != TOS_SERVER_MESSAGE || frame.payload.size() < sizeof(MsgHead))
        return std::nullopt;
    const auto category = static_cast<std::uint8_t>(frame.payload[0]);
    const auto protocol = static_cast<std::uint8_t>(frame.payload[1]);
    if (category == NM_MONSTER)
        return Monster(frame, protocol);
    // A monster killed by a hit is told by the skill's die notice (NM_MONSTER 14 is a death without a killer).
    if (category == NM_SKILL && protocol == NM_SKILL_DIE_NOTICE)
    {
        const auto died = RecordAt<MsgSkillDieNotice>(frame);
        if (!died || died->dead.type != eOBJECTTYPE_MONSTER)
            return std::nullopt;
        return Event{eSeen::Die, died->dead.id, 0.0f, 0.0f, 0, {}};
    }
    if (category != NM_SKILL || protocol != NM_SKILL_PUSH)
        return std::nullopt;
    const auto push = RecordAt<MsgObjectPush>(frame);
    if (!push)
        return std::nullopt;
    const ObjectKey key = push->key;
    // Pushes name objects of other types too, and their ids must not be taken for monster ids.
    if (key.type != eOBJECTTYPE_MONSTER)
        return std::nullopt;
    return Event{eSeen::Push, key.id, push->x, push->y, 0, {}};
}

// Every frame can be passed in: one that tells nothing of a monster gives no event and leaves the
// table as it was.
std::optional<Event> cMonsterWatch::Take(const ReceivedFrame& frame)
{
    const auto event = Read(frame);
    if (!event)
        return event;
    // This has to come before the lookup below, which would create an entry for a monster that is
    // already gone.
    if (event->kind == eSeen::SightOut || event->kind == eSeen::Die)
    {
        mMonsters.erase(event->monsterId);
        return event;
    }
    // Makes an entry when the monster is not known yet, for instance when a move is the first
    // thing heard of it. Its monsterIdx is filled in only by a sight-in or appearance.
    Seen& seen = mMonsters[event->monsterId];
    seen.x = event->x;
    seen.y = event->y;
    switch (event->kind)
    {
    case eSeen::SightIn:
    case eSeen::Appear:
    {
        // The record's kind sits at the same place in every sight-in and appearance.
        const auto record = RecordAt<MonsterRecord>(frame, sizeof(MsgHead));
        seen = Seen{record ? record->monsterIdx : 0, event->x, event->y, false, {}};
        break;
    }
    case eSeen::Move:
    // A plain move carries an empty target, so it also ends an earlier chase. A push reaches
    // neither this case nor the stop: it changes the position and leaves `moving` and `chasing` as
    // they were.
    case eSeen::Chase:
        seen.moving = true;
        seen.chasing = event->target;
        break;
    case eSeen::Stop:
        seen.moving = false;
        seen.chasing = {};
        break;
    default: break;
    }
    return event;
}

// The pointer leads into the table, so it must not be kept across a later Take, which may erase
// the entry.
const Seen* cMonsterWatch::Find(std::uint32_t monsterId) const
{
    auto found = mMonsters.find(monsterId);
    return found != mMonsters.end() ? &found->second : nullptr;
}

// The table is updated before `wanted` is asked, so the condition may look the monster up with
// Find. Events that are not wanted still count in the table.
bool cMonsterWatch::WatchUntil(cWorldClient& client, const std::function<bool(const Event&)>& wanted,
                               std::uint32_t limitMs)
{
    return ReadUntil(
        client,
        [&](const ReceivedFrame& frame) {
            const auto event = Take(frame);
            return event && wanted(*event);
        },
        limitMs);
}

bool cMonsterWatch::ReadUntil(cWorldClient& client, const std::function<bool(const ReceivedFrame&)>& wanted,
                              std::uint32_t limitMs)
{
    using Clock = std::chrono::steady_clock;
    // The limit is checked between reads, so a read under way can run past it by its own timeout.
    // A limit of 0 reads nothing and returns false.
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    // Due at once, so the first round sends a keep-alive before it reads; after that one follows
    // at the first round 30 seconds or more later.
    auto nextKeepAlive = Clock::now();
    while (Clock::now() < end)
    {
        // The server closes a connection that has been silent for minutes; a watch may last that long.
        if (Clock::now() >= nextKeepAlive)
        {
            if (!client.KeepAlive())
                return false;
            nextKeepAlive = Clock::now() + std::chrono::seconds(30);
        }
        const auto frame = client.Read();
        if (!frame)
        {
            // A quiet spell is no failure; a closed or broken connection is.
            if (client.LastError() != asio::error_code(asio::error::timed_out).message())
                return false;
            continue;
        }
        if (wanted(*frame))
            return true;
    }
    // False stands for the time limit as well as for a lost connection.
    return false;
}
} // namespace monster
