// NM_GATHERING 2 and 5: starting and cancelling a gathering at a gathering point. The point is the world's
// (world/Gathering.h), the character's side decides and ends (player/PlayerGathering.h).
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/GatheringProtocol.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
// 2 start: u32 point id -> 3 [u32 result], on 0 also 4 to those around the gatherer
HandlerOutcome GatheringStart(cGameProcess& game, const ClientRequest& request, const MsgGatheringStartReq& message)
{
    const cObjectManager* objects = OBJECTMANAGER;
    cGathering* point = objects != nullptr ? objects->GetGathering(message.objectId) : nullptr;
    if (point == nullptr)
        return Refuse(eGatheringResult::Refused);
    cPlayer& player = *request.player;
    const eGatheringResult result = player.Gathering().Start(*point, game.GetAccumTime());
    if (result != eGatheringResult::Done)
        return Refuse(result);
    const MsgResult started{{NM_GATHERING, NM_GATHERING_START_RESULT}, 0};
    SendToPlayer(player, &started, sizeof(started));
    const MsgGatheringStarted notice{{NM_GATHERING, NM_GATHERING_STARTED}, point->GetObjectId(),
                                     point->GetGatheringIdx(), player.GetCharacterIdx()};
    SendToPlayersAround(player, true, &notice, sizeof(notice));
    return true;
}

// 5 cancel: no body -> 6 to him and 7 around the point, nothing when he gathers nowhere
HandlerOutcome GatheringCancel(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    request.player->Gathering().Cancel();
    return true;
}

constexpr HandlerRow GATHERING_ROWS[] = {
    MakeRow<GatheringStart>(NM_GATHERING, NM_GATHERING_START_REQ, 0,
                            "NM_GATHERING 2 start: u32 point id -> 3, on 0 also 4 to the others"),
    MakeRow<GatheringCancel>(NM_GATHERING, NM_GATHERING_CANCEL_REQ, 0,
                             "NM_GATHERING 5 cancel: no body -> 6, 7 around the point"),
};
} // namespace

bool AddGatheringHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(GATHERING_ROWS, error);
}
