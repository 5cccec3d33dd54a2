/*
 * Runs a gathering point from its set-up to its end. Init readies a pooled point, AddGatherer and
 * StopGatherer keep the list of players at it, and Update compares their due times with the game
 * clock. The first valid one due is handed to GatheringDie, which ends all gatherers, takes the
 * point out of the world and books its respawn. mUsedUp makes that end happen once per life.
 * mState chooses which appear message later viewers get.
 */
#include "GameSrv/world/Gathering.h"

#include <algorithm>
#include <utility>

#include "GameSrv/data/GatheringScript.h"
#include "GameSrv/protocol/GatheringProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/ObjectState.h"
#include "GameSrv/world/PlayerPort.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
// A player gathers within 400 units (kept squared).
constexpr float GATHERING_REACH = 160000.0f;

cBaseObject* FindPlayer(std::uint32_t characterIdx)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return objects != nullptr ? objects->GetObject(eOBJECTTYPE_PLAYER, characterIdx) : nullptr;
}
} // namespace

// Because the object is reused, everything left from the last life is reset here: state, used-up
// mark and gatherers. On false these fields are already overwritten, while mReach is set only on
// success.
bool cGathering::Init(std::uint32_t id, std::uint32_t regenKey, std::uint32_t gatheringIdx, std::uint16_t map,
                      float x, float y, float direction, float value)
{
    SetObjectId(id);
    mRegenKey = regenKey;
    mGatheringIdx = gatheringIdx;
    SetMapIndex(map);
    SetPosition(x, y);
    mDirection = direction;
    mValue = value;
    mState = GATHERING_STATE_ORDINARY;
    mUsedUp = false;
    mGatherers.clear();
    const cGatheringScript* script = GATHERINGSCRIPT;
    mpGatheringInfo = script != nullptr ? script->Find(gatheringIdx) : nullptr;
    if (mpGatheringInfo == nullptr)
        return false;
    cAIManager* ai = AIMANAGER;
    // Without the AI manager the side is 0, so every position except (0, 0) is refused.
    const float side = ai != nullptr ? ai->GetPathMaxSideSize(map) : 0.0f;
    if (x < 0.0f || x > side || y < 0.0f || y > side)
        return false;
    mReach = GATHERING_REACH;
    return true;
}

std::uint32_t cGathering::GetApplySkillIndex() const
{
    return mpGatheringInfo != nullptr ? mpGatheringInfo->mAppliedSkill : 0;
}

// Completion is at due <= clock. With A and B both due at 5000 and the clock at 5010, A is tried
// first; if he no longer gathers he is erased and the loop picks B. At clock 4990 nothing happens.
// Without the player port nobody's state can be confirmed, so each gatherer who is due is dropped.
void cGathering::Update(std::uint32_t, std::uint32_t clock)
{
    const cPlayerPort* port = PLAYERPORT;
    while (!mUsedUp)
    {
        // The earliest due; of equal times the first listed (the earlier starter).
        auto first = std::min_element(mGatherers.begin(), mGatherers.end(),
                                      [](const Gatherer& a, const Gatherer& b) { return a.due < b.due; });
        if (first == mGatherers.end() || first->due > clock)
            return;
        // A gatherer who left the world or no longer gathers (dead, pushed away) cannot win: he is dropped and the
        // next one due may.
        const cBaseObject* player = FindPlayer(first->characterIdx);
        if (player != nullptr && port != nullptr && port->State(*player) == ePLAYER_STATE_GATHERING)
            return GatheringDie(first->characterIdx);
        mGatherers.erase(first);
    }
}

