// NM_ITEMEXT: an item sealed with seal papers, and one so sealed opened (GameSrv/player/ItemSeal.h); their answers
// are in ItemSealResults.cpp. Disjoining (DisjoinRequests.cpp) and the cards (CardRequests.cpp) add their rows with
// these.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/player/ItemSeal.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemSealProtocol.h"
#include "GameSrv/services/GamePort.h"

namespace
{
// 13 seal with papers: u16 paper slot, u16 item slot -> 14 once stored (u32 0, u8 n, n wire records), or the refusal
HandlerOutcome ItemSealOn(cGameProcess& game, const ClientRequest& request, const MsgItemSealOnReq& message)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    const eSealOnResult result = cItemSeal(player.Inventory(), player.Items(), player.InventoryRequests())
                                     .SealOn(player.GetItemRequester(game.GetServerType()), message.paperSlot,
                                             message.itemSlot, posts);
    if (result != eSealOnResult::Done)
        return Refuse(result);
    return true;
}

// 15 open an item sealed with papers: u16 bag slot -> 16 once stored (u32 0, the record), or the refusal
HandlerOutcome ItemSealOff(cGameProcess& game, const ClientRequest& request, const MsgItemSealOffReq& message)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    const eSealOffResult result = cItemSeal(player.Inventory(), player.Items(), player.InventoryRequests())
                                      .Open(player.GetCharacterIdx(), message.slot, posts);
    if (result != eSealOffResult::Done)
        return Refuse(result);
    return true;
}

constexpr HandlerRow ITEM_EXT_ROWS[] = {
    MakeRow<ItemSealOn>(NM_ITEMEXT, NM_ITEMEXT_SEAL_ON_REQ, COMPLETE_WITH_INVENTORY,
                        "NM_ITEMEXT 13 seal with papers: u16 paper slot, u16 item slot -> 14"),
    MakeRow<ItemSealOff>(NM_ITEMEXT, NM_ITEMEXT_SEAL_OFF_REQ, COMPLETE_WITH_INVENTORY,
                         "NM_ITEMEXT 15 open an item sealed with papers: u16 bag slot -> 16"),
};
} // namespace

bool AddDisjoinHandlers(cHandlerTable& table, std::string& error);
bool AddCardHandlers(cHandlerTable& table, std::string& error);

bool AddItemExtHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(ITEM_EXT_ROWS, error) && AddDisjoinHandlers(table, error) && AddCardHandlers(table, error);
}
