// NM_ITEM 2, 5 and 9: the character's own moves in its bag and equipment, stack splits and destruction. The
// player's moves check the request and post it (GameSrv/player/InventoryMoves.cpp); their answers are in
// InventoryResults.cpp. NM_ITEM 11: the active weapon pair switched.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/core/session/ClientInfo.h"
#include "GameSrv/db/InventoryRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemTimerProtocol.h"

namespace
{
// The moves' requests, posted for the connection.
class cConnectionItemPosts final : public cItemPosts
{
public:
    cConnectionItemPosts(cGameProcess& game, PerSocketContext* connection) : mGame(game), mConnection(connection) {}

    bool Remove(const sInventoryRemoveRecord& r) override { return Post<SQL_GAME_PROCESS_INVENTORY_REMOVE>(r); }
    bool Swap(const sInventorySwapRecord& r) override { return Post<SQL_GAME_PROCESS_INVENTORY_SWAP>(r); }
    bool Move(const sInventoryMoveRecord& r) override { return Post<SQL_GAME_PROCESS_INVENTORY_MOVE>(r); }
    bool Except(const sInventoryExceptRecord& r) override { return Post<SQL_GAME_PROCESS_INVENTORY_EXCEPT>(r); }
    bool Merge(const sInventoryMergeRecord& r) override { return Post<SQL_GAME_PROCESS_INVENTORY_MERGE>(r); }
    bool Divide(const sInventoryDivideRecord& r) override { return Post<SQL_GAME_PROCESS_INVENTORY_DIVIDE>(r); }

private:
    template <std::uint32_t Code>
    bool Post(const SQLRecord<Code>& record)
    {
        return mGame.Post<Code>(mConnection, record);
    }

    cGameProcess& mGame;
    PerSocketContext* mConnection;
};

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
    cConnectionItemPosts posts(game, request.connection);
    const eItemMoveResult result = player.ItemMoves().Move(player.GetItemRequester(game.GetServerType()),
                                                           message.from, message.to, posts);
    return Answer(game, request, result, true);
}

// 5 split a stack: u16 from, u16 to, u16 count -> 6 from the answer (u32 0, u32 2, the two stacks)
HandlerOutcome ItemDivide(cGameProcess& game, const ClientRequest& request, const MsgItemDivideReq& message)
{
    cPlayer& player = *request.player;
    cConnectionItemPosts posts(game, request.connection);
    const eItemMoveResult result = player.ItemMoves().Divide(player.GetItemRequester(game.GetServerType()),
                                                             message.from, message.to, message.count, posts);
    return Answer(game, request, result, false);
}

// 9 destroy: u16 slot -> 10 from the answer (u32 0)
HandlerOutcome ItemRemove(cGameProcess& game, const ClientRequest& request, const MsgItemRemoveReq& message)
{
    cPlayer& player = *request.player;
    cConnectionItemPosts posts(game, request.connection);
    const eItemMoveResult result =
        player.ItemMoves().Remove(player.GetItemRequester(game.GetServerType()), message.slot, posts);
    return Answer(game, request, result, false);
}

// 11 switch the active weapon pair: no body -> 12 [u32 0][u32 the active pair]; the pair is saved at logout
HandlerOutcome ItemWeapon(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    cPlayer& player = *request.player;
    if (player.GetStateDie() || player.GetState() == eOBJECT_STATE_ATTACK)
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

constexpr HandlerRow ITEM_ROWS[] = {
    MakeRow<ItemMove>(NM_ITEM, NM_ITEM_MOVE_REQ, 0, "NM_ITEM 2 move, exchange or merge: u16 from, u16 to -> 3"),
    MakeRow<ItemDivide>(NM_ITEM, NM_ITEM_DIVIDE_REQ, 0, "NM_ITEM 5 split a stack: u16 from, u16 to, u16 count -> 6"),
    MakeRow<ItemRemove>(NM_ITEM, NM_ITEM_REMOVE_REQ, 0, "NM_ITEM 9 destroy: u16 slot -> 10"),
    MakeRow<ItemWeapon>(NM_ITEM, NM_ITEM_WEAPON_REQ, 0, "NM_ITEM 11 switch the weapon pair: no body -> 12"),
};
} // namespace

bool AddItemHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(ITEM_ROWS, error);
}
