// The ways a character leaves its map: portals, quests, the tutorial's exit, game-master moves and the PvP room.
// Each checks the shared gates, then either leaves a pending change that the per-connection pass completes (field
// servers) or, on theme servers, moves the character at once and sends its connection back to its normal channel.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Bounds for CheatMapChange: a field server takes maps 1 to 22, both included, while the other
// server types take anything below INSTANCED_MAP_LIMIT.
constexpr std::uint16_t FIELD_MAP_MIN = 1;
constexpr std::uint16_t FIELD_MAP_MAX = 22;
constexpr std::uint16_t INSTANCED_MAP_LIMIT = 4096;
// Exclusive, so 4096 is the highest room. This also keeps a room number within the 16 bits of a
// target's map field.
constexpr std::uint32_t ROOM_LIMIT = 4097;
// A radius must be larger than this before SpreadTarget moves a point at all.
constexpr float SPREAD_FROM = 5.0f;
constexpr int SPREAD_TRIES = 5;
// The stage position a theme server uses for portals of type 0, in place of the portal's own
// target.
constexpr std::uint32_t RETURN_POINT = 200101;

// Without world services the server counts as a field server, so callers take the field branch.
std::uint32_t ServerType()
{
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetServerType() : _E_ST_ID_FIELD_;
}

// Coordinates that are no number would poison every distance computed from them: refused outright.
bool Finite(float x, float y)
{
    return std::isfinite(x) && std::isfinite(y);
}

// 0 <= x, y <= the side of the map's navigation field (any point while no field is loaded).
bool WithinMap(std::uint16_t map, float x, float y)
{
    cAIManager* ai = AIMANAGER;
    if (ai == nullptr)
        return true;
    const float side = ai->GetPathMaxSideSize(map);
    return x >= 0.0f && y >= 0.0f && x <= side && y <= side;
}

std::minstd_rand& SpreadDraws()
{
    // Seeded once, on the first call, and then shared by every spread, so successive draws
    // continue one sequence.
    static std::minstd_rand draws{std::random_device{}()};
    return draws;
}
} // namespace

// The gates are a change already pending, a state that rejects requests and, only when `trial` is
// set, a running auto trial. InDunMapChange passes false, so an auto trial does not stop it.
bool cPlayerMapChange::MapChangeGatesOpen(bool trial) const
{
    return mMapChange == 0 && !mPlayer.States().IsRequestRejection() && !(trial && mPlayer.mTrial.IsAutoTrial());
}

// STOP is not among these states. A character still talking to an NPC fails here unless
// EndNpcTalkForMapChange ran first.
bool cPlayerMapChange::IsMapChangeState() const
{
    switch (mPlayer.mExr.state)
    {
    case eOBJECT_STATE_IDLE:
    case eOBJECT_STATE_MOVE:
    case ePLAYER_STATE_SITDOWN:
    case ePLAYER_STATE_ITEMPICK: return true;
    default: return false;
    }
}

bool cPlayerMapChange::CanStandAt(std::uint16_t map, float x, float y) const
{
    cAIManager* ai = AIMANAGER;
    // The number check comes first so that the navigation lookup never gets a NaN or an infinity.
    // Without an AI manager any finite point passes.
    return Finite(x, y) && (ai == nullptr || ai->IsPossible(map, x, y, mPlayer.GetObjectKey()));
}

// Picks a random point around the target so that arriving characters do not all stand on one spot.
// Only field servers spread; elsewhere the target comes back unchanged.
MapChangeTarget cPlayerMapChange::SpreadTarget(const MapChangeTarget& target, float radius) const
{
    // Written as a negated comparison so that a NaN radius also returns here. The upper bound
    // keeps the cast to an integer in range, and since the radius exceeds 5, `r` is at least 5 and
    // the modulo never divides by zero.
    if (ServerType() != _E_ST_ID_FIELD_ || !(radius > SPREAD_FROM) || radius >= 2147483647.0f)
        return target;
    const auto r = static_cast<std::uint32_t>(radius);
    std::minstd_rand& draws = SpreadDraws();
    for (int i = 0; i < SPREAD_TRIES; ++i)
    {
        MapChangeTarget point = target;
        // The difference of two draws lies between -(r-1) and r-1 and favours the middle. A radius
        // of 6.5 gives r = 6 and offsets of -5 to 5; draws of 4 and 1 move the point by 3.
        point.x += static_cast<float>(draws() % r) - static_cast<float>(draws() % r);
        point.y += static_cast<float>(draws() % r) - static_cast<float>(draws() % r);
        if (CanStandAt(point.map, point.x, point.y))
            return point;
    }
    // After five blocked points the centre is returned without a check of its own, so the caller
    // has to test it.
    return target;
}

