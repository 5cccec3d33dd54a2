// NM_NPC at an NPC's window: the talk that opens it (2) and its closing (49); the shop's sale (7) and purchase (9),
// whose answers are in ShopResults.cpp; the warehouse keeper's money transfers (11 deposit, 13 withdraw), also at a
// warehouse summoned by an item.

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/data/ItemNpcStoreScript.h"
#include "GameSrv/db/ShopRecords.h"
#include "GameSrv/player/NpcTalk.h"
#include "GameSrv/player/NpcShop.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/WarehouseTransfer.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/world/Npc.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
// To everyone in sight of the character but the character.
template <class Message>
void SendToOthersInSight(cPlayer& player, const Message& message)
{
    SendToPlayersAround(player, true, &message, sizeof(message));
}

std::uint32_t NpcCheck(cPlayer& player, std::uint32_t npcId, std::uint32_t talkType, PerSocketContext* connection)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return objects ? IsNpcTalk(npcId, &player, talkType, 0, connection) : NPCTALK_BUSY;
}

// 2 talk: u32 NPC id -> 3 [u32 check][u32 NPC id][f32 x][f32 y]; on 0 the others in sight get 4
HandlerOutcome NpcTalk(cGameProcess&, const ClientRequest& request, const MsgNpcTalkReq& message)
{
    cPlayer& player = *request.player;
    const std::uint32_t check = NpcCheck(player, message.npcId, eNPCTALK_OPEN, request.connection);
    const MsgNpcTalkResult reply{{NM_NPC, NM_NPC_TALK_RESULT}, check, message.npcId, player.GetX(), player.GetY()};
    SendToConnection(player.GetConnectionKey(), &reply, sizeof(reply));
    if (check == NPCTALK_OK)
        SendToOthersInSight(player,
                            MsgNpcTalkNotice{{NM_NPC, NM_NPC_TALK_NOTICE}, 0, player.GetObjectId(), player.GetX(),
                                             player.GetY()});
    return true;
}

// 49 close the window: no body -> the others in sight get 51 once the character is back in IDLE
HandlerOutcome NpcClose(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    cPlayer& player = *request.player;
    player.SetNpcIdx(0);
    if (!player.States().ChangeState(eOBJECT_STATE_IDLE))
        return true;
    player.States().SetStopState(0);
    SendToOthersInSight(player, MsgNpcCloseNotice{{NM_NPC, NM_NPC_CLOSE_NOTICE}, 0, player.GetObjectId()});
    return true;
}

// 7 sell: u32 NPC id, u16 bag slot, u16 count -> 8 once stored, or the refusal
HandlerOutcome NpcItemSell(cGameProcess& game, const ClientRequest& request, const MsgNpcItemSellReq& message)
{
    cPlayer& player = *request.player;
    const std::uint32_t check = NpcCheck(player, message.npcId, NPCTALK_SELL, nullptr);
    if (check != NPCTALK_OK)
    {
        cGameProcess::WriteLog("NM_NPC_ITEM_SELL_REQ retValue != ERROR_NPC_OPEN_SUCCESS player[%d,%d,%d] return[%d]",
                               player.GetObjectId(), player.States().GetState(), player.States().GetStopState(), check);
        return Refuse(check == NPCTALK_ITEM_LOCKED ? eShopSellResult::ItemLocked : eShopSellResult::NpcRefused);
    }
    cGamePort posts(game, request.connection);
    const eShopSellResult result = player.Shop().Sell(player.GetItemRequester(game.GetServerType()), message.npcId,
                                                      message.slot, message.count, posts);
    if (result != eShopSellResult::Done)
        return Refuse(result);
    return true;
}

// The store's tab that lists the item, or none.
const NpcStoreTab* ListingTab(std::uint32_t npcId, std::uint32_t tabIndex, std::uint32_t itemId)
{
    const cObjectManager* objects = OBJECTMANAGER;
    cBaseObject* npc = objects ? objects->GetNpc(npcId) : nullptr;
    const cItemNpcStoreScript* stores = ITEMNPCSTORESCRIPT;
    const NpcStore* store =
        npc && stores ? stores->GetNpcStore(static_cast<std::uint32_t>(npc->GetClassIdx())) : nullptr;
    if (!store || !cItemNpcStoreScript::HasItem(store, tabIndex, itemId))
        return nullptr;
    return cItemNpcStoreScript::GetTab(store, tabIndex);
}

// 9 buy: u32 NPC id, u32 item id, u32 tab, u16 count -> 10 once stored, or the refusal
HandlerOutcome NpcItemBuy(cGameProcess& game, const ClientRequest& request, const MsgNpcItemBuyReq& message)
{
    cPlayer& player = *request.player;
    const cObjectManager* objects = OBJECTMANAGER;
    const std::uint32_t check =
        objects ? IsNpcTalk(message.npcId, &player, NPCTALK_BUY, message.itemId, nullptr) : NPCTALK_BUSY;
    if (check != NPCTALK_OK)
    {
        cGameProcess::WriteLog("NM_NPC_ITEM_BUY_REQ retValue != ERROR_NPC_OPEN_SUCCESS player[%d,%d,%d] return[%d]",
                               player.GetObjectId(), player.States().GetState(), player.States().GetStopState(), check);
        return Refuse(check == NPCTALK_ITEM_LOCKED ? eShopBuyResult::ItemLocked : eShopBuyResult::NotOnTab);
    }
    if (!objects->GetNpc(message.npcId))
        return Refuse(eShopBuyResult::NoMoney);
    const NpcStoreTab* tab = ListingTab(message.npcId, message.tab, message.itemId);
    if (!tab)
        return Refuse(eShopBuyResult::NotOnTab);
    cGamePort posts(game, request.connection);
    const eShopBuyResult result = player.Shop().Buy(player.GetItemRequester(game.GetServerType()), message.npcId,
                                                    *tab, message.itemId, message.count, posts);
    if (result != eShopBuyResult::Done)
        return Refuse(result);
    return true;
}

