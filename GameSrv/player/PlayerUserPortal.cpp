// The portal a character opens (one at a time), and stepping through another player's portal: the map-change gates,
// the portal's admission and reach, then the change as every way completes it on this kind of server.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/UserPortal.h"
#include "GameSrv/world/monster/AIRange.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Beyond the character's radius and the destination's spread radius.
constexpr float USER_PORTAL_REACH = 300.0f;
} // namespace

// Keeps at most one portal per character. Setting a different id queues the removal of the earlier
// portal, setting the same id again leaves it standing, and setting 0 removes the old one and
// records none.
void cPlayerMapChange::SetUserPortal(std::uint32_t portal)
{
    // Portal ids are never reused: an old one that has expired meanwhile is simply not found again.
    if (cObjectManager* objects = OBJECTMANAGER; objects != nullptr && mUserPortal != 0 && mUserPortal != portal)
        objects->QueueRemoveUserPortal(mUserPortal);
    mUserPortal = portal;
}

// The gates run from the character's own state to the portal, its destination and its reach. The
// character is changed only in the server-type switch at the end, so a refusal at an earlier gate
// leaves its position and map-change state as they were.
eUserPortalResult cPlayerMapChange::ItemMapChange(std::uint32_t portalObjectId)
{
    using R = eUserPortalResult;
    if (mMapChange != 0)
    {
        cServerLog::WriteLog("cPlayer::ItemMapChange[%d] mMapChange == true", mPlayer.GetObjectId());
        return R::Refused;
    }
    if (mPlayer.States().IsRequestRejection() || !IsMapChangeState())
        return R::Refused;
    const cGridManager* grid = GRIDMANAGER;
    // A missing grid, an unknown id and an object that is not a user portal all come out as null
    // here, so the three share the NoPortal answer.
    auto* portal = grid != nullptr ? dynamic_cast<cUserPortal*>(grid->GetUserPortal(portalObjectId)) : nullptr;
    if (portal == nullptr)
        return R::NoPortal;
    if (!portal->CanUse(mPlayer.GetCharacterIdx()))
        return R::NotAdmitted;
    const cStageScript* stages = STAGESCRIPT;
    const MapChangePosRecord* position =
        stages != nullptr ? stages->FindMapChangePos(portal->GetDestination()) : nullptr;
    if (position == nullptr)
    {
        cServerLog::WriteLog("cPlayer::ItemMapChange[%d] scriptPos[%d] == NULL", mPlayer.GetObjectId(),
                             portal->GetDestination());
        return R::NoPlace;
    }
    if (position->mMapNumber == 0)
    {
        cServerLog::WriteLog("cPlayer::ItemMapChange[%d] scriptPos[%d].mMapNumber == 0", mPlayer.GetObjectId(),
                             portal->GetDestination());
        return R::NoPlace;
    }
    // The maps are compared first because Within2D measures coordinates only, and equal
    // coordinates on two maps would otherwise count as near. A destination with mRange 150 passes
    // 450 as the extra reach.
    if (portal->GetMapIndex() != mPlayer.GetMapIndex() ||
        !Within2D(&mPlayer, portal, GetContactDistance(&mPlayer, nullptr, position->mRange + USER_PORTAL_REACH)))
        return R::TooFar;
    const MapChangeTarget place{position->mMapNumber, position->mX, position->mY, position->mDirection};
    // The spread point is taken once, so on a field server the point tested by CanStandAt is the
    // very point the character arrives at.
    const MapChangeTarget target = SpreadTarget(place, position->mRange);
    const cWorldServices* game = WorldServices();
    // Without world services the change is handled as on a field server.
    const std::uint32_t serverType = game != nullptr ? game->GetServerType() : _E_ST_ID_FIELD_;
    switch (serverType)
    {
    case _E_ST_ID_FIELD_:
        // Tested before CompleteMapChange, so a blocked arrival point refuses the step and the
        // character stays where it is.
        if (!CanStandAt(target.map, target.x, target.y))
            return R::Refused;
        CompleteMapChange(target, false);
        return R::Done;
    case _E_ST_ID_THEME_:
        MoveAtOnce(target);
        SetMapChangeTarget(target);
        mPlayer.Influences().InfluenceProcessPause();
        return R::Done;
    case _E_ST_ID_TUTORIAL_:
        cServerLog::WriteLog("cPlayer::ItemMapChange[%d] NETWORK2->GetServerType(%d) == _E_ST_ID_TUTORIAL_",
                             mPlayer.GetObjectId(), serverType);
        return R::NoPlace;
    case _E_ST_ID_WAVE_:
        cServerLog::WriteLog("cPlayer::ItemMapChange[%d] NETWORK2->GetServerType(%d) == _E_ST_ID_WAVE_",
                             mPlayer.GetObjectId(), serverType);
        return R::NoPlace;
    default: return R::Refused;
    }
}