void cGathering::GatheringDie(std::uint32_t winner)
{
    // A second call must do nothing, or the removal and the respawn would be booked twice.
    if (mUsedUp)
        return;
    mUsedUp = true;
    if (winner != 0 && mpGatheringInfo == nullptr)
        cServerLog::WriteLog("cGathering::GatheringDie (mpGatheringInfo == NULL) mGatheringIdx=[%d]", mGatheringIdx);
    // The list is moved out before the players are told, so a call back into this point from
    // EndGathering finds no gatherers and cannot disturb the loop.
    const std::vector<Gatherer> gatherers = std::exchange(mGatherers, {});
    if (cPlayerPort* port = PLAYERPORT)
        for (const Gatherer& gatherer : gatherers)
            if (cBaseObject* player = FindPlayer(gatherer.characterIdx))
                port->EndGathering(*player, *this, gatherer.characterIdx == winner);
    // Sent while the point is still on the grid: the grid finds the players around an object
    // through its node, which RemoveGathering takes away. That method sends no message itself.
    const MsgGatheringId gone{{NM_GATHERING, NM_GATHERING_REMOVE}, GetObjectId()};
    SendToPlayersAround(*this, false, &gone, sizeof(gone));
    if (cGridManager* grid = GRIDMANAGER)
        grid->RemoveGathering(this);
    // The point's own id, map and regen key are still read below, so it must outlive this call.
    if (cObjectManager* objects = OBJECTMANAGER)
        objects->QueueRemoveGathering(GetObjectId());
    if (cAIManager* ai = AIMANAGER)
        ai->InsertReadyGathering(GetObjectId(), GetMapIndex(), mRegenKey);
}

// One entry per player. A repeated start replaces the due time but keeps his place in the list,
// which is what settles equal times.
void cGathering::AddGatherer(std::uint32_t characterIdx, std::uint32_t due)
{
    // Listed still from an earlier start he left without a stop (death, a push): his time runs from this start.
    for (Gatherer& gatherer : mGatherers)
        if (gatherer.characterIdx == characterIdx)
        {
            cServerLog::WriteLog("cGathering::AddGatherPlayer duplicate(%d)", characterIdx);
            gatherer.due = due;
            return;
        }
    mGatherers.push_back({characterIdx, due});
}

bool cGathering::IsGatherer(std::uint32_t characterIdx) const
{
    return std::any_of(mGatherers.begin(), mGatherers.end(),
                       [&](const Gatherer& g) { return g.characterIdx == characterIdx; });
}

// The message goes out even when the player was not listed.
void cGathering::StopGatherer(std::uint32_t characterIdx)
{
    std::erase_if(mGatherers, [&](const Gatherer& g) { return g.characterIdx == characterIdx; });
    const MsgGatheringPlayer stopped{{NM_GATHERING, NM_GATHERING_STOPPED}, characterIdx};
    SendToPlayersAround(*this, false, &stopped, sizeof(stopped));
}

// The value is cut to a whole number for the message: 12.7 is sent as 12.
void cGathering::BuildAppear(std::uint8_t protocol, MsgGatheringAppear& out) const
{
    out = {{NM_GATHERING, protocol}, GetObjectId(), mGatheringIdx, GetX(), GetY(), mDirection,
           static_cast<std::uint32_t>(mValue)};
}

void cGathering::SendAppear()
{
    MsgGatheringAppear appear;
    BuildAppear(NM_GATHERING_APPEAR, appear);
    SendToPlayersAround(*this, false, &appear, sizeof(appear));
}

void cGathering::SendAppearFlag(std::uint8_t flag)
{
    MsgGatheringAppearFlag appear;
    BuildAppear(NM_GATHERING_APPEAR_FLAG, appear.appear);
    appear.flag = flag;
    // Kept for SendAppearTo, which tests it against GATHERING_STATE_ORDINARY. A flag of 2 equals
    // that value, so later viewers would get the plain message.
    mState = flag;
    SendToPlayersAround(*this, false, &appear, sizeof(appear));
}

void cGathering::SendAppearTo(const cBaseObject& viewer, bool)
{
    if (mState == GATHERING_STATE_ORDINARY)
    {
        MsgGatheringAppear appear;
        BuildAppear(NM_GATHERING_SIGHT, appear);
        SendToPlayer(viewer, &appear, sizeof(appear));
        return;
    }
    MsgGatheringAppearFlag appear;
    BuildAppear(NM_GATHERING_SIGHT_STATE, appear.appear);
    appear.flag = mState;
    SendToPlayer(viewer, &appear, sizeof(appear));
}

void cGathering::SendDisappearTo(const cBaseObject& viewer)
{
    SendObjectOut(*this, NM_GATHERING, NM_GATHERING_OUT, viewer);
}
