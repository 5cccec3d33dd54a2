// NM_ITEM 2, 5 and 9: the character's own moves in its bag and equipment, stack splits and destruction. The
// player's moves check the request and post it (GameSrv/player/InventoryMoves.cpp); their answers are in
// InventoryResults.cpp. NM_ITEM 11: the active weapon pair switched. NM_ITEM 94: an item sold sealed opened
// (GameSrv/player/ItemSeal.h). NM_NPC 5: items in and out of the warehouse.
#include <cstring>

#include "GameSrv/player/NpcTalk.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/core/database/InventoryItemResults.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/db/InventoryRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/player/CashBox.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/ItemSeal.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemTimerProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/WarehouseProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// Done and a merge under way are answered here; the rest are refusals the dispatcher answers.
HandlerOutcome Answer(cGameProcess& game, const ClientRequest& request, eItemMoveResult result, bool replyDone)
{
    if (result != eItemMoveResult::Done && result != eItemMoveResult::Merging)
        return Refuse(result);
    if (replyDone || result == eItemMoveResult::Merging)
        game.Sessions().SendResult(request.connection, NM_ITEM, static_cast<std::uint8_t>(request.Protocol() + 1),
                                   static_cast<std::uint32_t>(result));
    return true;
}

// 2 move, exchange or merge: u16 from, u16 to -> 3 (0 done; 3 merging, then 4 once stored)
HandlerOutcome ItemMove(cGameProcess& game, const ClientRequest& request, const MsgItemMoveReq& message)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    const eItemMoveResult result = player.ItemMoves().Move(player.GetItemRequester(game.GetServerType()),
                                                           message.from, message.to, posts);
    return Answer(game, request, result, true);
}

// 5 split a stack: u16 from, u16 to, u16 count -> 6 from the answer (u32 0, u32 2, the two stacks)
HandlerOutcome ItemDivide(cGameProcess& game, const ClientRequest& request, const MsgItemDivideReq& message)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    const eItemMoveResult result = player.ItemMoves().Divide(player.GetItemRequester(game.GetServerType()),
                                                             message.from, message.to, message.count, posts);
    return Answer(game, request, result, false);
}

// 9 destroy: u16 slot -> 10 from the answer (u32 0)
HandlerOutcome ItemRemove(cGameProcess& game, const ClientRequest& request, const MsgItemRemoveReq& message)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    const eItemMoveResult result =
        player.ItemMoves().Remove(player.GetItemRequester(game.GetServerType()), message.slot, posts);
    return Answer(game, request, result, false);
}

// 11 switch the active weapon pair: no body -> 12 [u32 0][u32 the active pair]; the pair is saved at logout
HandlerOutcome ItemWeapon(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    cPlayer& player = *request.player;
    if (player.GetStateDie() || player.States().GetState() == eOBJECT_STATE_ATTACK)
        return Refuse(eItemMoveResult::Refused);
    player.Inventory().SetActiveWeapon(player.GetActiveWeapon() == 0 ? 1 : 0);
    const MsgItemWeapon reply{{NM_ITEM, NM_ITEM_WEAPON_RESULT}, 0, player.GetActiveWeapon()};
    MsgRoot msg;
    if (char* payload = game.Sessions().GetMsgRoot(msg, request.connection, NM_ITEM, NM_ITEM_WEAPON_RESULT))
    {
        std::memcpy(payload, &reply, sizeof(reply));
        game.Sessions().SendPacket(msg, sizeof(reply));
    }
    request.client.complete.characterActiveWeapon = 1;
    player.ShowEquipmentChange();
    return true;
}

// 96 open the cash box: no body -> 97 [u32 0][u32 n][n entries], then 99 per open item's bill; loaded at most
// every 10 s, else shown from memory
HandlerOutcome ItemCashBox(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    cPlayer& player = *request.player;
    if (player.ItemPassword().CheckItemPwdLock(0) != 0)
        return Refuse(eCashBoxResult::Locked);
    if (request.client.cashInventoryTick >= request.now)
    {
        SendInventoryCash(game, request.connection, player);
        return true;
    }
    request.client.cashInventoryTick = request.now + CASH_BOX_RELOAD_MS;
    if (player.InventoryRequests() != 0)
        return Refuse(eCashBoxResult::Refused);
    const sCharacterLoadRecord load{static_cast<std::int32_t>(player.GetCharacterIdx()), 0};
    if (!game.Post<SQL_GAME_PROCESS_INVENTORY_CASH_SELECT>(request.connection, load))
        return Refuse(eCashBoxResult::Refused);
    player.InventoryRequests() |= INVENTORY_PENDING_CASH;
    return true;
}

// 94 open an item sold sealed: u16 bag slot -> 95 once stored (u32 0, u16 slot, u8 seal), then 99 with a timed
// item's new bill; the answer is in ItemSealResults.cpp
HandlerOutcome ItemSealOpen(cGameProcess& game, const ClientRequest& request, const MsgItemSealOpenReq& message)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    const eSealOpenResult result = cItemSeal(player.Inventory(), player.Items(), player.InventoryRequests())
                                       .OpenSold(player.GetCharacterIdx(), message.slot, posts);
    if (result != eSealOpenResult::Done)
        return Refuse(result);
    return true;
}

constexpr std::uint32_t WAREHOUSE_TALK = 3;

