// NM_NPC 57: an NPC's event items, granted by the database into the cash box at the NPC of event function 15. The
// character's side is in GameSrv/player/PlayerItemGrants.cpp; the answer (58) in ItemGrantResults.cpp.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/player/NpcTalk.h"
#include "GameSrv/player/ItemGrants.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemGrantProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
constexpr std::uint32_t NPCTALK_EVENT_ITEM = 15;

// 57 event items: u32 NPC id, u32 event kind (1 to 3) -> 58 [u32 the procedure's word] once granted
HandlerOutcome NpcEventItemGive(cGameProcess& game, const ClientRequest& request, const MsgNpcEventItemReq& message)
{
    cPlayer& player = *request.player;
    const cObjectManager* objects = OBJECTMANAGER;
    const std::uint32_t check = objects != nullptr
                                    ? IsNpcTalk(message.npcId, &player, NPCTALK_EVENT_ITEM, 0, request.connection)
                                    : NPCTALK_BUSY;
    if (check != NPCTALK_OK)
    {
        cGameProcess::WriteLog("NM_NPC_EVENT_ITEM_GIVE_REQ retValue != ERROR_NPC_OPEN_SUCCESS player[%d,%d,%d] return[%d]",
                               player.GetObjectId(), player.States().GetState(), player.States().GetStopState(), check);
        return Refuse(eNpcEventItemResult::NpcRefused);
    }
    cGamePort posts(game, request.connection);
    if (const std::uint32_t refused = PostNpcEventItems(player, message.kind, posts); refused != 0)
        return Refuse(static_cast<eNpcEventItemResult>(refused));
    return true;
}

constexpr HandlerRow ITEM_GRANT_ROWS[] = {
    MakeRow<NpcEventItemGive>(NM_NPC, NM_NPC_EVENT_ITEM_GIVE_REQ, 0,
                              "NM_NPC 57 event items: u32 NPC id, u32 event kind -> 58 once granted"),
};
} // namespace

bool AddItemGrantHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(ITEM_GRANT_ROWS, error);
}