// Leaves the change pending: the character keeps its map and position until ApplyMapChangePosition
// runs. Influences are paused meanwhile, and the stop state set here is cleared again by
// EndMapChangeState.
void cPlayerMapChange::CompleteMapChange(const MapChangeTarget& target, bool stopState13)
{
    SetMapChangePending();
    SetMapChangeTarget(target);
    mPlayer.Influences().InfluenceProcessPause();
    if (stopState13)
        mPlayer.mExr.stopState = eSTOP_MAP_CHANGE;
}

// The flag closes the gates of every map change in this class, so a second one cannot start while
// this is pending. It is set even when there is no object manager to note it.
void cPlayerMapChange::SetMapChangePending()
{
    mMapChange = 1;
    if (cObjectManager* objects = OBJECTMANAGER)
        objects->NoteMapChange(mPlayer.GetObjectId());
}

// Moves the character in this call and leaves no change pending: the flag and the instanced mode
// are both cleared. Callers store the target, pause the influences and set the stop state
// themselves.
void cPlayerMapChange::MoveAtOnce(const MapChangeTarget& target)
{
    mInstancedMode = false;
    mMapChange = 0;
    mPlayer.SetMapIndex(target.map);
    mPlayer.SetPosition(target.x, target.y);
    // The walk destination is set to the new position; otherwise the movement would still aim at a
    // point of the old map.
    mPlayer.mMovement.SetDestination(target.x, target.y);
    mPlayer.mDirection = target.direction;
    SetReturnPosition(target.map, target.x, target.y);
}

// This refers to the member itself, so a caller that needs the target beyond the next change must
// copy it.
const MapChangeTarget& cPlayerMapChange::GetMapChangeTarget() const
{
    return mMapChangeTarget;
}

void cPlayerMapChange::ResetStance()
{
    mPlayer.mExr.stance = 0;
}

// The stop state is cleared even when the character is already IDLE, because CompleteMapChange
// sets it without changing the state.
void cPlayerMapChange::EndMapChangeState()
{
    if (mPlayer.mExr.state != eOBJECT_STATE_IDLE)
        mPlayer.States().ChangeState(eOBJECT_STATE_IDLE);
    mPlayer.mExr.stopState = eSTOP_NONE;
}

// The move that a pending change put off. Unlike MoveAtOnce it touches neither the pending flag,
// the instanced mode nor the return position.
void cPlayerMapChange::ApplyMapChangePosition()
{
    const MapChangeTarget target = mMapChangeTarget;
    mPlayer.SetMapIndex(target.map);
    mPlayer.SetPosition(target.x, target.y);
    mPlayer.mMovement.SetDestination(target.x, target.y);
    mPlayer.mDirection = target.direction;
}

// Does nothing unless the character is stopped by an NPC talk. Then it drops the NPC, returns to
// IDLE and tells the client the talk is over, so that IsMapChangeState can pass afterwards.
void cPlayerMapChange::EndNpcTalkForMapChange()
{
    if (mPlayer.mExr.state != eOBJECT_STATE_STOP || mPlayer.mExr.stopState != eSTOP_NPC_TALK)
        return;
    mPlayer.SetNpcIdx(0);
    mPlayer.States().ChangeState(eOBJECT_STATE_IDLE);
    mPlayer.mExr.stopState = eSTOP_NONE;
    const MsgHead ack{NM_NPC, NM_NPC_TALK_END};
    mPlayer.SendSelf(&ack, sizeof(ack));
}

