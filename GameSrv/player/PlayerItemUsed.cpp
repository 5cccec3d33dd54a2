/*
 * Shows the client how records look after units were taken from them. SendItemUses finds each
 * taken copy in the current inventory by slot and idx, then sends the live record or the copy with
 * a count of 0 through SendItemUse.
 */
#include "GameSrv/player/PlayerItemUsed.h"

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemConsumeProtocol.h"
#include "GameSrv/world/WorldSend.h"

void SendItemUse(const cPlayer& player, const TB_INVENTORY& record)
{
    MsgItemUsed message{{NM_ITEM, NM_ITEM_USED}, {}};
    CopyInventoryRecord(&message.item, &record);
    SendToConnection(player.GetConnectionKey(), &message, sizeof(message));
}

void SendItemUses(const cPlayer& player, std::span<const TB_INVENTORY> taken)
{
    for (const TB_INVENTORY& copy : taken)
    {
        // A negative slot would become a huge index when cast, so it skips the lookup.
        const TB_INVENTORY* now =
            copy.slot >= 0 ? player.Inventory().Slot(static_cast<std::uint32_t>(copy.slot)) : nullptr;
        // A record used up was removed: the client is shown it with no units left.
        if (now != nullptr && now->idx == copy.idx && IsInventorySlotUsed(now))
        {
            SendItemUse(player, *now);
            continue;
        }
        TB_INVENTORY emptied = copy;
        emptied.count = 0;
        SendItemUse(player, emptied);
    }
}
