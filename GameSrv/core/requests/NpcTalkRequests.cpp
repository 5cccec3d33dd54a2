// NM_NPC 2: a character starts talking to an NPC (its window opens; the NPC's functions check for it).
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"

#include <vector>

namespace
{
// NM_NPC 2 talk: u32 NPC -> NM_NPC 3 {u32 check, u32 NPC, f32 x, f32 y}; NM_NPC 4 to those around on success
HandlerOutcome NpcTalk(cGameProcess& game, const ClientRequest& request, const MsgNpcTalkReq& body)
{
    cPlayer& player = *request.player;
    const std::uint32_t npcId = body.npcId;
    const std::uint32_t value =
        OBJECTMANAGER ? OBJECTMANAGER->IsNpcTalk(npcId, &player, eNPCTALK_OPEN, 0, request.connection) : NPCTALK_BUSY;
    const MsgNpcTalk reply{{NM_NPC, NM_NPC_TALK_RESULT}, value, npcId, player.GetX(), player.GetY()};
    game.Sessions().SendData(player.GetConnectionKey(), &reply, sizeof(reply));
    if (value == NPCTALK_OK)
    {
        const MsgNpcTalk seen{{NM_NPC, NM_NPC_TALK_SEEN}, npcId, player.GetObjectId(), player.GetX(), player.GetY()};
        std::vector<std::uint32_t> around;
        if (GRIDMANAGER)
            GRIDMANAGER->GetAroundPlayerList(&player, around, false);
        for (const std::uint32_t id : around)
            if (cPlayer* other = OBJECTMANAGER->GetPlayer(id); other && other != &player)
                game.Sessions().SendData(other->GetConnectionKey(), &seen, sizeof(seen));
    }
    return true;
}

constexpr HandlerRow NPC_TALK_ROWS[] = {
    MakeRow<NpcTalk>(NM_NPC, NM_NPC_TALK_REQ, 0, "NM_NPC 2 talk: u32 NPC -> NM_NPC 3 {u32 check, u32 NPC, f32 x, f32 y}"),
};
} // namespace

bool AddNpcTalkHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(NPC_TALK_ROWS, error);
}
