// NM_ITEM 7: a bag item used for what its kind does (GameSrv/player/PlayerItemUse.cpp); NM_ITEM 106, NM_TRADE 0
// and 5: the warehouse, mailbox and consignment agent a summoning item opens (PlayerItemSummon.cpp). Their answers
// are in ItemUseResults.cpp.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/ConnectionItemUsePosts.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/core/session/ClientInfo.h"
#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/db/ItemSummonRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemUseProtocol.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"

cConnectionItemUsePosts::cConnectionItemUsePosts(cGameProcess& game, PerSocketContext* connection, cPlayer& player)
    : mGame(game), mConnection(connection), mPlayer(player)
{
}

bool cConnectionItemUsePosts::Use(const TB_INVENTORY& used)
{
    return mGame.Post<SQL_GAME_PROCESS_INVENTORY_USE>(mConnection, used);
}

bool cConnectionItemUsePosts::InvenSize(const sCharacterInvenSizeRecord& sizes)
{
    return mGame.Post<SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE>(mConnection, sizes);
}

// The mailbox and the consignment agent come with their first page.
bool cConnectionItemUsePosts::Summon(eSummonedService service, const TB_INVENTORY& used)
{
    const auto characterIdx = static_cast<std::int32_t>(mPlayer.GetCharacterIdx());
    switch (service)
    {
    case eSummonedService::Warehouse:
        return mGame.Post<SQL_GAME_PROCESS_ITEM_SUMMON_WAREHOUSE>(mConnection,
                                                                 sItemSummonWarehouseRecord{characterIdx, used});
    case eSummonedService::Mailbox:
    {
        sItemSummonPostRecord record{};
        record.characterIdx = characterIdx;
        record.item = used;
        record.page = 1;
        return mGame.Post<SQL_GAME_PROCESS_ITEM_SUMMON_POST>(mConnection, record);
    }
    case eSummonedService::Consignment:
    {
        sItemSummonAgentRecord record{};
        record.characterIdx = characterIdx;
        record.item = used;
        record.page = 1;
        return mGame.Post<SQL_GAME_PROCESS_ITEM_SUMMON_AGENT>(mConnection, record);
    }
    default: return false;
    }
}

// A lasting item's mailbox shows its first page, its consignment agent the character's first page of entries.
bool cConnectionItemUsePosts::OpenService(eSummonedService service)
{
    switch (service)
    {
    case eSummonedService::Warehouse: return true;
    case eSummonedService::Mailbox: mPlayer.PostOpen(mConnection); return true;
    case eSummonedService::Consignment: return mPlayer.ItemAgentOpen(mConnection, 1);
    default: return false;
    }
}

bool cConnectionItemUsePosts::ChangeLooks(const sCharacterOutlookRecord& record)
{
    switch (record.kind)
    {
    case APPEARANCE_OUTLOOK: return mGame.Post<SQL_GAME_PROCESS_CHARACTER_OUTLOOK_CHANGE>(mConnection, record);
    case APPEARANCE_FACE: return mGame.Post<SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE>(mConnection, record);
    case APPEARANCE_HAIR: return mGame.Post<SQL_GAME_PROCESS_CHARACTER_HAIR_CHANGE>(mConnection, record);
    default: return false;
    }
}

namespace
{
// 7 use: u32 target kind, u32 target id, u16 slot -> 8 from the answer (u32 0), a refusal at once
HandlerOutcome ItemUse(cGameProcess& game, const ClientRequest& request, const MsgItemUseReq& message)
{
    cConnectionItemUsePosts posts(game, request.connection, *request.player);
    const std::uint32_t code =
        request.player->InventoryUse(message.targetKind, message.targetId, message.slot, posts);
    if (code != 0)
        return Refuse(static_cast<eItemUseResult>(code));
    return true;
}

HandlerOutcome Summon(cGameProcess& game, const ClientRequest& request, eSummonedService service, std::uint16_t slot)
{
    cConnectionItemUsePosts posts(game, request.connection, *request.player);
    const std::uint32_t code = request.player->ItemSummon(service, slot, posts);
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
