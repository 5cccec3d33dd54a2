// NM_PVP 2 and 4 on a field server: joining and leaving the ready list of the PvP event whose registration is open.
// The database keeps the registrations that the PvP server draws into teams; its answer changes the ready list.
// NM_PVP 24 on a PvP server: a player in no match goes back to his field channel.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/db/PvPRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PvPProtocol.h"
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

constexpr HandlerRow PVP_ROWS[] = {
    MakeRow<ReadyJoin>(NM_PVP, NM_PVP_READY_REQ, 0, "NM_PVP 2 register: no body -> 3 [u32 result]"),
    MakeRow<ReadyLeave>(NM_PVP, NM_PVP_READY_CANCEL_REQ, 0, "NM_PVP 4 withdraw: no body -> 5 [u32 result]"),
    MakeRow<BackToField>(NM_PVP, NM_PVP_BACK_TO_FIELD, 0, "NM_PVP 24 back to the field: no body, no answer"),
};
} // namespace

bool AddPvPHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(PVP_ROWS, error);
}
