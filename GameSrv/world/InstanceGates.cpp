/*
 * Keeps three sets of ids for one instance, its closed doors, teleport portals and call portals,
 * and looks up an id's geometry in the stage script whenever it is needed. LoadDoors has to run
 * before a portal is used, because UseTeleportPortal compares both ends of the portal with the map
 * stored there. The methods that add or remove ids only answer whether the set changed and send
 * nothing themselves. The door list and both portal lists go out through one message builder.
 */
#include "GameSrv/world/InstanceGates.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "GameSrv/data/StageScript.h"
#include "GameSrv/protocol/InstanceGateProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PlayerPort.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
// A portal reaches this far beyond its own range and the player's radius.
constexpr float PORTAL_REACH = 300.0f;
// A target of at most this range lands every player on its point.
constexpr float LANDING_SPREAD_MIN = 5.0f;
constexpr int LANDING_TRIES = 5;

// u8 n, then n ids (at most 255).
void SendIdList(const cBaseObject& player, std::uint8_t category, std::uint8_t protocol,
                const std::set<std::uint32_t>& ids)
{
    // The third byte is the count, raised in place as ids are appended.
    std::vector<std::uint8_t> body{category, protocol, 0};
    for (std::uint32_t id : ids)
    {
        // The count is a single byte, so a longer list is cut here; a set runs in ascending order,
        // so the lowest ids are the ones sent.
        if (body[2] == GATE_LIST_LIMIT)
            break;
        ++body[2];
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&id);
        body.insert(body.end(), bytes, bytes + sizeof(id));
    }
    SendToPlayer(player, body.data(), body.size());
}

// Without an AI manager no point counts as walkable, so a portal use is then refused instead of
// placing the player unchecked.
bool Walkable(const cBaseObject& player, float x, float y)
{
    cAIManager* ai = AIMANAGER;
    return ai != nullptr && ai->IsPossible(player.GetMapIndex(), x, y, player.GetObjectKey());
}

// The difference of two draws from 0 to r - 1 favours values near 0: with r = 100 the result lies
// at most 99 to either side of `at`. r must be positive, as a remainder by 0 is undefined.
float Spread(float at, int r)
{
    const int plus = std::rand() % r;
    const int minus = std::rand() % r;
    return at + static_cast<float>(plus) - static_cast<float>(minus);
}
} // namespace

// Adds to the doors already held; those of an earlier load stay unless ClearDoors ran first.
void cInstanceGates::LoadDoors(std::uint16_t serverMap)
{
    mServerMap = serverMap;
    cStageScript* stages = STAGESCRIPT;
    if (stages == nullptr)
        return;
    for (const DoorPosRecord* door : stages->GetDoorPosList(serverMap))
        if (door->mFlag)
            mDoors.insert(door->mId);
}

// The id is not checked against the stage script: one without a record is kept and listed to
// players, but blocks no movement in IsPassable.
bool cInstanceGates::AddDoor(std::uint32_t doorId)
{
    return mDoors.insert(doorId).second;
}

bool cInstanceGates::RemoveDoor(std::uint32_t doorId)
{
    return mDoors.erase(doorId) != 0;
}

// Stops at the first closed door touched. Without the stage script nothing blocks.
bool cInstanceGates::IsPassable(float x1, float y1, float x2, float y2) const
{
    const cStageScript* stages = STAGESCRIPT;
    if (stages == nullptr)
        return true;
    for (std::uint32_t id : mDoors)
        if (const DoorPosRecord* door = stages->GetDoorPos(id))
            if (stages->IsSegmentTouchingArea(door->mArea, x1, y1, x2, y2))
                return false;
    return true;
}

bool cInstanceGates::AddTeleport(std::uint32_t entryId)
{
    const cStageScript* stages = STAGESCRIPT;
    // The insert comes last in the condition, so an id without a record never enters the set.
    return stages != nullptr && stages->FindMapChangePos(entryId) != nullptr && mTeleports.insert(entryId).second;
}

