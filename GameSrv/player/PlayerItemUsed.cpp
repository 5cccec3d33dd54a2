// What a consumption shows the character: each bag record it took units from, as it stands after it (NM_ITEM 84).
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/Player.h"

void cPlayer::SendItemUse(const TB_INVENTORY& record) const
{
    MsgItemUsed message{{NM_ITEM, NM_ITEM_USED}, {}};
    CopyInventoryRecord(&message.item, &record);
    SendSelf(&message, sizeof(message));
}

void cPlayer::SendItemUses(std::span<const TB_INVENTORY> taken) const
{
    for (const TB_INVENTORY& copy : taken)
    {
        const TB_INVENTORY* now =
            copy.slot >= 0 ? mInventoryItems.Slot(static_cast<std::uint32_t>(copy.slot)) : nullptr;
        // A record used up was removed: the client is shown it with no units left.
        if (now != nullptr && now->idx == copy.idx && ::IsInventorySlotUsed(now))
        {
            SendItemUse(*now);
            continue;
        }
        TB_INVENTORY emptied = copy;
        emptied.count = 0;
        SendItemUse(emptied);
    }
}
