// NM_DUEL 0, 2 and 6: a challenge, its answer and giving up. The duels themselves are the duel manager's
// (social/DuelManager.h).
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/DuelProtocol.h"
#include "GameSrv/social/DuelManager.h"

namespace
{
// 0 challenge: u32 target -> 1 [u32 code] to him on refusal; on 0 the target gets 1 [u32 0][u32 challenger]
HandlerOutcome DuelChallenge(cGameProcess&, const ClientRequest& request, const MsgDuelReq& message)
{
    cDuelManager* duels = DUELMANAGER;
    if (duels == nullptr)
        return Refuse(eDuelRequestResult::Refused);
    const eDuelRequestResult result = duels->DuelRequest(*request.player, message.targetIdx);
    if (result != eDuelRequestResult::Allowed)
        return Refuse(result);
    return true;
}

// 2 answer: u8 answer (0 refuses) -> 3 to both
HandlerOutcome DuelAnswer(cGameProcess&, const ClientRequest& request, const MsgDuelAnswerReq& message)
{
    if (cDuelManager* duels = DUELMANAGER)
        duels->DuelAnswer(message.answer, *request.player);
    return true;
}

// 6 give up: no body -> the duel's end, he the loser
HandlerOutcome DuelGiveUp(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    if (cDuelManager* duels = DUELMANAGER)
        duels->GiveUp(request.player->Attack().GetDuelIdx(), request.player->GetCharacterIdx());
    return true;
}

constexpr HandlerRow DUEL_ROWS[] = {
    MakeRow<DuelChallenge>(NM_DUEL, NM_DUEL_REQ, 0, "NM_DUEL 0 challenge: u32 target -> 1 on refusal, 1 to him"),
    MakeRow<DuelAnswer>(NM_DUEL, NM_DUEL_ANSWER_REQ, 0, "NM_DUEL 2 answer: u8 answer -> 3"),
    MakeRow<DuelGiveUp>(NM_DUEL, NM_DUEL_GIVEUP_REQ, 0, "NM_DUEL 6 give up: no body -> 9, 10, 11"),
};
} // namespace

bool AddDuelHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(DUEL_ROWS, error);
}
