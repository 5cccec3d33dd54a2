// NM_ITEM 22, NM_ITEMEXT 8 and 11: cards put into an item's positions, a position opened, a card placed freely
// (GameSrv/player/ItemCards.cpp); the answers are in CardResults.cpp.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/player/ItemCards.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemCardProtocol.h"
#include "GameSrv/services/GamePort.h"

namespace
{
cItemCards CardsOf(cPlayer& player)
{
    return cItemCards(player.Inventory(), player.Items(), player.InventoryRequests());
}

// 22 put a card: u16 item slot, u8 position, u16 card slot -> 23 once stored (u32 0, u8 n, n wire records)
HandlerOutcome PutCard(cGameProcess& game, const ClientRequest& request, const MsgPutCardReq& message)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    const ePutCardResult result = CardsOf(player).Put(player.GetItemRequester(game.GetServerType()), message.itemSlot,
                                                      message.position, message.cardSlot, posts);
    if (result != ePutCardResult::Done)
        return Refuse(result);
    return true;
}

// 8 open a card position: u16 tool slot, u16 item slot -> 9 once stored
HandlerOutcome AddCardSlot(cGameProcess& game, const ClientRequest& request, const MsgAddCardSlotReq& message)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    const eAddCardSlotResult result = CardsOf(player).AddSlot(player.GetItemRequester(game.GetServerType()),
                                                              message.toolSlot, message.itemSlot, posts);
    if (result != eAddCardSlotResult::Done)
        return Refuse(result);
    return true;
}

// 11 place a card freely: u16 tool slot, u16 item slot, u16 card slot, u8 position -> 12 once stored
HandlerOutcome FreePutCard(cGameProcess& game, const ClientRequest& request, const MsgFreePutCardReq& message)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    const eFreePutCardResult result =
        CardsOf(player).FreePut(player.GetItemRequester(game.GetServerType()), message.toolSlot, message.itemSlot,
                                message.cardSlot, message.position, posts);
    if (result != eFreePutCardResult::Done)
        return Refuse(result);
    return true;
}

constexpr HandlerRow CARD_ROWS[] = {
    MakeRow<PutCard>(NM_ITEM, NM_ITEM_PUT_CARD_REQ, COMPLETE_WITH_INVENTORY,
                     "NM_ITEM 22 put a card: u16 item slot, u8 position, u16 card slot -> 23"),
    MakeRow<AddCardSlot>(NM_ITEMEXT, NM_ITEMEXT_ADD_CARDSLOT_REQ, COMPLETE_WITH_INVENTORY,
                         "NM_ITEMEXT 8 open a card position: u16 tool slot, u16 item slot -> 9"),
    MakeRow<FreePutCard>(NM_ITEMEXT, NM_ITEMEXT_FREE_PUT_CARD_REQ, COMPLETE_WITH_INVENTORY,
                         "NM_ITEMEXT 11 place a card freely: u16 tool slot, u16 item slot, u16 card slot, u8 position"
                         " -> 12"),
};
} // namespace

bool AddCardHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(CARD_ROWS, error);
}
