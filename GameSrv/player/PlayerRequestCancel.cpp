// A pending request of the character undone when it changes state, leaves the grid or logs out.
#include "GameSrv/player/Player.h"
#include "GameSrv/world/GuildPort.h"
#include "GameSrv/world/PartyPort.h"

void cPlayer::CancelRequest()
{
    switch (States().GetRequestRejection())
    {
    case eREJECTION_PARTY:
        if (cPartyPort* parties = PARTYPORT)
            parties->CancelInvite(GetCharacterIdx());
        break;
    case eREJECTION_GUILD:
        if (cGuildPort* guilds = GUILDPORT)
            guilds->ClearRequest(this);
        break;
    case eREJECTION_EXCHANGE: Trade().CancelExchangeAsk(); break;
    // The busy lock has nothing to undo; the duels and the theme room's entry are undone by their features.
    case eREJECTION_LOCK:
    case eREJECTION_DUEL_ASKED:
    case eREJECTION_DUEL:
    case eREJECTION_THEME: break;
    default: return;
    }
    States().ClearRequestRejection();
}
