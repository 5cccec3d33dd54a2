/*
 * Throws a living character out of a shutting door's four-cornered area by working out a step from
 * his facing angle, shortening it to what the room allows and handing the end point to the push
 * code.
 */
#include "GameSrv/player/DoorKnockBack.h"

#include <cmath>

#include "GameSrv/data/Geometry.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/world/ObjectState.h"

bool cDoorKnockBack::OutOf(const DoorPosRecord& door, const PassableLine& passable)
{
    const std::uint8_t state = mPlayer.States().GetState();
    const float x = mPlayer.GetX();
    const float y = mPlayer.GetY();
    if (state == eOBJECT_STATE_DIE || state == ePLAYER_STATE_PUSHPULL || IsPointOutsidePolygon(door.mArea, 4, x, y))
        return false;
    // The facing angle points from the faced point to him: the step goes the other way.
    const float facing = mPlayer.GetDirection();
    // At angle 0 the full step is (0, -350); at a quarter turn it is (-350, 0).
    const PushPoint to = FarthestPassable(x, y, -DOOR_KNOCK_BACK * std::sin(facing),
                                          -DOOR_KNOCK_BACK * std::cos(facing), passable);
    cPlayerPush(mPlayer).Throw(to, NM_PLAYEREXT, NM_PLAYEREXT_DOOR_PUSH);
    return true;
}
