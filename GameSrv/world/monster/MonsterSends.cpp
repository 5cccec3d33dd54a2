// A monster's client messages: broadcasts to the players around it and the sight messages to one viewer.
#include <algorithm>
#include <cstring>
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/protocol/MonsterProtocol.h"

namespace
{
// Connection keys are 32 bits wide and unsigned, and SendPath() takes them widened to 64 bits, so
// -1 cannot equal a real key: even 0xFFFFFFFF arrives as 4294967295.
constexpr std::int64_t AROUND = -1;

// Appends a record and its list to one buffer.
template <class Head, class Item>
std::vector<std::uint8_t> Compose(const Head& head, const Item* items, std::size_t count)
{
    // Both types are copied as raw bytes, so they have to be trivially copyable and laid out
    // exactly as the client reads them.
    std::vector<std::uint8_t> buffer(sizeof(Head) + count * sizeof(Item));
    std::memcpy(buffer.data(), &head, sizeof(Head));
    // An empty list may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (count != 0)
        std::memcpy(buffer.data() + sizeof(Head), items, count * sizeof(Item));
    return buffer;
}
} // namespace

void cMonster::SendAround(const void* payload, std::uint32_t length)
{
    if (cWorldServices* game = WorldServices())
        game->Sessions().QuickSend(this, payload, length);
}

void cMonster::SendAroundExcept(const void* payload, std::uint32_t length)
{
    if (cWorldServices* game = WorldServices())
        game->Sessions().QuickSendExcept(this, payload, length);
}

void cMonster::SendMap(const void* payload, std::uint32_t length)
{
    if (cWorldServices* game = WorldServices())
        game->Sessions().QuickSendMap(this, payload, length);
}

MonsterRecord cMonster::MakeRecord()
{
    // The values fill MonsterRecord by position, so their order here has to follow the order of
    // its fields.
    return {GetObjectId(), static_cast<std::uint32_t>(GetClassIdx()), GetX(), GetY(), mDirection, mHP, GetMaxHP(),
            mMP, GetMaxMP(), 0, mSizePer, mTrial};
}

void cMonster::SendAppear()
{
    // A monster without a team uses the shorter message; the other one carries the team after the
    // record.
    if (mPvPTeam == PVP_TEAM_NONE)
    {
        const MsgMonsterAppear message{{NM_MONSTER, NM_MONSTER_APPEAR}, MakeRecord(), 0};
        SendAround(&message, sizeof(message));
        return;
    }
    const MsgMonsterAppearTeam message{{NM_MONSTER, NM_MONSTER_APPEAR_TEAM}, MakeRecord(), mPvPTeam, 0};
    SendAround(&message, sizeof(message));
}

bool cMonster::SendSightIn(std::uint8_t category, std::uint8_t protocol, std::uint32_t connectionKey)
{
    // A dead monster is not shown to the viewer: nothing goes out, and false tells the caller so.
    if (GetStateDie())
        return false;
    // Stays empty without the influence port; the viewer then still gets the record, with a count
    // of 0.
    std::vector<MonsterInfluence> influences;
    if (cInfluencePort* skills = INFLUENCEPORT)
    {
        influences.reserve(mInfluenceList.Indexes().size());
        // An index whose influence object is gone is skipped, so the list can be shorter than the
        // index list.
        for (const std::uint32_t unique : mInfluenceList.Indexes())
            if (const cInfluenceObject* influence = skills->Influences().Map().Find(unique))
                influences.push_back({unique, influence->GetInfluenceIdx()});
    }
    // A list that does not fit one send buffer goes out over several sight-in messages, each with the record.
    const bool team = mPvPTeam != PVP_TEAM_NONE;
    const std::size_t head = team ? sizeof(MsgMonsterSightInTeam) : sizeof(MsgMonsterSightIn);
    // At least one influence has to fit beside the head, since the loop advances by count. If 100
    // fit and there are 250, three messages go out with 100, 100 and 50.
    const std::size_t perMessage = (WORLD_MESSAGE_MAX - head) / sizeof(MonsterInfluence);
    std::size_t sent = 0;
    // The body runs before the test so that a monster without influences still sends its record
    // once.
    do
    {
        const std::size_t count = std::min(perMessage, influences.size() - sent);
        const MonsterInfluence* items = influences.data() + sent;
        std::vector<std::uint8_t> body;
        // The team form has its own fixed protocol; category and protocol from the caller apply to
        // the form without a team.
        if (team)
            body = Compose(MsgMonsterSightInTeam{{NM_MONSTER, NM_MONSTER_SIGHTIN_TEAM}, MakeRecord(), mPvPTeam,
                                                 static_cast<std::uint16_t>(count)},
                           items, count);
        else
            body = Compose(MsgMonsterSightIn{{category, protocol}, MakeRecord(), static_cast<std::uint16_t>(count)},
                           items, count);
        SendToConnection(connectionKey, body.data(), body.size());
        sent += count;
    } while (sent < influences.size());

    // A push under way is sent after the sight-in, so the viewer already has the monster that the
    // key names, and gives the waypoint as its end.
    if (GetStatePushPull())
    {
        const MsgObjectPush push{
            {NM_SKILL, NM_SKILL_PUSH}, GetObjectKey(), mMovement.mWaypoint.x, mMovement.mWaypoint.y};
        SendToConnection(connectionKey, &push, sizeof(push));
    }
    // Sends what is left of the path; SendPath() sends nothing if the monster has no points left
    // to walk.
    SendPathTo(connectionKey);
    return true;
}

