/*
 * Stops a character on a game master's order and lets him go again, keeping four things in step:
 * the STOP state, its GM sub-state, the end time and invincibility. Freeze sets them after the
 * state machine has agreed, and Release undoes them. Both tell the character first and then the
 * players around him.
 */
#include "GameSrv/player/GMFreeze.h"

#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/ObjectState.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
void Tell(cPlayer& player, std::uint8_t protocol, std::uint32_t code)
{
    const MsgResult result{{NM_CHEAT, protocol}, code};
    SendToPlayer(player, &result, sizeof(result));
}

void TellAround(cPlayer& player, std::uint8_t protocol)
{
    const MsgCheatValue notice{{NM_CHEAT, protocol}, player.GetObjectId()};
    SendToPlayersAround(player, false, &notice, sizeof(notice));
}
} // namespace

bool cGMFreeze::Freeze(std::uint32_t ms)
{
    cPlayerStates& states = mPlayer.States();
    if (!states.IsChangeState(eOBJECT_STATE_STOP, 0) || !states.ChangeState(eOBJECT_STATE_STOP, 0))
    {
        Tell(mPlayer, NM_CHEAT_FROZEN, 1);
        return false;
    }
    states.SetStopState(eSTOP_GM_STOP);
    // 0 is the stop step's "no end"; a freeze always ends.
    const std::uint32_t end = PlayerNow() + ms;
    // The sum may wrap: a clock of 4294967000 plus 296 ms gives 0, which is stored as 1.
    states.SetGMStopEnd(end != 0 ? end : 1);
    mPlayer.Death().SetInvincible(true);
    Tell(mPlayer, NM_CHEAT_FROZEN, 0);
    TellAround(mPlayer, NM_CHEAT_FROZEN_SEEN);
    return true;
}

bool cGMFreeze::Release()
{
    cPlayerStates& states = mPlayer.States();
    // Both state and sub-state must match, so a character stopped for another reason is left
    // alone.
    if (states.GetState() != eOBJECT_STATE_STOP || states.GetStopState() != eSTOP_GM_STOP)
        return false;
    // A refused change is logged but does not end the release, so invincibility and the end time
    // are cleared regardless.
    if (!states.ChangeState(eOBJECT_STATE_IDLE, 0))
        cServerLog::WriteLog("cPlayer::CheatCancelStop[%d][%d,%d] State ERROR", mPlayer.GetCharacterIdx(),
                             states.GetState(), states.GetStopState());
    states.SetStopState(eSTOP_NONE);
    states.SetGMStopEnd(0);
    mPlayer.Death().SetInvincible(false);
    Tell(mPlayer, NM_CHEAT_UNFROZEN, 0);
    TellAround(mPlayer, NM_CHEAT_UNFROZEN_SEEN);
    return true;
}
