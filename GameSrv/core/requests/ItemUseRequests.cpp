// NM_ITEM 7: a bag item used for what its kind does (GameSrv/player/PlayerItemUse.cpp); NM_ITEM 106, NM_TRADE 0
// and 5: the warehouse, mailbox and consignment agent a summoning item opens (PlayerItemSummon.cpp). Their answers
// are in ItemUseResults.cpp.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemUseProtocol.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"

namespace
{
// 7 use: u32 target kind, u32 target id, u16 slot -> 8 from the answer (u32 0), a refusal at once
HandlerOutcome ItemUse(cGameProcess& game, const ClientRequest& request, const MsgItemUseReq& message)
{
    cGamePort posts(game, request.connection);
    const std::uint32_t code =
        request.player->ItemUse().InventoryUse(message.targetKind, message.targetId, message.slot, posts);
    if (code != 0)
        return Refuse(static_cast<eItemUseResult>(code));
    return true;
}

HandlerOutcome Summon(cGameProcess& game, const ClientRequest& request, eSummonedService service, std::uint16_t slot)
{
    cGamePort posts(game, request.connection);
    const std::uint32_t code = request.player->ItemUse().ItemSummon(service, slot, posts);
    if (code != 0)
        return Refuse(static_cast<eItemSummonResult>(code));
    return true;
}

// 106 summon the warehouse: u16 slot -> 107 from the answer (u32 0 or 2, the item's wire record); a lasting item
// answers 1 at once
HandlerOutcome ItemSummonWarehouse(cGameProcess& game, const ClientRequest& request, const MsgItemSummonReq& message)
{
    return Summon(game, request, eSummonedService::Warehouse, message.slot);
}

// NM_TRADE 0 summon the mailbox: u16 slot -> 1 (a lasting item: 1, and the mailbox's first page)
HandlerOutcome ItemSummonPost(cGameProcess& game, const ClientRequest& request, const MsgItemSummonReq& message)
{
    return Summon(game, request, eSummonedService::Mailbox, message.slot);
}

// NM_TRADE 5 summon the consignment agent: u16 slot -> 6 (a lasting item: 1, and the character's first page)
HandlerOutcome ItemSummonAgent(cGameProcess& game, const ClientRequest& request, const MsgItemSummonReq& message)
{
    return Summon(game, request, eSummonedService::Consignment, message.slot);
}

constexpr HandlerRow ITEM_USE_ROWS[] = {
    MakeRow<ItemUse>(NM_ITEM, NM_ITEM_USE_REQ, COMPLETE_WITH_INVENTORY,
                     "NM_ITEM 7 use: u32 target kind, u32 target id, u16 slot -> 8"),
    MakeRow<ItemSummonWarehouse>(NM_ITEM, NM_ITEM_SUMMON_WAREHOUSE_REQ, COMPLETE_WITH_INVENTORY,
                                 "NM_ITEM 106 summon the warehouse: u16 slot -> 107"),
    MakeRow<ItemSummonPost>(NM_TRADE, NM_TRADE_SUMMON_POST_REQ, COMPLETE_WITH_INVENTORY,
                            "NM_TRADE 0 summon the mailbox: u16 slot -> 1"),
    MakeRow<ItemSummonAgent>(NM_TRADE, NM_TRADE_SUMMON_AGENT_REQ, COMPLETE_WITH_INVENTORY,
                             "NM_TRADE 5 summon the consignment agent: u16 slot -> 6"),
};
} // namespace

bool AddItemUseHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(ITEM_USE_ROWS, error);
}