// The switch only works out a destination for the server type; the checks after it are shared, and
// nothing on the character changes before they pass.
bool cPlayerMapChange::MapChange(std::uint32_t portalIdx)
{
    if (!MapChangeGatesOpen(true))
        return false;
    cStageScript* stages = STAGESCRIPT;
    const MapChangePosRecord* portal = stages != nullptr ? stages->FindMapChangePos(portalIdx) : nullptr;
    if (portal == nullptr)
    {
        cServerLog::WriteLog("cPlayer::MapChange sStageChangePos is null[%d]", portalIdx);
        return false;
    }
    const std::uint32_t serverType = ServerType();
    MapPosition destination{};
    switch (serverType)
    {
    case _E_ST_ID_FIELD_:
    {
        // A field portal leads to another position record. Its map must have data, since the level
        // rule below is read from there.
        const MapChangePosRecord* target = portal->mTargetInfo;
        if (target == nullptr)
        {
            cServerLog::WriteLog("cPlayer::MapChange pPos->mTargetInfo fail(%d)", portalIdx);
            return false;
        }
        const MapDataRecord* mapData = stages->GetMapData(target->mMapNumber, 0);
        if (mapData == nullptr)
        {
            cServerLog::WriteLog("cPlayer::MapChange GetMapFolderIdx fail(%d)", target->mMapNumber);
            return false;
        }
        // Only PvP field maps have this limit. With a lowest level of 30, a level 29 character is
        // refused and a level 30 one passes.
        if (mapData->mFieldPvP && mapData->mLowestLevel > mPlayer.mCharacter.level)
            return false;
        destination = stages->GetPortalDestination(mPlayer.GetX(), mPlayer.GetY(), mPlayer.GetMapIndex(),
                                                   mPlayer.GetObjectRadius(), portalIdx);
        break;
    }
    // Type 0 goes to the fixed return point and type 1 to the portal's own target id; other types
    // are refused.
    case _E_ST_ID_THEME_:
        if (portal->mPortalType == 0)
        {
            cServerLog::WriteLog("cPlayer::MapChange ePORTALGENTYPE_TELEPORT _E_ST_ID_THEME_[%d,%d,%d]", portalIdx,
                                 mPlayer.GetObjectId(), mPlayer.GetMapIndex());
            destination = stages->GetMapChangePos(RETURN_POINT);
        }
        else if (portal->mPortalType == 1)
            destination = stages->GetMapChangePos(portal->mTargetId);
        else
        {
            // Theme rooms and their next positions come with the theme manager.
            cServerLog::WriteLog(
                "cPlayer::MapChange ePORTALGENTYPE_NORMALCALL _E_ST_ID_THEME_ pTheme == NULL [%d,%d,%d]", portalIdx,
                mPlayer.GetObjectId(), mPlayer.GetMapIndex());
            return false;
        }
        break;
    case _E_ST_ID_TUTORIAL_:
        cServerLog::WriteLog("cPlayer::MapChange _E_ST_ID_TUTORIAL_[%d,%d,%d]", portalIdx, mPlayer.GetObjectId(),
                             mPlayer.GetMapIndex());
        return false;
    case _E_ST_ID_PVP_:
        // A PvP server plays one map: the portal leads nowhere else.
        return false;
    default:
        cServerLog::WriteLog("cPlayer::MapChange NETWORK2->GetServerType() default [%d,%d,%d]", portalIdx,
                             mPlayer.GetObjectId(), mPlayer.GetMapIndex());
        return false;
    }
    // Map 0 stands for no destination. This one test covers the results of both the field and the
    // theme branch.
    if (destination.mMap == 0 || !IsMapChangeState() || !Finite(destination.mX, destination.mY))
        return false;
    const MapChangeTarget target{destination.mMap, destination.mX, destination.mY, destination.mDirection};
    if (serverType == _E_ST_ID_FIELD_)
    {
        CompleteMapChange(target, true);
        return true;
    }
    // MoveAtOnce clears the pending flag, so a theme change is finished here. The target, the
    // pause and the stop state are set by hand because CompleteMapChange would mark the change as
    // pending.
    MoveAtOnce(target);
    SetMapChangeTarget(target);
    mPlayer.Influences().InfluenceProcessPause();
    mPlayer.mExr.stopState = eSTOP_MAP_CHANGE;
    return true;
}

