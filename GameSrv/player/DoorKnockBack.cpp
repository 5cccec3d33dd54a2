#include "GameSrv/player/DoorKnockBack.h"

#include <cmath>

#include "GameSrv/data/Geometry.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "GameSrv/world/ObjectState.h"
#include "GameSrv/world/SkillUsePort.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
constexpr int STEP_TENTHS = 10;
} // namespace

bool cDoorKnockBack::OutOf(const DoorPosRecord& door, const PassableLine& passable)
{
    const std::uint8_t state = mPlayer.States().GetState();
    const float x = mPlayer.GetX();
    const float y = mPlayer.GetY();
    if (state == eOBJECT_STATE_DIE || state == ePLAYER_STATE_PUSHPULL || IsPointOutsidePolygon(door.mArea, 4, x, y))
        return false;
    // The facing angle points from the faced point to him: the step goes the other way.
    const float facing = mPlayer.GetDirection();
    const float stepX = -DOOR_KNOCK_BACK * std::sin(facing);
    const float stepY = -DOOR_KNOCK_BACK * std::cos(facing);
    float toX = x;
    float toY = y;
    for (int tenths = STEP_TENTHS; tenths > 0; --tenths)
    {
        const float share = static_cast<float>(tenths) / STEP_TENTHS;
        if (passable(x, y, x + stepX * share, y + stepY * share))
        {
            toX = x + stepX * share;
            toY = y + stepY * share;
            break;
        }
    }
    Interrupt();
    const MsgObjectPush push{{NM_PLAYEREXT, NM_PLAYEREXT_DOOR_PUSH}, mPlayer.GetObjectKey(), toX, toY};
    SendToPlayersAround(mPlayer, false, &push, sizeof(push));
    mPlayer.Movement().SetDestination(toX, toY);
    mPlayer.SetDirection(facing);
    mPlayer.States().ChangeState(ePLAYER_STATE_PUSHPULL, 0);
    return true;
}

void cDoorKnockBack::Interrupt()
{
    switch (mPlayer.States().GetState())
    {
    case ePLAYER_STATE_GATHERING: mPlayer.Gathering().Cancel(); break;
    case eOBJECT_STATE_STOP:
        if (mPlayer.States().GetStopState() == eSTOP_ENCHANT)
            mPlayer.Enhance().Stop();
        else if (mPlayer.States().GetStopState() == eSTOP_MIX)
            mPlayer.Crafting().Stop();
        break;
    case eOBJECT_STATE_ATTACK:
        if (cSkillUsePort* skills = SKILLUSEPORT)
            skills->CastSkillCancel(mPlayer.GetObjectKey(), 0, 0);
        break;
    default: break;
    }
}