bool cMonster::SendSightOut(std::uint8_t category, std::uint8_t protocol, std::uint32_t connectionKey)
{
    if (GetStateDie())
        return false;
    const MsgObjectOut message{{category, protocol}, GetObjectId()};
    SendToConnection(connectionKey, &message, sizeof(message));
    return true;
}

void cMonster::SendAppearTo(const cBaseObject& viewer, bool)
{
    SendSightIn(NM_MONSTER, NM_MONSTER_SIGHTIN, viewer.GetConnectionKey());
}

void cMonster::SendDisappearTo(const cBaseObject& viewer)
{
    SendSightOut(NM_MONSTER, NM_MONSTER_SIGHTOUT, viewer.GetConnectionKey());
}

// Chooses the message by the chase value. A chase needs a target for the client to follow, so with
// a chase value but no target nothing is sent.
void cMonster::SendPathTo(std::uint32_t connectionKey)
{
    if (mMovement.mChaseValue == 0.0f)
        SendPath(NM_MONSTER_MOVE, 0.0f, {}, connectionKey);
    else if (GetTargetKey()->type != eOBJECTTYPE_NONE)
        SendPath(NM_MONSTER_ACTIONMOVE, mMovement.mChaseValue, *GetTargetKey(), connectionKey);
}

// Sends the points not yet reached and returns how many went out, 0 when the path is used up. With
// index 2 and count 5 it sends 3 points, starting at mPath[2].
std::uint32_t cMonster::SendPath(std::uint8_t protocol, float chaseDistance, ObjectKey targetKey,
                                 std::int64_t connectionKey)
{
    if (mMovement.mPathIndex >= mMovement.mPathCount)
        return 0;
    const std::uint32_t count = mMovement.mPathCount - mMovement.mPathIndex;
    // The points are sent straight from the path array, so both types need the same size and also
    // the same order of coordinates; the assertion checks the size.
    static_assert(sizeof(Vector2D) == sizeof(MonsterPathPoint));
    const auto* points = reinterpret_cast<const MonsterPathPoint*>(mMovement.mPath + mMovement.mPathIndex);
    std::vector<std::uint8_t> body;
    // Any protocol other than NM_MONSTER_MOVE is sent as an action move, the one form that carries
    // chaseDistance and targetKey.
    if (protocol == NM_MONSTER_MOVE)
        body = Compose(MsgMonsterMove{{NM_MONSTER, NM_MONSTER_MOVE}, GetObjectId(), static_cast<std::uint16_t>(count),
                                      GetMoveSpeed(), static_cast<std::uint8_t>(mMoveKind)},
                       points, count);
    else
        body = Compose(MsgMonsterActionMove{{NM_MONSTER, NM_MONSTER_ACTIONMOVE}, GetObjectId(),
                                            static_cast<std::uint16_t>(count), GetMoveSpeed(), chaseDistance,
                                            targetKey},
                       points, count);
    // One body serves both cases: AROUND broadcasts it, any other value is narrowed back to a
    // connection key.
    if (connectionKey == AROUND)
        SendAround(body.data(), static_cast<std::uint32_t>(body.size()));
    else
        SendToConnection(static_cast<std::uint32_t>(connectionKey), body.data(), body.size());
    return count;
}

void cMonster::SendStandNotice()
{
    const MsgMonsterId message{{NM_MONSTER, NM_MONSTER_STAND}, GetObjectId()};
    SendAround(&message, sizeof(message));
}

void cMonster::SendHP()
{
    // The last byte is 1 for a dead monster, so the client learns of the death from the state and
    // not from the HP value.
    const MsgMonsterHP message{{NM_MONSTER, NM_MONSTER_HP}, GetObjectId(), mHP, GetMaxHP(),
                               static_cast<std::uint8_t>(GetStateDie() ? 1 : 0)};
    SendAround(&message, sizeof(message));
}

void cMonster::SendMP()
{
    const MsgMonsterMP message{{NM_MONSTER, NM_MONSTER_MP}, GetObjectId(), mMP, GetMaxMP()};
    SendAround(&message, sizeof(message));
}

void cMonster::SendMode(std::int32_t modeId)
{
    // The mode travels in one byte, so ids have to fit 0 to 255.
    const MsgMonsterMode message{{NM_MONSTER, NM_MONSTER_MODE}, GetObjectId(), static_cast<std::uint8_t>(modeId)};
    SendAround(&message, sizeof(message));
}

// The result is true in every case, even without world services to send through.
bool cMonster::SendMoveSpeed()
{
    const MsgMonsterSpeed message{{NM_MONSTER, NM_MONSTER_SPEED}, GetObjectId(), GetMoveSpeed()};
    SendAround(&message, sizeof(message));
    return true;
}

void cMonster::SendObjectSize()
{
    const MsgMonsterSize message{{NM_MONSTER, NM_MONSTER_SIZE}, GetObjectId(), mSizePer};
    SendAround(&message, sizeof(message));
}