// Where the character stands decides who the money records name: the warehouse keeper, or at a summoned warehouse
// the character itself (never an id the client chose). Done when the transfer may go on.
eWarehouseMoneyResult WarehouseCounterpart(cPlayer& player, std::uint32_t npcId, const char* method,
                                           ObjectKey& who)
{
    if (player.States().GetState() == eOBJECT_STATE_STOP && player.States().GetStopState() == eSTOP_NPC_TALK)
    {
        const std::uint32_t check = NpcCheck(player, npcId, NPCTALK_WAREHOUSE, nullptr);
        if (check != NPCTALK_OK)
        {
            cGameProcess::WriteLog("player[%d,%d,%d] return[%d]%s retValue != ERROR_NPC_OPEN_SUCCESS",
                                   player.GetObjectId(), player.States().GetState(), player.States().GetStopState(), check, method);
            return check == NPCTALK_ITEM_LOCKED ? eWarehouseMoneyResult::ItemLocked
                                                : eWarehouseMoneyResult::NpcRefused;
        }
        who = ObjectKey{eOBJECTTYPE_NPC, npcId};
        return eWarehouseMoneyResult::Done;
    }
    if (player.ItemPassword().CheckItemPwdLock(0) != 0)
        return eWarehouseMoneyResult::ItemLocked;
    if (player.States().GetSummonedService() != eSummonedService::Warehouse)
    {
        cGameProcess::WriteLog("ERROR player[%d,%d,%d] %s GetStateStop != eSTOP_SUMMON_PAPER", player.GetObjectId(),
                               player.States().GetState(), player.States().GetStopState(), method);
        return eWarehouseMoneyResult::NotAtWarehouse;
    }
    who = ObjectKey{eOBJECTTYPE_PLAYER, player.GetObjectId()};
    return eWarehouseMoneyResult::Done;
}

// A refusal is answered at once with the request's protocol plus one; a posted transfer once the database moved it.
HandlerOutcome WarehouseMoney(cGameProcess& game, const ClientRequest& request, const MsgNpcMoneyReq& message,
                              bool deposit)
{
    cPlayer& player = *request.player;
    ObjectKey who{};
    eWarehouseMoneyResult result = WarehouseCounterpart(
        player, message.npcId, deposit ? "cPlayer::NpcDeposit" : "cPlayer::NpcWithdraw", who);
    if (result == eWarehouseMoneyResult::Done)
    {
        cGamePort posts(game, request.connection);
        result = StartWarehouseTransfer(player.Purse(), player.InventoryRequests(), deposit, player.GetCharacterIdx(),
                                        cPlayer::Counterpart(who), message.amount, posts);
    }
    if (result != eWarehouseMoneyResult::Done)
        return Refuse(result);
    return true;
}

// 11 deposit: u32 NPC id, u32 amount -> 12 [u32 code], 68 and 69 once moved
HandlerOutcome NpcDeposit(cGameProcess& game, const ClientRequest& request, const MsgNpcMoneyReq& message)
{
    return WarehouseMoney(game, request, message, true);
}

// 13 withdraw: u32 NPC id, u32 amount -> 14 [u32 code], 68 and 69 once moved
HandlerOutcome NpcWithdraw(cGameProcess& game, const ClientRequest& request, const MsgNpcMoneyReq& message)
{
    return WarehouseMoney(game, request, message, false);
}

constexpr HandlerRow NPC_ROWS[] = {
    MakeRow<NpcTalk>(NM_NPC, NM_NPC_TALK_REQ, 0, "NM_NPC 2 talk: u32 NPC id -> 3, 4 to the others in sight"),
    MakeRow<NpcItemSell>(NM_NPC, NM_NPC_ITEM_SELL_REQ, 0, "NM_NPC 7 sell: u32 NPC id, u16 slot, u16 count -> 8"),
    MakeRow<NpcItemBuy>(NM_NPC, NM_NPC_ITEM_BUY_REQ, 0,
                        "NM_NPC 9 buy: u32 NPC id, u32 item id, u32 tab, u16 count -> 10"),
    MakeRow<NpcDeposit>(NM_NPC, NM_NPC_DEPOSIT_REQ, 0, "NM_NPC 11 deposit: u32 NPC id, u32 amount -> 12"),
    MakeRow<NpcWithdraw>(NM_NPC, NM_NPC_WITHDRAW_REQ, 0, "NM_NPC 13 withdraw: u32 NPC id, u32 amount -> 14"),
    MakeRow<NpcClose>(NM_NPC, NM_NPC_CLOSE_REQ, 0, "NM_NPC 49 close the window: no body -> 51 to the others"),
};
} // namespace

bool AddNpcHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(NPC_ROWS, error);
}
