// NM_ITEM 13 and 18: item enhancement and its cancel; NM_PLAYEREXT 16 and NM_NPC 55: the enhancement reset and the
// enhanced change at their NPCs; NM_CHEAT 70: a game master's items at a chosen level with chosen cards. The
// character's side is GameSrv/player/PlayerEnhance.cpp; the answers are in ItemEnhanceResults.cpp.
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/NpcTalk.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemEnhanceProtocol.h"
#include "GameSrv/services/GamePort.h"

namespace
{
// 13 enhance: u16 item slot, u16 material slot, u16 protection slot -> 14 [u32 code], 16 once stored
HandlerOutcome ItemEnhance(cGameProcess& game, const ClientRequest& request, const MsgEnhanceReq& message)
{
    const eEnhanceResult result = request.player->Enhance().Start(message.itemSlot, message.materialSlot,
                                                                  message.protectionSlot, PlayerNow());
    if (result != eEnhanceResult::Done)
        return Refuse(result);
    game.Sessions().SendResult(request.connection, NM_ITEM, NM_ITEM_ENHANCE_RESULT, 0);
    return true;
}

// 18 cancel: no body -> 19 [u32 1 while a stored outcome is still to come]
HandlerOutcome ItemEnhanceCancel(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    request.player->Enhance().Cancel();
    return true;
}

// PLAYEREXT 16 reset: u32 NPC id, u16 slot -> 17 [u32 0][the record] once stored, or [u32 code]
HandlerOutcome EnhancedReset(cGameProcess& game, const ClientRequest& request, const MsgEnhancedResetReq& message)
{
    cPlayer& player = *request.player;
    const std::uint32_t check = IsNpcTalk(message.npcId, &player, NPCTALK_ENHANCE_RESET, 0, request.connection);
    if (check != NPCTALK_OK)
    {
        cGameProcess::WriteLog(
            "player[%d,%d,%d] return[%d]cPlayer::ItemEnhancedReset retValue != ERROR_NPC_OPEN_SUCCESS",
            player.GetCharacterIdx(), player.States().GetState(), player.States().GetStopState(), check);
        return Refuse(check == NPCTALK_ITEM_LOCKED ? eEnhanceResetResult::Locked : eEnhanceResetResult::NpcRefused);
    }
    cGamePort posts(game, request.connection);
    const eEnhanceResetResult result = player.Enhance().Reset(message.slot, posts);
    if (result != eEnhanceResetResult::Done)
        return Refuse(result);
    return true;
}

// NPC 55 enhanced change: u32 NPC id, u16 slot, u32 material item -> 56 [u32 0][the record] once stored, or [u32 code]
HandlerOutcome EnhancedChange(cGameProcess& game, const ClientRequest& request, const MsgEnhancedChangeReq& message)
{
    cPlayer& player = *request.player;
    const std::uint32_t check = IsNpcTalk(message.npcId, &player, NPCTALK_ENHANCED_CHANGE, 0, request.connection);
    if (check != NPCTALK_OK)
    {
        cGameProcess::WriteLog(
            "NM_NPC_ENHANCED_CHANGE_REQ retValue != ERROR_NPC_OPEN_SUCCESS player[%d,%d,%d] return[%d]",
            player.GetObjectId(), player.States().GetState(), player.States().GetStopState(), check);
        return Refuse(check == NPCTALK_ITEM_LOCKED ? eEnhancedChangeResult::Locked : eEnhancedChangeResult::NpcRefused);
    }
    cGamePort posts(game, request.connection);
    const eEnhancedChangeResult result = player.Enhance().Change(message.slot, message.materialItem, posts);
    if (result != eEnhancedChangeResult::Done)
        return Refuse(result);
    return true;
}

// CHEAT 70 items: u8 n, n x (u32 item, u16 count, u8 level, 5 x u32 cards) -> 69 from the answer
HandlerOutcome CheatEnhancedItemInsert(cGameProcess& game, const ClientRequest& request,
                                       const MsgCheatEnhancedItemReq& message)
{
    cPlayer& player = *request.player;
    std::vector<CheatItemEntry> entries(message.count);
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        CheatEnhancedItemEntry entry{};
        std::memcpy(&entry, request.payload + sizeof(message) + i * sizeof(entry), sizeof(entry));
        entries[i].itemId = entry.itemId;
        entries[i].count = entry.count;
        entries[i].enhanced = entry.enhanced;
        std::memcpy(&entries[i].words[1], entry.cards, sizeof(entry.cards));
    }
    cGamePort posts(game, request.connection);
    const eCheatItemResult result =
        player.ItemMoves().Insert(player.GetItemRequester(game.GetServerType()), entries, posts);
    if (result != eCheatItemResult::Done)
        return Refuse(result);
    return true;
}

constexpr HandlerRow ITEM_ENHANCE_ROWS[] = {
    MakeRow<ItemEnhance>(NM_ITEM, NM_ITEM_ENHANCE_REQ, COMPLETE_WITH_INVENTORY,
                         "NM_ITEM 13 enhance: u16 item slot, u16 material slot, u16 protection slot -> 14, 16"),
    MakeRow<ItemEnhanceCancel>(NM_ITEM, NM_ITEM_ENHANCE_CANCEL_REQ, COMPLETE_WITH_INVENTORY,
                               "NM_ITEM 18 cancel the enhancement: no body -> 19"),
    MakeRow<EnhancedReset>(NM_PLAYEREXT, NM_PLAYEREXT_ENHANCED_RESET, COMPLETE_WITH_INVENTORY,
                           "NM_PLAYEREXT 16 enhancement reset: u32 NPC id, u16 slot -> 17"),
    MakeRow<EnhancedChange>(NM_NPC, NM_NPC_ENHANCED_CHANGE_REQ, COMPLETE_WITH_INVENTORY,
                            "NM_NPC 55 enhanced change: u32 NPC id, u16 slot, u32 material item -> 56"),
    MakeRow<CheatEnhancedItemInsert>(NM_CHEAT, NM_CHEAT_ENHANCED_ITEM_INSERT, COMPLETE_WITH_INVENTORY,
                                     "NM_CHEAT 70 items: u8 n, n x (u32 item, u16 count, u8 level, 5 cards) -> 69",
                                     NM_CHEAT_ITEM_INSERTED,
                                     Tail(offsetof(MsgCheatEnhancedItemReq, count), 1, sizeof(CheatEnhancedItemEntry),
                                          INVENTORY_INSERT_MAX)),
};
} // namespace

bool AddItemEnhanceHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(ITEM_ENHANCE_ROWS, error);
}
