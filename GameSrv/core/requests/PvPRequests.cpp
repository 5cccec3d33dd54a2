// NM_PVP 2 and 4 on a field server: joining and leaving the ready list of the PvP event whose registration is open.
// The database keeps the registrations that the PvP server draws into teams; its answer changes the ready list.
// NM_PVP 24 on a PvP server: a player in no match goes back to his field channel. NM_PVP 19, 22 and 30: a member's
// revival, leave and kick vote in his death match; NM_PVP 40 the revival on a field-PvP map.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/db/PvPRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/social/BaseDeathMatch.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PVPManager.h"

namespace
{
// The PvP channel whose registration is open to the player's level; 0 when none is.
std::uint16_t OpenPvPChannel(cGameProcess& game, const cPlayer& player)
{
    const cPVPManager* pvp = PVPMANAGER;
    const cPvPField& field = game.Link().PvPField();
    if (pvp == nullptr || pvp->FindLevelBracket(player.Character().GetCharacterRecord().level) != 0 || !field.IsRegistrationOpen())
        return 0;
    return field.Entry().pvpChannel;
}

// 2 register: no body -> 3 [u32 result] once the database answered
HandlerOutcome ReadyJoin(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    const cPlayer& player = *request.player;
    const std::uint16_t pvpChannel = OpenPvPChannel(game, player);
    if (pvpChannel == 0)
        return Refuse(ePvPReadyResult::Refused);
    sPvPUserInsertRecord insert{};
    insert.pvpChannel = static_cast<std::int16_t>(pvpChannel);
    insert.channel = static_cast<std::int16_t>(game.GetChannelNo());
    insert.characterIdx = static_cast<std::int32_t>(player.GetCharacterIdx());
    insert.level = static_cast<std::int8_t>(player.Character().GetCharacterRecord().level);
    insert.result = -1;
    game.PostRequest<SQL_GAME_PROCESS_PVP_USER_INSERT>(request.connection, insert);
    return true;
}

// 4 withdraw: no body -> 5 [u32 result] once the database answered
HandlerOutcome ReadyLeave(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    const cPlayer& player = *request.player;
    const std::uint16_t pvpChannel = OpenPvPChannel(game, player);
    if (pvpChannel == 0)
        return Refuse(ePvPReadyResult::Refused);
    const sPvPUserDeleteRecord remove{static_cast<std::int16_t>(pvpChannel), {},
                                      static_cast<std::int32_t>(player.GetCharacterIdx()), -1};
    game.PostRequest<SQL_GAME_PROCESS_PVP_USER_DELETE>(request.connection, remove);
    return true;
}

// 24 back to the field: no body; no answer, the hand-over follows
HandlerOutcome BackToField(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    if (game.GetServerType() == _E_ST_ID_PVP_ && request.player->Attack().GetPvPDMIdx() == 0)
        game.RequestReturnChannel(request.client.memberIdx);
    return true;
}

cBaseDeathMatch* MatchOf(cGameProcess& game, const cPlayer& player)
{
    cPVPManager* pvp = PVPMANAGER;
    if (pvp == nullptr || game.GetServerType() != _E_ST_ID_PVP_)
        return nullptr;
    return dynamic_cast<cBaseDeathMatch*>(pvp->GetPvPObject(player.Attack().GetPvPDMIdx()));
}

// 19 revive in the match: no body; the revival's own messages
HandlerOutcome MatchResurrection(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    cPlayer& player = *request.player;
    if (MatchOf(game, player) == nullptr)
        cServerLog::WriteLog("NM_PVP_RESURRECTION_REQ pDM[%d,%d,%d,%d] == NULL", player.GetObjectId(),
                             player.States().GetState(), player.States().GetStopState(), player.Attack().GetPvPDMIdx());
    else
        player.Death().PvPResurrection(true);
    return true;
}

// 22 leave the match: no body; the move back to the field follows
HandlerOutcome MatchLeave(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    cPlayer& player = *request.player;
    cBaseDeathMatch* match = MatchOf(game, player);
    if (match == nullptr)
    {
        cServerLog::WriteLog("NM_PVP_END_DM_REQ pDM[%d,%d] == NULL", player.GetObjectId(), player.Attack().GetPvPDMIdx());
        return true;
    }
    match->EndDMReq(player.GetObjectId(), player.Character().GetExrInfo().pvpTeam);
    request.client.complete.pvpJoin = 0;
    game.RequestReturnChannel(request.client.memberIdx);
    return true;
}

// 30 kick vote: the team-mate's name -> 31 [u32 code] (0 from the match itself)
HandlerOutcome KickVote(cGameProcess& game, const ClientRequest& request, const MsgPvPName& message)
{
    cPlayer& voter = *request.player;
    // A name that does not end within its slot names nobody.
    if (std::char_traits<char16_t>::find(message.name, CHARACTER_NAME_UNITS, u'\0') == nullptr)
        return Refuse(ePvPKickResult::Refused);
    cBaseDeathMatch* match = MatchOf(game, voter);
    const cObjectManager* objects = OBJECTMANAGER;
    cPlayer* target = objects != nullptr ? objects->GetPlayerByName(message.name) : nullptr;
    if (match == nullptr || target == nullptr || target == &voter || !target->IsGameIn())
        return Refuse(ePvPKickResult::Refused);
    const std::uint32_t code = match->KickVote(voter, *target);
    if (code != 0)
        return HandlerOutcome::Refuse(static_cast<ePvPKickResult>(code));
    return true;
}

// 40 revive on a field-PvP map: no body; the revival's own messages
HandlerOutcome MapResurrection(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    request.player->Death().PVPMapResurrection();
    return true;
}

constexpr HandlerRow PVP_ROWS[] = {
    MakeRow<ReadyJoin>(NM_PVP, NM_PVP_READY_REQ, 0, "NM_PVP 2 register: no body -> 3 [u32 result]"),
    MakeRow<ReadyLeave>(NM_PVP, NM_PVP_READY_CANCEL_REQ, 0, "NM_PVP 4 withdraw: no body -> 5 [u32 result]"),
    MakeRow<MatchResurrection>(NM_PVP, NM_PVP_RESURRECTION_REQ, 0, "NM_PVP 19 revive in the match: no body"),
    MakeRow<MatchLeave>(NM_PVP, NM_PVP_LEAVE_REQ, 0, "NM_PVP 22 leave the match: no body, no answer"),
    MakeRow<BackToField>(NM_PVP, NM_PVP_BACK_TO_FIELD, 0, "NM_PVP 24 back to the field: no body, no answer"),
    MakeRow<KickVote>(NM_PVP, NM_PVP_KICK_VOTE_REQ, 0, "NM_PVP 30 kick vote: name -> 31 [u32 code]"),
    MakeRow<MapResurrection>(NM_PVP, NM_PVP_MAP_RESURRECTION_REQ, 0, "NM_PVP 40 revive on a field-PvP map: no body"),
};
} // namespace

bool AddPvPHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(PVP_ROWS, error);
}
