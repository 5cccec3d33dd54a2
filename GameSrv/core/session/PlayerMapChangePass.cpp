// A character's map change as the server core runs it: the portal request (NM_PLAYER 8), the tutorial's leave
// request (NM_TUTORIAL 0) and the per-connection pass's step that completes a pending change once none of the
// character's database requests is in flight.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/SkillResults.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/TutorialProtocol.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/social/PartyManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
constexpr auto MAP_CHANGE_REFUSED = static_cast<std::uint32_t>(ePlayerRefusal::Refused);

// A change refused (`code`, NM_PLAYER 9) puts the character back to IDLE; one done on an instanced server moved
// the character already, and the connection goes back to the member's normal channel.
HandlerOutcome MapChangeAnswered(cGameProcess& game, const ClientRequest& request, std::uint32_t code)
{
    cPlayer& player = *request.player;
    if (code != 0)
    {
        game.Sessions().SendResult(request.connection, NM_PLAYER, NM_PLAYER_INFO, code);
        player.MapChange().EndMapChangeState();
        return true;
    }
    if (game.GetServerType() != _E_ST_ID_FIELD_)
    {
        clientInfo& client = request.client;
        client.gotoCID = (game.GetServerNo() << 16) | (static_cast<std::uint32_t>(client.lastChannel) & 0xFFFF);
        client.request.returnChannel = 1;
    }
    return true;
}

// NM_PLAYER 8 portal: u32 portal index -> NM_PLAYER 9 u32 1 on refusal; the character record once moved
HandlerOutcome PlayerMapChange(cGameProcess& game, const ClientRequest& request, const MsgMapChangeReq& message)
{
    return MapChangeAnswered(game, request,
                             request.player->MapChange().MapChange(message.portalIdx) ? 0 : MAP_CHANGE_REFUSED);
}

// NM_USERPORTAL 2 enter a player's portal: u32 portal id -> NM_PLAYER 9 with the code on refusal; the character
// record once moved
HandlerOutcome UserPortalUse(cGameProcess& game, const ClientRequest& request, const MsgUserPortalUseReq& message)
{
    return MapChangeAnswered(game, request,
                             static_cast<std::uint32_t>(request.player->MapChange().ItemMapChange(message.objectId)));
}

constexpr std::uint32_t TUTORIAL_EXIT = 200101;

// NM_TUTORIAL 0 leave the tutorial: no body -> 1 u32 code; the connection goes back to the normal channel
HandlerOutcome TutorialLeave(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    cPlayer& player = *request.player;
    if (!player.MapChange().IsTutorialMap())
        return Refuse(eTutorialLeaveResult::NotInTutorial);
    if (!player.MapChange().MapChangeByTutorial(TUTORIAL_EXIT))
        return Refuse(eTutorialLeaveResult::Refused);
    game.Sessions().SendResult(request.connection, NM_TUTORIAL, NM_TUTORIAL_LEAVE,
                               static_cast<std::uint32_t>(eTutorialLeaveResult::Done));
    return true;
}

constexpr HandlerRow MAP_CHANGE_ROWS[] = {
    MakeRow<PlayerMapChange>(NM_PLAYER, NM_PLAYER_MAP_CHANGE, 0,
                             "NM_PLAYER 8 portal: u32 portal index -> NM_PLAYER 9 (1 refused, else the record)"),
    MakeRow<UserPortalUse>(NM_USERPORTAL, NM_USERPORTAL_USE_REQ, 0,
                           "NM_USERPORTAL 2 enter a portal: u32 portal id -> NM_PLAYER 9 (code, else the record)"),
    MakeRow<TutorialLeave>(NM_TUTORIAL, NM_TUTORIAL_LEAVE_REQ, 0, "NM_TUTORIAL 0 leave the tutorial: no body -> 1"),
};
} // namespace

bool AddMapChangeHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(MAP_CHANGE_ROWS, error);
}

void cGameProcess::MapChangeStep(PerSocketContext* connection, clientInfo& session)
{
    // Only a player noted at the change's start is looked up: most connections have none pending.
    cObjectManager* objects = OBJECTMANAGER;
    if (objects == nullptr || !objects->IsMapChangeNoted(session.characterIdx))
        return;
    cPlayer* player = objects->GetPlayer(session.characterIdx);
    if (player == nullptr || !player->MapChange().IsMapChange())
    {
        objects->DropMapChange(session.characterIdx);
        return;
    }
    if (player->InventoryRequests() != 0 || Word(session.commonDb) != 0 || Word(session.requestDb1) != 0)
        return;
    if (GRIDMANAGER && GRIDMANAGER->RemovePlayer(player))
    {
        session.complete.gameIn = 0;
        player->ClearGameIn();
        player->MapChange().ApplyMapChangePosition();
        session.statusPending = 1;
        player->Sight().SendCharacterInfo(NM_PLAYER, NM_PLAYER_INFO, session.memberIdx,
                                          static_cast<std::uint8_t>(mServerType), player->GetLevel());
        player->Purse().Announce(player->GetObjectType(), player->MoneyNotices());
        session.request.calcAbility = 1;
        session.request.option = 1;
        session.request.inventory = 1;
        session.request.inventoryCooltime = 1;
        session.request.shortcut = 1;
        session.request.quest = 1;
        session.request.title = 1;
        SendSkillList(*this, connection, *player);
        if (cSkillManager* skills = SKILLMANAGER)
            skills->Influences().SendMsgInfluenceToPlayer(*player);
        player->Crafting().SendRecipeLists();
        if (cPartyManager* parties = PARTYMANAGER)
            parties->SendMatch(session.characterIdx);
        objects->SendMsgMonsterModelNumberToPlayer(session.memberIdx, player->GetMapIndex());
        objects->SendMsgNpcModelNumberToPlayer(session.memberIdx, player->GetMapIndex());
        if (!player->States().ChangeState(eOBJECT_STATE_IDLE))
            WriteLog("hero[%d,%d,%d]->MapChange( true ) - ChangeState( eOBJECT_STATE_IDLE ) = false",
                     session.characterIdx, player->States().GetState(), player->States().GetStopState());
        player->MapChange().ResetStance();
    }
    else
        Sessions().SendResult(connection, NM_PLAYER, NM_PLAYER_INFO, MAP_CHANGE_REFUSED);
    player->MapChange().ClearMapChange();
    objects->DropMapChange(session.characterIdx);
    player->MapChange().EndMapChangeState();
}