// Moves the character to a stage position for a quest, spread over the position's range on field
// servers. Field servers leave the change pending, theme servers move at once, and the other types
// refuse.
bool cPlayerMapChange::QuestMapChange(std::uint32_t positionIdx)
{
    if (mMapChange != 0)
    {
        cServerLog::WriteLog("cPlayer::QuestMapChange[%d,%d] mMapChange == true", mPlayer.GetObjectId(), positionIdx);
        return false;
    }
    if (mPlayer.States().IsRequestRejection())
    {
        cServerLog::WriteLog("cPlayer::QuestMapChange[%d,%d] IsRequestRejection == true", mPlayer.GetObjectId(),
                             positionIdx);
        return false;
    }
    // Must come before the state test, which a talking character would fail. The talk stays ended
    // even if a later check refuses the change.
    EndNpcTalkForMapChange();
    if (!IsMapChangeState())
    {
        cServerLog::WriteLog("cPlayer::QuestMapChange[%d] IsChangeState( eOBJECT_STATE_MOVE ) == false",
                             mPlayer.GetObjectId());
        return false;
    }
    cStageScript* stages = STAGESCRIPT;
    const MapChangePosRecord* position = stages != nullptr ? stages->FindMapChangePos(positionIdx) : nullptr;
    if (position == nullptr)
    {
        cServerLog::WriteLog("cPlayer::QuestMapChange[%d] scriptPos == NULL", mPlayer.GetObjectId());
        return false;
    }
    if (position->mMapNumber == 0)
    {
        cServerLog::WriteLog("cPlayer::QuestMapChange[%d] scriptPos.mMapNumber == 0", mPlayer.GetObjectId());
        return false;
    }
    const MapChangeTarget place{position->mMapNumber, position->mX, position->mY, position->mDirection};
    const MapChangeTarget target = SpreadTarget(place, position->mRange);
    switch (ServerType())
    {
    case _E_ST_ID_FIELD_:
        // Needed although SpreadTarget tests its random points, because it hands back the untested
        // centre when it does not spread or when all five tries fail.
        if (!CanStandAt(target.map, target.x, target.y))
        {
            cServerLog::WriteLog("cPlayer::QuestMapChange[%d] return false", mPlayer.GetObjectId());
            return false;
        }
        CompleteMapChange(target, true);
        if (mPlayer.mExr.hp == 10)
            cServerLog::WriteLog("cPlayer::QuestMapChange hero->GetHP(%d,%d,%d,%d %d,%d,%.2f,%.2f) == 10",
                                 mPlayer.GetObjectId(), mPlayer.mExr.hp, mPlayer.mExr.maxHp, mPlayer.mExr.state,
                                 mPlayer.mExr.stopState, target.map, static_cast<double>(target.x),
                                 static_cast<double>(target.y));
        return true;
    case _E_ST_ID_THEME_:
        MoveAtOnce(target);
        SetMapChangeTarget(target);
        mPlayer.Influences().InfluenceProcessPause();
        mPlayer.mExr.stopState = eSTOP_MAP_CHANGE;
        return true;
    case _E_ST_ID_TUTORIAL_:
        cServerLog::WriteLog("cPlayer::QuestMapChange[%d] NETWORK2->GetServerType() == _E_ST_ID_TUTORIAL_",
                             mPlayer.GetObjectId());
        return false;
    case _E_ST_ID_WAVE_:
        cServerLog::WriteLog("cPlayer::QuestMapChange[%d] NETWORK2->GetServerType() == _E_ST_ID_WAVE_",
                             mPlayer.GetObjectId());
        return false;
    default: return false;
    }
}

// Leaves by a stage position and asks for the connection's return channel. The position is used as
// stored, without a spread or a standing test.
bool cPlayerMapChange::MapChangeByTutorial(std::uint32_t positionIdx)
{
    if (mMapChange != 0)
    {
        cServerLog::WriteLog("cPlayer::MapChangeByTutorial[%d,%d] mMapChange == true", mPlayer.GetObjectId(),
                             positionIdx);
        return false;
    }
    if (mPlayer.States().IsRequestRejection())
    {
        cServerLog::WriteLog("cPlayer::MapChangeByTutorial[%d,%d] IsRequestRejection == true", mPlayer.GetObjectId(),
                             positionIdx);
        return false;
    }
    EndNpcTalkForMapChange();
    if (!IsMapChangeState())
    {
        cServerLog::WriteLog("cPlayer::MapChangeByTutorial[%d] IsChangeState( eOBJECT_STATE_MOVE ) == false",
                             mPlayer.GetObjectId());
        return false;
    }
    cStageScript* stages = STAGESCRIPT;
    const MapChangePosRecord* position = stages != nullptr ? stages->FindMapChangePos(positionIdx) : nullptr;
    if (position == nullptr)
    {
        cServerLog::WriteLog("cPlayer::MapChangeByTutorial[%d] scriptPos == NULL", mPlayer.GetObjectId());
        return false;
    }
    if (position->mMapNumber == 0)
    {
        cServerLog::WriteLog("cPlayer::MapChangeByTutorial[%d] scriptPos.mMapNumber == 0", mPlayer.GetObjectId());
        return false;
    }
    cWorldServices* game = WorldServices();
    // Asked last, once the gates, the state and the position have passed. If the request fails,
    // the character has not been moved and its influences still run.
    if (game == nullptr || !game->RequestReturnChannel(mPlayer.GetConnectionKey()))
        return false;
    mPlayer.Influences().InfluenceProcessPause();
    const MapChangeTarget target{position->mMapNumber, position->mX, position->mY, position->mDirection};
    MoveAtOnce(target);
    mPlayer.mExr.stopState = eSTOP_MAP_CHANGE;
    SetMapChangeTarget(target);
    return true;
}

