// NM_ITEMEXT 0, 2 and 5: disjoining at an NPC and taking its results (GameSrv/player/PlayerDisjoin.cpp); the answers
// are in DisjoinResults.cpp, the wait's end in the player's frame.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/player/NpcTalk.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerDisjoin.h"
#include "GameSrv/protocol/ItemDisjoinProtocol.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
constexpr std::uint32_t NPCTALK_DISJOINT = 13;

// Both the start and the taking of results pass through this check. Without an object manager it
// yields NPCTALK_BUSY, which the callers turn into NpcRefused.
std::uint32_t DisjoinNpcCheck(cPlayer& player, std::uint32_t npcId, PerSocketContext* connection)
{
    return OBJECTMANAGER != nullptr ? IsNpcTalk(npcId, &player, NPCTALK_DISJOINT, 0, connection) : NPCTALK_BUSY;
}

// 0 start: u32 NPC id, u16 bag slot -> 1 (u32 0 once the wait runs, or the refusal)
HandlerOutcome DisjoinStart(cGameProcess& game, const ClientRequest& request, const MsgDisjoinStartReq& message)
{
    cPlayer& player = *request.player;
    // The NPC is checked before the disjoin is touched, so a refused talk leaves any earlier
    // disjoin state as it was.
    if (const std::uint32_t check = DisjoinNpcCheck(player, message.npcId, request.connection); check != NPCTALK_OK)
    {
        cGameProcess::WriteLog("NM_ITEMEXT_DISJOINT_START_REQ retValue != ERROR_NPC_OPEN_SUCCESS player[%d,%d,%d] "
                               "return[%d]",
                               player.GetObjectId(), player.States().GetState(), player.States().GetStopState(), check);
        // A locked item is reported apart from the rest; a busy NPC and the other failed talks
        // share NpcRefused.
        return Refuse(check == NPCTALK_ITEM_LOCKED ? eDisjoinStartResult::ItemLocked : eDisjoinStartResult::NpcRefused);
    }
    // Start gets the inventory access, the bag slot and the present time. Done means only that the
    // wait has begun: its end is handled in the player's frame, not here.
    const eDisjoinStartResult result =
        player.Disjoin().Start(player.GetItemRequester(game.GetServerType()), message.slot, PlayerNow());
    if (result != eDisjoinStartResult::Done)
        return Refuse(result);
    // Refusals leave through Refuse, but success is sent by hand as the start's result with 0, so
    // the function returns true without a code.
    const MsgResult started{{NM_ITEMEXT, NM_ITEMEXT_DISJOINT_START_RESULT}, 0};
    game.Sessions().SendData(player.GetConnectionKey(), &started, sizeof(started));
    return true;
}

// 2 cancel: no body -> 3 (u32 1 while the disjoin's answer is still to come, else 0); nothing outside an NPC talk
HandlerOutcome DisjoinCancel(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    cPlayer& player = *request.player;
    // The stop state must still be the NPC talk. Otherwise the disjoin is left alone, the state is
    // logged and the client gets no reply.
    if (player.States().GetStopState() != eSTOP_NPC_TALK)
    {
        cGameProcess::WriteLog("ERROR ItemDisjointCancel - CHARACTER_IDX(=%d) RETVALUE(=%d)", player.GetCharacterIdx(),
                               player.States().GetStopState());
        return true;
    }
    // Cancel() runs while the message is being built, so the disjoin is already cancelled when the
    // reply leaves.
    const MsgResult cancelled{{NM_ITEMEXT, NM_ITEMEXT_DISJOINT_CANCEL_RESULT}, player.Disjoin().Cancel() ? 1u : 0u};
    game.Sessions().SendData(player.GetConnectionKey(), &cancelled, sizeof(cancelled));
    return true;
}

// 5 take: u32 item id (0xFFFFFFFF every result), u32 NPC id -> 7 with the results left once posted, then 6 once
// stored (u32 0, u8 n, n wire records), or the refusal
HandlerOutcome DisjoinGet(cGameProcess& game, const ClientRequest& request, const MsgDisjoinGetReq& message)
{
    cPlayer& player = *request.player;
    // The NPC is checked again because taking the results is a request of its own, with its own
    // NPC id.
    if (const std::uint32_t check = DisjoinNpcCheck(player, message.npcId, request.connection); check != NPCTALK_OK)
    {
        cGameProcess::WriteLog("player[%d,%d,%d] return[%d]NM_ITEMEXT_DISJOINT_GET_REQ retValue != "
                               "ERROR_NPC_OPEN_SUCCESS",
                               player.GetObjectId(), player.States().GetState(), player.States().GetStopState(), check);
        return Refuse(check == NPCTALK_ITEM_LOCKED ? eDisjoinGetResult::ItemLocked : eDisjoinGetResult::NpcRefused);
    }
    cGamePort posts(game, request.connection);
    // Get does the checking and the posting. Only Done leads on to the list; another result ends
    // the request with its code.
    const eDisjoinGetResult result =
        player.Disjoin().Get(player.GetItemRequester(game.GetServerType()), message.itemId, posts);
    if (result != eDisjoinGetResult::Done)
        return Refuse(result);
    // Read after Get, so that the list shows what is left and not what was there before. The
    // entries are used in place, so the results must not change until they have been copied below.
    const auto entries = player.Disjoin().Results().Entries();
    MsgRoot msg;
    // Gives the place in the packet where the payload is written. On null no list is sent, but the
    // take is already posted, so the request still ends as handled and not as refused.
    char* payload = game.Sessions().GetMsgRoot(msg, request.connection, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_LIST);
    if (payload == nullptr)
        return true;
    // The count travels as one byte, so the list must stay within 255 entries.
    const MsgDisjoinList head{{NM_ITEMEXT, NM_ITEMEXT_DISJOINT_LIST}, static_cast<std::uint8_t>(entries.size())};
    std::memcpy(payload, &head, sizeof(head));
    // The entries follow the head directly and go out as raw memory, so their struct layout is the
    // wire layout. With no entries this copies nothing and the packet is the head alone, with
    // count 0.
    std::memcpy(payload + sizeof(head), entries.data(), entries.size_bytes());
    game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(sizeof(head) + entries.size_bytes()));
    return true;
}

// All three rows carry COMPLETE_WITH_INVENTORY, where the consignment, duel and exchange tables
// pass 0.
constexpr HandlerRow DISJOIN_ROWS[] = {
    MakeRow<DisjoinStart>(NM_ITEMEXT, NM_ITEMEXT_DISJOINT_START_REQ, COMPLETE_WITH_INVENTORY,
                          "NM_ITEMEXT 0 disjoin: u32 NPC id, u16 bag slot -> 1, after the wait 4"),
    MakeRow<DisjoinCancel>(NM_ITEMEXT, NM_ITEMEXT_DISJOINT_CANCEL_REQ, COMPLETE_WITH_INVENTORY,
                           "NM_ITEMEXT 2 disjoin cancelled: no body -> 3"),
    MakeRow<DisjoinGet>(NM_ITEMEXT, NM_ITEMEXT_DISJOINT_GET_REQ, COMPLETE_WITH_INVENTORY,
                        "NM_ITEMEXT 5 disjoin results taken: u32 item id, u32 NPC id -> 7, then 6"),
};
} // namespace

bool AddDisjoinHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(DISJOIN_ROWS, error);
}
