// NM_ITEM 72 to 78 and 103: picking a ground item up, ending the pick, taking its items into the bag and handing
// them over to a party member. The character's side is in PlayerItemPick.cpp; the answers are in
// ItemGetResults.cpp.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/db/ItemGetRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemPickProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// Done is answered by the operation itself; a refusal by the dispatcher.
template <class Code>
HandlerOutcome Answer(Code result)
{
    if (result != Code::Done)
        return Refuse(result);
    return true;
}

// 72 pick: u32 ground item id -> 73 [u32 0][u32 id][u8 n][n x {u32 item, u16 count}], 74 to the others in sight
HandlerOutcome ItemPick(cGameProcess&, const ClientRequest& request, const MsgItemPickReq& message)
{
    return Answer(request.player->ItemPick().ItemPickRequest(message.objectId));
}

// 75 confirm: no body -> 76 [u32 0], 77 to the others in sight
HandlerOutcome ItemPickConfirm(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    return Answer(request.player->ItemPick().ItemPickConfirm());
}

// 78 take: u32 item id (0xFFFFFFFF every item) -> 80 [u8 n][n entries left], 79 once stored
HandlerOutcome ItemGet(cGameProcess& game, const ClientRequest& request, const MsgItemGetReq& message)
{
    cGamePort posts(game, request.connection);
    return Answer(request.player->ItemPick().ItemGet(message.itemId, posts));
}

// 103 hand over: u32 receiver's character, u32 item id -> 80 to the giver; 104 [u32 0] once stored, 105 to the
// receiver
HandlerOutcome ItemGive(cGameProcess& game, const ClientRequest& request, const MsgItemGiveReq& message)
{
    cGamePort posts(game, request.connection);
    return Answer(request.player->ItemPick().ItemGetPartyGive(message.receiverIdx, message.itemId, posts));
}

constexpr HandlerRow ITEM_PICK_ROWS[] = {
    MakeRow<ItemPick>(NM_ITEM, NM_ITEM_PICK_REQ, 0, "NM_ITEM 72 pick: u32 ground item id -> 73, 74 to the others"),
    MakeRow<ItemPickConfirm>(NM_ITEM, NM_ITEM_PICK_CONFIRM_REQ, 0,
                             "NM_ITEM 75 confirm: no body -> 76, 77 to the others"),
    MakeRow<ItemGet>(NM_ITEM, NM_ITEM_GET_REQ, 0, "NM_ITEM 78 take: u32 item id or 0xFFFFFFFF -> 80, then 79"),
    MakeRow<ItemGive>(NM_ITEM, NM_ITEM_GIVE_REQ, 0,
                      "NM_ITEM 103 hand over: u32 receiver, u32 item id -> 80, then 104 and 105 to the receiver"),
};
} // namespace

bool AddItemPickHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(ITEM_PICK_ROWS, error);
}
