// A pending request of the character undone when it changes state, leaves the grid or logs out.
#include "GameSrv/player/Player.h"
#include "GameSrv/world/DuelPort.h"
#include "GameSrv/world/GuildPort.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PartyPort.h"
#include "GameSrv/world/ThemeRoomPort.h"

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
    case eREJECTION_DUEL:
        // The challenger still in the world is told of the refusal.
        if (cDuelPort* duels = DUELPORT;
            duels != nullptr && OBJECTMANAGER != nullptr && OBJECTMANAGER->GetPlayer(Attack().GetDuelPartner()))
            duels->DuelAnswer(0, GetCharacterIdx());
        break;
    case eREJECTION_IN_DUEL: Attack().CancelDuelRequest(); break;
    case eREJECTION_THEME:
        if (cThemeRoomPort* themes = THEMEROOMPORT)
            themes->CancelEntry(*this);
        break;
    // The busy lock has nothing to undo.
    case eREJECTION_LOCK: break;
    default: return;
    }
    States().ClearRequestRejection();
}