// Like MapChangeByTutorial, but the place comes from the caller instead of the stage script. The
// map number is not looked up, and the direction is 0.
bool cPlayerMapChange::GMMapChangeByTutorial(std::uint16_t map, float x, float y)
{
    if (mMapChange != 0)
    {
        cServerLog::WriteLog("cPlayer::GMMapChangeByTutorial[%d,%d] mMapChange == true", mPlayer.GetObjectId(), map);
        return false;
    }
    if (mPlayer.States().IsRequestRejection())
    {
        cServerLog::WriteLog("cPlayer::GMMapChangeByTutorial[%d,%d] IsRequestRejection == true", mPlayer.GetObjectId(),
                             map);
        return false;
    }
    EndNpcTalkForMapChange();
    if (!IsMapChangeState())
    {
        cServerLog::WriteLog("cPlayer::GMMapChangeByTutorial[%d] IsChangeState( eOBJECT_STATE_MOVE ) == false",
                             mPlayer.GetObjectId());
        return false;
    }
    cWorldServices* game = WorldServices();
    // The order matters: coordinates that are no number stop here before a return channel is
    // requested.
    if (!Finite(x, y) || game == nullptr || !game->RequestReturnChannel(mPlayer.GetConnectionKey()))
        return false;
    mPlayer.Influences().InfluenceProcessPause();
    const MapChangeTarget target{map, x, y, 0.0f};
    MoveAtOnce(target);
    mPlayer.mExr.stopState = eSTOP_MAP_CHANGE;
    SetMapChangeTarget(target);
    return true;
}

// Checks the map range, the map's bounds and the character's state, then leaves a pending change
// on every server type. It sets no stop state, unlike CompleteMapChange.
bool cPlayerMapChange::CheatMapChange(std::uint16_t map, float x, float y)
{
    if (!MapChangeGatesOpen(true) || !Finite(x, y))
        return false;
    const bool field = ServerType() == _E_ST_ID_FIELD_;
    if (field ? (map < FIELD_MAP_MIN || map > FIELD_MAP_MAX) : map >= INSTANCED_MAP_LIMIT)
        return false;
    if (!WithinMap(map, x, y) || !IsMapChangeState())
        return false;
    // Coordinates that truncate to 0 on both axes ask for the map's first start position: (0.4,
    // 0.9) does, (0, 5) does not. A map without start positions refuses the change. The start
    // point replaces x and y after the bounds test and is not tested itself.
    if (static_cast<std::int32_t>(x) == 0 && static_cast<std::int32_t>(y) == 0)
    {
        cStageScript* stages = STAGESCRIPT;
        if (stages == nullptr)
            return false;
        const std::vector<const MapChangePosRecord*>& starts = stages->GetStartPosList(map);
        if (starts.empty())
            return false;
        x = starts.front()->mX;
        y = starts.front()->mY;
    }
    SetMapChangeTarget(MapChangeTarget{map, x, y, 0.0f});
    mPlayer.Influences().InfluenceProcessPause();
    SetMapChangePending();
    return true;
}

// Enters an instanced room. The room number and the map are two separate values: the bounds are
// tested against the map, while the target carries the room.
bool cPlayerMapChange::InDunMapChange(std::uint32_t room, std::uint16_t map, float x, float y)
{
    if (!MapChangeGatesOpen(false) || room >= ROOM_LIMIT || !Finite(x, y))
        return false;
    if (!WithinMap(map, x, y) || !IsMapChangeState())
        return false;
    // The room goes into the target's map field. The limit above keeps it at 4096 or less, so the
    // cast loses nothing.
    SetMapChangeTarget(MapChangeTarget{static_cast<std::uint16_t>(room), x, y, 0.0f});
    mPlayer.Influences().InfluenceProcessPause();
    mPlayer.Attack().SetPvPDMIdx(room);
    // The mode and the shown map keep the real map beside the room number. A later MoveAtOnce
    // switches the mode off again.
    mInstancedMode = true;
    mShownMap = map;
    // Set last, when the target, the room and the shown map are in place for whoever completes the
    // change.
    SetMapChangePending();
    return true;
}
