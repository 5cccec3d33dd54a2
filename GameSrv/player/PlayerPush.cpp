/*
 * Works out how far a straight move may go and throws a character to a given point. The throw runs
 * in a fixed order: the current activity is broken off, the players around are told, then the
 * destination and the push state are set. The two halves do not call each other: the throw takes
 * its point as given and does not test the way to it.
 */
#include "GameSrv/player/PlayerPush.h"

#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/world/ObjectState.h"
#include "GameSrv/world/SkillUsePort.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
constexpr int STEP_TENTHS = 10;
} // namespace

PushPoint FarthestPassable(float x, float y, float stepX, float stepY, const PassableLine& passable)
{
    for (int tenths = STEP_TENTHS; tenths > 0; --tenths)
    {
        // A step of (5, 0) from (10, 0) that is blocked beyond x = 13.2 fails at ten down to seven
        // tenths and passes at six, so the answer is (13, 0).
        const float share = static_cast<float>(tenths) / STEP_TENTHS;
        if (passable(x, y, x + stepX * share, y + stepY * share))
            return {x + stepX * share, y + stepY * share};
    }
    return {x, y};
}

void cPlayerPush::Throw(PushPoint to, std::uint8_t category, std::uint8_t protocol)
{
    // Must run before the state changes below, because Interrupt picks what to cancel from the
    // current state.
    Interrupt();
    const MsgObjectPush push{{category, protocol}, mPlayer.GetObjectKey(), to.x, to.y};
    SendToPlayersAround(mPlayer, false, &push, sizeof(push));
    // Thrown, not walking: he keeps facing where he faced.
    const float facing = mPlayer.GetDirection();
    mPlayer.Movement().SetDestination(to.x, to.y);
    mPlayer.SetDirection(facing);
    mPlayer.States().ChangeState(ePLAYER_STATE_PUSHPULL, 0);
}

void cPlayerPush::Interrupt()
{
    switch (mPlayer.States().GetState())
    {
    case ePLAYER_STATE_GATHERING: mPlayer.Gathering().Cancel(); break;
    // The two waits share the stop state, so the stop sub-state has to tell which one to end.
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
