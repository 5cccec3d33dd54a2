// A player's own steps as he enters and leaves the world grid. Objects of other kinds on the player pool (the
// grid's tests place such) have none of them, except the NPC list of their map.
#include "GameSrv/player/Player.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/GuildPort.h"
#include "GameSrv/world/PartyPort.h"

void cGridManager::GameInSteps(cBaseObject* object) const
{
    auto* player = dynamic_cast<cPlayer*>(object);
    if (player == nullptr)
    {
        SendNpcList(object);
        return;
    }
    player->InitGameIn();
    player->SendItemBill();
    SendNpcList(player);
    player->Influences().InfluenceProcessRestart();
    player->Experience().SendSkillPoint();
    if (cPartyPort* parties = PARTYPORT)
    {
        parties->PartyGameIn(player);
        parties->PartyMapIn(player);
    }
    if (cGuildPort* guilds = GUILDPORT)
        guilds->GuildMapIn(player);
    player->SendMonsterAttackCoolTime();
}

void cGridManager::LeaveSteps(cBaseObject* object) const
{
    auto* player = dynamic_cast<cPlayer*>(object);
    if (player == nullptr)
        return;
    if (player->Attack().IsFieldPVPMap())
        player->Attack().ClearFieldPvPLinks();
    player->Trade().CancelItemExchange(0);
    if (cGuildPort* guilds = GUILDPORT)
        guilds->ClearRequest(player);
    player->ItemBillUpdate();
    player->ClearGameIn();
}
