// The posts of the items the database grants into the cash box, and the character's two callers: the billing
// link's start of cafe play and the played hour of the frame update.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/ItemGrants.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemGrantProtocol.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Takes the result as the number that PostNpcEventItems returns to its caller.
std::uint32_t Code(eNpcEventItemResult result)
{
    return static_cast<std::uint32_t>(result);
}
} // namespace

bool PostPcItemGive(cPlayer& player, cSQLPort& posts)
{
    // The braces zero the whole record, so entries past count stay empty and each item carries
    // nothing but the fields set below.
    sItemPcGiveRecord record{};
    record.characterIdx = static_cast<std::int32_t>(player.GetCharacterIdx());
    const cItemManager* items = ITEMMANAGER;
    // With no item manager the list counts as empty, and the record is still posted with a count
    // of 0.
    const std::size_t listed = items != nullptr ? items->GetPCItemCount() : 0;
    // The index runs over the list while count runs over the record: a skipped row uses up no
    // entry, so with rows A, B, C and no define for B the record holds A and C in entries 0 and 1.
    for (std::size_t i = 0; i < listed && record.count < ITEM_PC_GIVE_MAX_ENTRIES; ++i)
    {
        const PCItemEntry* entry = items->GetPCItemEntry(static_cast<std::uint32_t>(i));
        if (entry == nullptr || items->FindItemDefine(entry->mItemId) == nullptr)
            continue;
        // One of each; the define's sold-sealed flag is not located, so a gift goes unsealed.
        TB_INVENTORY& item = record.entries[record.count++].item;
        item.itemId = static_cast<std::int32_t>(entry->mItemId);
        item.count = 1;
    }
    if (!posts.Post<SQL_GAME_PROCESS_ITEM_PC_GIVE>(record))
    {
        cServerLog::WriteLog("ERROR- cPlayer::PcItemGive() mInventoryDb.cash == false [character:%d]",
                               player.GetCharacterIdx());
        return false;
    }
    // The bit is set only once the post has gone. Set before a failed post, it would hold back
    // later requests with no answer coming to clear it.
    player.InventoryRequests() |= INVENTORY_PENDING_GRANT;
    return true;
}

std::uint32_t PostNpcEventItems(cPlayer& player, std::uint32_t kind, cSQLPort& posts)
{
    // Any request bit refuses here, not just the grant's own, so the event's items are never asked
    // for while the inventory has another change open.
    if (player.InventoryRequests() != 0 || player.GetStateDie())
        return Code(eNpcEventItemResult::Refused);
    // Both ends of the kind range are accepted. The kind goes into the record unchanged, so a
    // value outside the enum has to stop here.
    if (kind < static_cast<std::uint32_t>(eNpcEventKind::None) ||
        kind > static_cast<std::uint32_t>(eNpcEventKind::LevelUp))
        return Code(eNpcEventItemResult::Refused);
    sItemNpcEventRecord record{};
    record.connectionIdx = player.GetConnectionKey();
    record.characterIdx = static_cast<std::int32_t>(player.GetCharacterIdx());
    record.kind = kind;
    if (!posts.Post<SQL_GAME_PROCESS_ITEM_NPC_EVENT>(record))
        return Code(eNpcEventItemResult::Refused);
    player.InventoryRequests() |= INVENTORY_PENDING_GRANT;
    return Code(eNpcEventItemResult::Done);
}

bool PostTimeEventItems(cPlayer& player, cSQLPort& posts)
{
    const sItemTimeEventRecord record{static_cast<std::int32_t>(player.GetCharacterIdx()), 0, 0, {}};
    if (!posts.Post<SQL_GAME_PROCESS_ITEM_TIME_EVENT>(record))
        return false;
    player.InventoryRequests() |= INVENTORY_PENDING_GRANT;
    return true;
}

bool EndItemGrant(cPlayer& player)
{
    std::uint32_t& requests = player.InventoryRequests();
    if ((requests & INVENTORY_PENDING_GRANT) == 0)
        return false;
    // Clears this one bit and leaves the others, so another request still waiting for its answer
    // keeps its mark. A second call finds the bit gone and returns false.
    requests &= ~INVENTORY_PENDING_GRANT;
    return true;
}

void cPlayer::PcItemGive()
{
    cGamePort posts = cGamePort::ForMember(WorldServices(), mMemberIdx);
    // The result is dropped because a failed post is already logged and leaves no pending bit
    // behind.
    PostPcItemGive(*this, posts);
}

bool cPlayerDuties::PostItemTimeEvent()
{
    cGamePort posts = cGamePort::ForMember(WorldServices(), mPlayer.mMemberIdx);
    return PostTimeEventItems(mPlayer, posts);
}
