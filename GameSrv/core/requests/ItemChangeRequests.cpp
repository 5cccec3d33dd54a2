// NM_ITEM 24: a change item opened from the bag (GameSrv/player/ItemChange.cpp); NM_ITEM 88 and 111: the album's
// collection (GameSrv/player/ItemCollect.cpp). The answers are in ItemChangeResults.cpp.
#include <cstdlib>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/player/ItemChange.h"
#include "GameSrv/player/ItemCollect.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/skill/Drop.h"

namespace
{
// The world's chances: the million table at the character's own cursor, the C library's generator cut to 15 bits,
// and the drop object's windows.
class cWorldChangeChance final : public cItemChangeChance
{
public:
    explicit cWorldChangeChance(std::uint32_t& cursor) : mCursor(cursor) {}

    double NextMillion() override
    {
        cRandomTable* random = RANDOMTABLE;
        return random ? random->NextMillion(mCursor) : 0.0;
    }
    std::uint32_t Rand15() override { return static_cast<std::uint32_t>(std::rand()) & 0x7FFF; }
    bool SelectDropItemKind(std::uint32_t itemId, std::uint32_t& chance) override
    {
        const cDrop* drop = DROP;
        return !drop || drop->SelectDropItemKind(itemId, chance);
    }
    void ItemGiven(std::uint32_t itemId) override
    {
        if (cDrop* drop = DROP)
            drop->DropMonItemSelect(itemId, 0);
    }

private:
    std::uint32_t& mCursor;
};

// 24 open a change item: u16 bag slot -> 25 once stored (u32 0, u32 n, n wire records), or the refusal
HandlerOutcome ItemChangeOpen(cGameProcess& game, const ClientRequest& request, const MsgItemChangeReq& message)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    cWorldChangeChance chance(player.ItemChangeCursor());
    cItemChange change(player.Inventory(), player.Items(), player.InventoryRequests(), player.Purse());
    const eItemChangeResult result =
        change.Open(player.GetItemRequester(game.GetServerType()), message.slot, chance, posts);
    if (result != eItemChangeResult::Done)
        return Refuse(result);
    return true;
}

// 88 collect: u16 bag slot, u16 album slot -> 89 once stored (u32 0, u32 2, the bag and album records), or the
// refusal
HandlerOutcome ItemCollect(cGameProcess& game, const ClientRequest& request, const MsgItemCollectReq& message)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    cItemCollect album(player.Inventory(), player.Items(), player.InventoryRequests());
    const eItemCollectResult result = album.Collect(player.GetItemRequester(game.GetServerType()), message.bagSlot,
                                                    message.albumSlot, posts);
    if (result != eItemCollectResult::Done)
        return Refuse(result);
    return true;
}

// 111 exchange a page: i8 page -> 112 with 0 once posted, then 112 once stored (u32 0, u32 n, the reward and the
// cards), or the refusal
HandlerOutcome ItemCollectChange(cGameProcess& game, const ClientRequest& request,
                                 const MsgItemCollectChangeReq& message)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    cItemCollect album(player.Inventory(), player.Items(), player.InventoryRequests());
    const eCollectChangeResult result =
        album.Exchange(player.GetItemRequester(game.GetServerType()), message.page, posts);
    if (result != eCollectChangeResult::Done)
        return Refuse(result);
    game.Sessions().SendResult(request.connection, NM_ITEM, NM_ITEM_COLLECT_CHANGE_RESULT, 0);
    return true;
}

constexpr HandlerRow ITEM_CHANGE_ROWS[] = {
    MakeRow<ItemChangeOpen>(NM_ITEM, NM_ITEM_CHANGE_REQ, COMPLETE_WITH_INVENTORY,
                            "NM_ITEM 24 open a change item: u16 bag slot -> 25"),
    MakeRow<ItemCollect>(NM_ITEM, NM_ITEM_COLLECT_REQ, COMPLETE_WITH_INVENTORY,
                         "NM_ITEM 88 collect: u16 bag slot, u16 album slot -> 89"),
    MakeRow<ItemCollectChange>(NM_ITEM, NM_ITEM_COLLECT_CHANGE_REQ, COMPLETE_WITH_INVENTORY,
                               "NM_ITEM 111 exchange an album page: i8 page -> 112"),
};
} // namespace

bool AddItemChangeHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(ITEM_CHANGE_ROWS, error);
}
