// The anti-macro trial's NM_PLAYER rows: the accusation (115), the answer (118) and a new picture (121); the
// character's side of it is its trial component (player/PlayerTrial.cpp).
#include "GameSrv/core/requests/PlayerTrial.h"

#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerTrial.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/core/database/PlayerOf.h"

namespace
{
// NM_PLAYER 115 accuse: u32 target id -> NM_PLAYER 116 now on a refusal, else once the check is answered
HandlerOutcome TrialRequest(cGameProcess& game, const ClientRequest& request, const MsgTrialReq& message)
{
    cPlayer* target = PlayerOf(message.targetIdx);
    std::uint32_t code = TRIAL_REFUSED;
    // Nobody accuses himself.
    if (target && target != request.player && !request.client.commonDb.trial)
    {
        PerSocketContext* targetConnection = game.SocketContextPool().FindSocketContext(target->GetConnectionKey());
        if (targetConnection && game.Sessions().Session(targetConnection).slevel == 1)
            code = TRIAL_GAME_MASTER;
        else
            code = request.player->Trial().TrialCheck(request.connection, request.client.slevel == 1, *target);
    }
    if (code != TRIAL_OK)
        request.player->Trial().SendTrialReqResult(request.connection, code, target);
    return true;
}

// NM_PLAYER 118 answer: four UTF-16 characters and NUL -> NM_PLAYER 119 u32 code, u8 tries left
HandlerOutcome TrialAnswerRequest(cGameProcess& game, const ClientRequest& request, const MsgTrialAnswer& answer)
{
    cPlayer& player = *request.player;
    char16_t units[TRIAL_ANSWER_UNITS + 1];
    std::memcpy(units, answer.answer, sizeof(units));
    const std::uint32_t code = player.Trial().TrialAnswer(units);
    if (code == ANSWER_RIGHT)
    {
        // The accuser waits an hour before he may accuse again; a game master never waits.
        PerSocketContext* accuser = game.SocketContextPool().FindSocketContext(player.Trial().GetTrialAccuser());
        if (accuser && game.Sessions().Session(accuser).slevel != 1)
        {
            const clientInfo& client = game.Sessions().Session(accuser);
            const sMemberTrialUpdateRecord update{static_cast<std::int32_t>(client.memberIdx),
                                                  static_cast<std::int32_t>(player.GetCharacterIdx()),
                                                  TRIAL_PASSED_WAIT_S, 0};
            game.PostRequest<SQL_GAME_PROCESS_MEMBER_TRIAL_UPDATE>(accuser, update, COMMONDB_TRIAL);
        }
    }
    const MsgTrialAnswerResult reply{
        {NM_PLAYER, NM_PLAYER_TRIAL_ANSWER_RESULT}, code, player.Trial().GetTrialAttempts()};
    if (code == ANSWER_RIGHT)
        player.Trial().TrialReject(0);
    MsgRoot msg;
    if (char* payload = game.Sessions().GetMsgRoot(msg, request.connection, NM_PLAYER, NM_PLAYER_TRIAL_ANSWER_RESULT))
    {
        std::memcpy(payload, &reply, sizeof(reply));
        game.Sessions().SendPacket(msg, sizeof(reply));
    }
    return true;
}

// NM_PLAYER 121 new picture: no body -> NM_PLAYER 122 with the picture once it came, or now with the refusal
HandlerOutcome TrialReloadRequest(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    const std::uint32_t code = request.player->Trial().TrialReload(request.connection);
    if (code == 0)
        return true;
    const MsgTrialReload reply{{NM_PLAYER, NM_PLAYER_TRIAL_RELOAD_RESULT}, code, 0, 0};
    MsgRoot msg;
    if (char* payload = game.Sessions().GetMsgRoot(msg, request.connection, NM_PLAYER, NM_PLAYER_TRIAL_RELOAD_RESULT))
    {
        std::memcpy(payload, &reply, sizeof(reply));
        game.Sessions().SendPacket(msg, sizeof(reply));
    }
    return true;
}

constexpr HandlerRow TRIAL_ROWS[] = {
    MakeRow<TrialRequest>(NM_PLAYER, NM_PLAYER_TRIAL_REQ, 0,
                          "NM_PLAYER 115 accuse: u32 target id -> NM_PLAYER 116 u32 code, u32 ms left"),
    MakeRow<TrialAnswerRequest>(NM_PLAYER, NM_PLAYER_TRIAL_ANSWER, 0,
                                "NM_PLAYER 118 answer: 5 x u16 -> NM_PLAYER 119 u32 code, u8 tries left"),
    MakeRow<TrialReloadRequest>(NM_PLAYER, NM_PLAYER_TRIAL_RELOAD, 0,
                                "NM_PLAYER 121 new picture: no body -> NM_PLAYER 122 u32 code, u8 reloads, u16 n,"
                                " picture"),
};
} // namespace

bool AddTrialHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(TRIAL_ROWS, error);
}
