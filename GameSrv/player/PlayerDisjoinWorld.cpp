// The disjoin's wait ended by the frame: the end posts through the member's connection and a refusal is told.
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerDisjoin.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/WorldSend.h"

void StepDisjoin(cPlayer& player, std::uint32_t now)
{
    cPlayerDisjoin& disjoin = player.Disjoin();
    if (!disjoin.IsDue(now))
        return;
    cWorldServices* game = WorldServices();
    cGamePort posts = cGamePort::ForMember(game, player.GetConnectionKey());
    const eDisjoinEndResult result =
        disjoin.End(player.GetItemRequester(game != nullptr ? game->GetServerType() : 0), posts);
    if (result == eDisjoinEndResult::Done)
        return;
    const MsgResult refused{{NM_ITEMEXT, NM_ITEMEXT_DISJOINT_END}, static_cast<std::uint32_t>(result)};
    SendToPlayer(player, &refused, sizeof(refused));
}
