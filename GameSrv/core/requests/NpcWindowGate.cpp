/*
 * Decides by the character's state which of two checks applies. In an NPC talk the NPC check alone
 * answers; otherwise the item password comes first, then the summoned service must match the one
 * requested. Refusals by service are logged under the gate's name.
 */
#include "GameSrv/core/requests/NpcWindowGate.h"

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/player/NpcTalk.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// The service a summoning item opens for the NPC function of a request.
eSummonedService SummonedServiceOf(std::uint32_t talkType)
{
    switch (talkType)
    {
    case NPCTALK_WAREHOUSE: return eSummonedService::Warehouse;
    case eNPCTALK_MAIL: return eSummonedService::Mailbox;
    case NPCTALK_ITEM_AGENT: return eSummonedService::Consignment;
    // Functions no item can summon; the caller refuses them.
    default: return eSummonedService::None;
    }
}
} // namespace

std::uint32_t AtNpcWindow(cPlayer& player, PerSocketContext* connection, std::uint32_t npcId, std::uint32_t talkType,
                          const NpcWindowGate& gate)
{
    if (player.States().GetStateStop() == eSTOP_NPC_TALK)
    {
        // Without an object manager the check counts as refused.
        const std::uint32_t npc =
            OBJECTMANAGER != nullptr ? IsNpcTalk(npcId, &player, talkType, 0, connection) : 1;
        if (npc == 0)
            return 0;
        cGameProcess::WriteLog("player[%u,%u,%u] return[%u]%s retValue != ERROR_NPC_OPEN_SUCCESS",
                               player.GetObjectId(), player.States().GetState(), player.States().GetStopState(), npc, gate.name);
        return npc == NPCTALK_ITEM_LOCKED ? gate.npcLock : gate.npcOther;
    }
    // Tested before the service, so a locked character gets this code even with no window open.
    if (player.ItemPassword().CheckItemPwdLock(gate.itemLock) != 0)
        return gate.itemLock;
    // Only the service the item summoned: a summoned mailbox opens no consignment agent.
    const eSummonedService wanted = SummonedServiceOf(talkType);
    // None is refused explicitly: otherwise an unmapped talk type would match a character whose
    // summoned service is None.
    if (wanted == eSummonedService::None || player.States().GetSummonedService() != wanted)
    {
        cGameProcess::WriteLog("ERROR player[%u,%u,%u] %s GetStateStop() != eSTOP_SUMMON_PAPER", player.GetObjectId(),
                               player.States().GetState(), player.States().GetStopState(), gate.name);
        // Fixed, unlike the other refusals, which the gate supplies.
        return 1;
    }
    return 0;
}
