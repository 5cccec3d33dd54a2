// NM_ITEM 45 to 68: a character's stall and its visitors. The purchase's answer is in StallResults.cpp.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/StallProtocol.h"

namespace
{
HandlerOutcome Answered(eStallResult result)
{
    if (result != eStallResult::Done)
        return Refuse(result);
    return true;
}

// 45 open: 51 title units (the last forced to 0) -> 46; the others around get 47
HandlerOutcome StallOpen(cGameProcess& game, const ClientRequest& request, const MsgStallTitleReq& message)
{
    const std::uint32_t server = game.GetServerType();
    if (server == _E_ST_ID_PVP_ || server == _E_ST_ID_TUTORIAL_)
        return Refuse(eStallResult::Refused);
    return Answered(request.player->Trade().StallOpen(message.title));
}

// 48 close: no body -> 49; visitors get 67 with 2, the others around 50
HandlerOutcome StallClose(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    return Answered(request.player->Trade().StallClose());
}

// 51 title: 51 title units -> 52; the others around get 53
HandlerOutcome StallTitle(cGameProcess&, const ClientRequest& request, const MsgStallTitleReq& message)
{
    return Answered(request.player->Trade().StallTitle(message.title));
}

// 54 put on sale: u16 bag slot, u32 unit price -> 55; visitors get 56
HandlerOutcome StallItemAdd(cGameProcess&, const ClientRequest& request, const MsgStallAddReq& message)
{
    return Answered(request.player->Trade().StallItemAdd(message.slot, message.price));
}

// 57 take off: u16 bag slot -> 58; visitors get 59
HandlerOutcome StallItemDel(cGameProcess&, const ClientRequest& request, const MsgStallSlotReq& message)
{
    return Answered(request.player->Trade().StallItemDel(message.slot));
}

// 60 hold: u16 bag slot -> 61; visitors get 62
HandlerOutcome StallItemHold(cGameProcess&, const ClientRequest& request, const MsgStallSlotReq& message)
{
    return Answered(request.player->Trade().StallItemHold(message.slot));
}

// 64 visit: u8 object type, u32 owner id -> 65 with the contents
HandlerOutcome StallVisit(cGameProcess& game, const ClientRequest& request, const MsgStallVisitReq& message)
{
    if (request.client.complete.pvpJoin || game.GetServerType() == _E_ST_ID_TUTORIAL_)
        return Refuse(eStallResult::Refused);
    return Answered(request.player->Trade().StallVisit(message.objectType, message.ownerId));
}

// 66 leave: no body -> 67
HandlerOutcome StallLeave(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    return Answered(request.player->Trade().StallLeave());
}

// 68 buy: u16 seller's bag slot, u16 count -> 69 once stored
HandlerOutcome StallSell(cGameProcess& game, const ClientRequest& request, const MsgStallBuyReq& message)
{
    cGamePort posts(game, request.connection);
    return Answered(request.player->Trade().StallSell(message.slot, message.count, posts));
}

constexpr HandlerRow STALL_ROWS[] = {
    MakeRow<StallOpen>(NM_ITEM, NM_ITEM_STALL_OPEN_REQ, 0, "NM_ITEM 45 open a stall: 51 title units -> 46"),
    MakeRow<StallClose>(NM_ITEM, NM_ITEM_STALL_CLOSE_REQ, 0, "NM_ITEM 48 close the stall: no body -> 49"),
    MakeRow<StallTitle>(NM_ITEM, NM_ITEM_STALL_TITLE_REQ, 0, "NM_ITEM 51 stall title: 51 title units -> 52"),
    MakeRow<StallItemAdd>(NM_ITEM, NM_ITEM_STALL_ADD_REQ, 0, "NM_ITEM 54 put on sale: u16 slot, u32 price -> 55"),
    MakeRow<StallItemDel>(NM_ITEM, NM_ITEM_STALL_DEL_REQ, 0, "NM_ITEM 57 take off sale: u16 slot -> 58"),
    MakeRow<StallItemHold>(NM_ITEM, NM_ITEM_STALL_HOLD_REQ, 0, "NM_ITEM 60 hold an entry: u16 slot -> 61"),
    MakeRow<StallVisit>(NM_ITEM, NM_ITEM_STALL_VISIT_REQ, 0, "NM_ITEM 64 visit: u8 object type, u32 owner -> 65"),
    MakeRow<StallLeave>(NM_ITEM, NM_ITEM_STALL_LEAVE_REQ, 0, "NM_ITEM 66 leave the stall: no body -> 67"),
    MakeRow<StallSell>(NM_ITEM, NM_ITEM_STALL_BUY_REQ, 0, "NM_ITEM 68 buy: u16 slot, u16 count -> 69 once stored"),
};
} // namespace

bool AddStallHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(STALL_ROWS, error);
}
