// A pending request of the character undone when it changes state, leaves the grid or logs out.
#include "GameSrv/player/Player.h"
#include "GameSrv/world/GuildPort.h"
#include "GameSrv/world/PartyPort.h"

void cPlayer::CancelRequest()
{
    switch (mRejection)
    {
    case eREJECTION_DUEL_ASKED: CancelDuelRequest(); break;
    case eREJECTION_PARTY:
        if (cPartyPort* parties = PARTYPORT)
            parties->CancelInvite(GetCharacterIdx());
        break;
    case eREJECTION_GUILD:
        if (cGuildPort* guilds = GUILDPORT)
            guilds->ClearRequest(this);
        break;
    case eREJECTION_EXCHANGE: CancelExchangeAsk(); break;
    // The busy lock has nothing to undo; the duel asked of the character and the theme room's entry are undone by
    // their features, which are not built yet.
    case eREJECTION_LOCK:
    case eREJECTION_DUEL:
    case eREJECTION_THEME: break;
    default: return;
    }
    mRejection = eREJECTION_NONE;
}