bool cInstanceGates::AddHiddenCall(std::uint32_t entryId)
{
    const cStageScript* stages = STAGESCRIPT;
    return stages != nullptr && stages->FindMapChangePos(entryId) != nullptr && mHiddenCalls.insert(entryId).second;
}

void cInstanceGates::SendObstructionList(const cBaseObject& player) const
{
    SendIdList(player, NM_OBSTRUCTION, NM_OBSTRUCTION_LIST, mDoors);
}

void cInstanceGates::SendPortalLists(const cBaseObject& player) const
{
    SendIdList(player, NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_LIST, mTeleports);
    SendIdList(player, NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_CALL_LIST, mHiddenCalls);
}

// Every refusal returns before SettleAt, so a refused player stays where he is. NoEntry stands for
// an unknown or unopened portal, a record without a target, and a landing point that is not
// walkable.
std::uint32_t cInstanceGates::UseTeleportPortal(cBaseObject& player, std::uint32_t entryId)
{
    using R = eTeleportPortalResult;
    cPlayerPort* players = PLAYERPORT;
    if (players == nullptr || !players->IsPortalFree(player))
        return static_cast<std::uint32_t>(R::NotReady);
    if (mTeleports.empty())
    {
        cServerLog::WriteLog("%s::UseTeleportPortal b == e %d, %d", mOwner, player.GetObjectId(), entryId);
        return static_cast<std::uint32_t>(R::Closed);
    }
    const cStageScript* stages = STAGESCRIPT;
    const MapChangePosRecord* entry = stages != nullptr ? stages->FindMapChangePos(entryId) : nullptr;
    // Only a portal opened in this instance leads anywhere.
    if (entry == nullptr || mTeleports.count(entryId) == 0)
    {
        cServerLog::WriteLog("%s::UseTeleportPortal scriptPos == NULL %d, %d", mOwner, player.GetObjectId(), entryId);
        return static_cast<std::uint32_t>(R::NoEntry);
    }
    const MapChangePosRecord* target = entry->mTargetInfo;
    // A missing target passes this check and is refused after the range check.
    if (entry->mMapNumber != mServerMap || (target != nullptr && target->mMapNumber != mServerMap))
        return static_cast<std::uint32_t>(R::OtherMap);
    // A portal range of 200 and a contact distance of 50 give a limit of 200 + 50 + 300 = 550. The
    // member is set anew on each use, so nothing carries over between portals.
    mPortalRange.SetRange(entry->mRange + GetContactDistance(&player, nullptr, 0.0f) + PORTAL_REACH);
    if (mPortalRange.OutOfRange(entry->mX, entry->mY, player.GetX(), player.GetY()))
        return static_cast<std::uint32_t>(R::OutOfReach);
    if (target == nullptr)
    {
        cServerLog::WriteLog("%s::UseTeleportPortal pTargetInfo == NULL %d, %d", mOwner, player.GetObjectId(),
                             entryId);
        return static_cast<std::uint32_t>(R::NoEntry);
    }
    // The target's own point is the fallback when its range is too small for a spread or every try
    // fails.
    float x = target->mX;
    float y = target->mY;
    if (target->mRange > LANDING_SPREAD_MIN)
    {
        // The spread shrinks with each try: a target range of 100 gives r = 100, 80, 60, 40 and
        // 20, and the first walkable point wins.
        for (int k = LANDING_TRIES; k > 0; --k)
        {
            const int r = static_cast<int>(static_cast<float>(k) * target->mRange / LANDING_TRIES);
            // Keeps a zero out of the remainder in Spread.
            if (r <= 0)
                continue;
            const float tryX = Spread(target->mX, r);
            const float tryY = Spread(target->mY, r);
            if (Walkable(player, tryX, tryY))
            {
                x = tryX;
                y = tryY;
                break;
            }
        }
    }
    if (!Walkable(player, x, y))
        return static_cast<std::uint32_t>(R::NoEntry);
    players->SettleAt(player, x, y);
    return static_cast<std::uint32_t>(R::Done);
}
