/*
 * Filters a batch of inventory rows by the grade in their item define and passes each match in
 * wire form to the link sender, one notice per row. Without an item table or a link sender nothing
 * is announced and the caller goes on as usual.
 */
#include "GameSrv/core/database/ItemAnnounce.h"

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/GameSender.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/Player.h"

namespace
{
constexpr std::int8_t ANNOUNCED_GRADE_FIRST = 5;
constexpr std::int8_t ANNOUNCED_GRADE_LAST = 7;
} // namespace

void AnnounceItems(cGameProcess& game, cPlayer& taker, const std::vector<TB_INVENTORY>& records)
{
    const cItemManager* items = ITEMMANAGER;
    cGameSender* sender = game.Link().LinkSender();
    if (items == nullptr || sender == nullptr)
        return;
    for (const TB_INVENTORY& row : records)
    {
        const ItemDefineRow* define = items->GetItemDefine(static_cast<std::uint32_t>(row.itemIdx));
        // The null test must stand before the grade tests, which read the define. Both bounds are
        // inclusive: 5 and 7 pass, 4 and 8 are skipped.
        if (row.idx < 1 || row.count < 1 || define == nullptr || define->mAnnounceClass < ANNOUNCED_GRADE_FIRST ||
            define->mAnnounceClass > ANNOUNCED_GRADE_LAST)
            continue;
        ItemWireRecord wire{};
        CopyInventoryRecord(&wire, &row);
        sender->SendItemGetNotice(game.GetOriginId(), taker.Character().GetCharacterRecord().name, &wire);
    }
}