// Whether a warehouse is at hand: the NPC of an open talk that keeps one, or outside a talk, with the item password
// opened, a warehouse a summoning item opened (not another summoned service).
eWarehouseMoveResult AtWarehouse(cPlayer& player, PerSocketContext* connection, std::uint32_t npcId)
{
    if (player.States().GetStateStop() == eSTOP_NPC_TALK)
    {
        const std::uint32_t npc = OBJECTMANAGER != nullptr
                                      ? IsNpcTalk(npcId, &player, WAREHOUSE_TALK, 0, connection)
                                      : NPCTALK_BUSY;
        if (npc == NPCTALK_OK)
            return eWarehouseMoveResult::Done;
        cGameProcess::WriteLog("player[%u,%u,%u] return[%u]NM_NPC_ITEM_MOV2_INVENTORY_REQ retValue != "
                               "ERROR_NPC_OPEN_SUCCESS",
                               player.GetCharacterIdx(), player.States().GetState(), player.States().GetStateStop(), npc);
        return npc == NPCTALK_ITEM_LOCKED ? eWarehouseMoveResult::Locked : eWarehouseMoveResult::NpcRefused;
    }
    if (player.ItemPassword().CheckItemPwdLock(0) != 0)
        return eWarehouseMoveResult::Locked;
    if (player.States().GetSummonedService() != eSummonedService::Warehouse)
    {
        cGameProcess::WriteLog("ERROR player[%u,%u,%u] NM_NPC_ITEM_MOV2_INVENTORY_REQ GetStateStop() != "
                               "eSTOP_SUMMON_PAPER",
                               player.GetCharacterIdx(), player.States().GetState(), player.States().GetStateStop());
        return eWarehouseMoveResult::Refused;
    }
    return eWarehouseMoveResult::Done;
}

// NM_NPC 5 warehouse and bag: u32 npc, u16 from, u16 to, u16 count (0: all) -> NM_NPC 6 from the answer (5 while a
// merge runs, NM_ITEM 4 once stored)
HandlerOutcome WarehouseMove(cGameProcess& game, const ClientRequest& request, const MsgWarehouseMoveReq& message)
{
    cPlayer& player = *request.player;
    eWarehouseMoveResult result = AtWarehouse(player, request.connection, message.npcId);
    if (result == eWarehouseMoveResult::Done)
    {
        cGamePort posts(game, request.connection);
        result = player.ItemMoves().WarehouseMove(player.GetItemRequester(game.GetServerType()), message.from,
                                                  message.to, message.count, posts);
    }
    if (result == eWarehouseMoveResult::Merging)
        game.Sessions().SendResult(request.connection, NM_NPC, NM_NPC_ITEM_MOV2_INVENTORY_RESULT,
                                   static_cast<std::uint32_t>(result));
    else if (result != eWarehouseMoveResult::Done)
        return Refuse(result);
    return true;
}

// NM_CHEAT 68 a game master's items: u32 item, u16 count, u8 level, 6 x u32 words -> 69 from the answer
HandlerOutcome CheatItemInsert(cGameProcess& game, const ClientRequest& request, const MsgCheatItemInsertReq& message)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    std::int32_t words[6];
    std::memcpy(words, message.words, sizeof(words));
    const eCheatItemResult result = player.ItemMoves().Insert(player.GetItemRequester(game.GetServerType()),
                                                              message.itemId, message.count, message.enhanced, words,
                                                              posts);
    if (result != eCheatItemResult::Done)
        return Refuse(result);
    return true;
}

// NM_CHEAT 103 a game master's bag reset: no body -> 104 from the answer
HandlerOutcome CheatInventoryReset(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    const eCheatItemResult result = player.ItemMoves().Reset(player.GetItemRequester(game.GetServerType()), posts);
    if (result != eCheatItemResult::Done)
        return Refuse(result);
    return true;
}

constexpr HandlerRow ITEM_ROWS[] = {
    MakeRow<ItemMove>(NM_ITEM, NM_ITEM_MOVE_REQ, 0, "NM_ITEM 2 move, exchange or merge: u16 from, u16 to -> 3"),
    MakeRow<ItemDivide>(NM_ITEM, NM_ITEM_DIVIDE_REQ, 0, "NM_ITEM 5 split a stack: u16 from, u16 to, u16 count -> 6"),
    MakeRow<ItemRemove>(NM_ITEM, NM_ITEM_REMOVE_REQ, 0, "NM_ITEM 9 destroy: u16 slot -> 10"),
    MakeRow<ItemWeapon>(NM_ITEM, NM_ITEM_WEAPON_REQ, 0, "NM_ITEM 11 switch the weapon pair: no body -> 12"),
    MakeRow<ItemSealOpen>(NM_ITEM, NM_ITEM_SEAL_OPEN_REQ, 0, "NM_ITEM 94 open an item sold sealed: u16 bag slot -> 95"),
    MakeRow<ItemCashBox>(NM_ITEM, NM_ITEM_CASH_REQ, 0, "NM_ITEM 96 open the cash box: no body -> 97"),
    MakeRow<WarehouseMove>(NM_NPC, NM_NPC_ITEM_MOV2_INVENTORY_REQ, COMPLETE_WITH_INVENTORY,
                           "NM_NPC 5 warehouse and bag: u32 npc, u16 from, u16 to, u16 count -> 6"),
    MakeRow<CheatItemInsert>(NM_CHEAT, NM_CHEAT_ITEM_INSERT, COMPLETE_WITH_INVENTORY,
                             "NM_CHEAT 68 items: u32 item, u16 count, u8 level, 6 x u32 words -> 69"),
    MakeRow<CheatInventoryReset>(NM_CHEAT, NM_CHEAT_INVENTORY_RESET, COMPLETE_WITH_INVENTORY,
                                 "NM_CHEAT 103 bag reset: no body -> 104"),
};
} // namespace

// NM_ITEM 24, 88 and 111: a change item opened and the album's collection (ItemChangeRequests.cpp).
bool AddItemChangeHandlers(cHandlerTable& table, std::string& error);

bool AddItemHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(ITEM_ROWS, error) && AddItemUseHandlers(table, error) && AddItemChangeHandlers(table, error);
}
