/*
 * Spends item units from a character's bag and settles the database's answer. A use first picks
 * the stacks and works out what each slot will hold afterwards, then changes the slots through the
 * item ledger while posting the request. Only when that succeeds do the cool times start and the
 * client see the use. The slots stay pending until CbItemUseSkill either confirms them or puts the
 * old contents back.
 */
#include "GameSrv/player/PlayerItemConsume.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/db/ItemConsumeRecords.h"
#include "GameSrv/player/ItemTimers.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerItemUsed.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Whether a bag slot's record gives units: it holds the item, is not engaged and no request is changing it.
bool GivesUnits(cPlayer& player, std::uint16_t slot, std::uint32_t itemIndex)
{
    const TB_INVENTORY* record = player.Inventory().Slot(slot);
    return IsInventorySlotUsed(record) && static_cast<std::uint32_t>(record->itemId) == itemIndex &&
           record->useMark == 0 && !player.Items().IsPending(slot);
}

// The taken record's slot as it is left: the rest of its units, or empty.
cItemLedger::SlotContent Left(const TB_INVENTORY& record, std::int32_t take)
{
    // Works on a copy, as the live record may only change through the ledger. The caller keeps
    // take within the record's count.
    TB_INVENTORY rest = record;
    rest.count = static_cast<std::int16_t>(rest.count - take);
    return {static_cast<std::uint16_t>(record.slot), rest.count > 0 ? rest : TB_INVENTORY{}};
}

// Runs as the ledger's posting step, so a false answer, also when the world services are absent,
// makes the whole consumption fail. The size test also keeps the copy below inside the request's
// fixed array.
bool PostItemUse(cPlayer& player, const std::vector<TB_INVENTORY>& taken)
{
    // A cost never spans more stacks than the bag has slots; one that would is not taken.
    if (taken.empty() || taken.size() > ITEM_USE_MAX_RECORDS)
        return false;
    sItemUseRecord record{};
    record.characterIdx = static_cast<std::int32_t>(player.GetCharacterIdx());
    record.count = static_cast<std::uint32_t>(taken.size());
    std::copy(taken.begin(), taken.end(), record.items);
    cWorldServices* game = WorldServices();
    return game != nullptr &&
           game->Post<SQL_GAME_PROCESS_ITEM_USE_SKILL>(ForMember{player.GetConnectionKey()}, record);
}

// The slots changed through the ledger with the request posted; then the cool times and the records shown.
bool Consume(cPlayer& player, const std::vector<cItemLedger::SlotContent>& after,
             const std::vector<TB_INVENTORY>& taken)
{
    // When the change is refused, no cool time starts and the client is shown nothing.
    if (!player.Inventory().Change(player.Items(), after, [&] { return PostItemUse(player, taken); }))
        return false;
    const std::time_t now = std::time(nullptr);
    for (const TB_INVENTORY& record : taken)
        player.ItemTimers().Use(record, now);
    SendItemUses(player, taken);
    return true;
}
} // namespace

// The unit total comes from the count table, which does not look at use marks or pending requests,
// so a true answer does not yet mean that every unit can be taken.
bool CanUseItemCount(cPlayer& player, std::uint32_t itemIndex, std::uint32_t count)
{
    const cPlayerInventory& inventory = player.Inventory();
    for (std::uint16_t slot = inventory::BAG_FIRST; slot <= inventory.Caps().bagEnd; ++slot)
    {
        const TB_INVENTORY* record = inventory.Slot(slot);
        if (!IsInventorySlotUsed(record) || static_cast<std::uint32_t>(record->itemId) != itemIndex)
            continue;
        // Cool times are kept by define row: the item's first record names it.
        if (player.ItemTimers().IsCoolTime(static_cast<std::uint32_t>(record->itemIdx), std::time(nullptr)))
            return false;
        break;
    }
    return inventory.Counts().BagUnits(itemIndex) >= static_cast<std::int64_t>(count);
}

bool UseItemByIndex(cPlayer& player, std::uint32_t itemIndex, std::uint32_t count)
{
    if (count == 0 || !CanUseItemCount(player, itemIndex, count))
        return false;
    const std::uint16_t last = player.Inventory().Caps().bagEnd;
    // Counts only the units that can really be taken, before anything is collected, so a cost is
    // paid in full or not at all.
    std::int64_t free = 0;
    for (std::uint16_t slot = inventory::BAG_FIRST; slot <= last; ++slot)
        if (GivesUnits(player, slot, itemIndex))
            free += player.Inventory().Slot(slot)->count;
    if (free < count)
        return false;
    std::vector<cItemLedger::SlotContent> after;
    std::vector<TB_INVENTORY> taken;
    std::int64_t left = count;
    // Stacks are used up in slot order. A cost of 12 with stacks of 5 and 10 takes 5 and empties
    // the first slot, then takes 7 and leaves 3 in the second. The taken list carries the units
    // removed, the after list what remains.
    for (std::uint16_t slot = inventory::BAG_FIRST; slot <= last && left > 0; ++slot)
    {
        if (!GivesUnits(player, slot, itemIndex))
            continue;
        const TB_INVENTORY& record = *player.Inventory().Slot(slot);
        const auto take = static_cast<std::int32_t>(std::min<std::int64_t>(left, record.count));
        TB_INVENTORY copy = record;
        copy.count = static_cast<std::int16_t>(take);
        taken.push_back(copy);
        after.push_back(Left(record, take));
        left -= take;
    }
    return Consume(player, after, taken);
}

// Takes one unit from the first record of this define. If that record is engaged the use fails,
// without trying a later stack.
bool UseItemByDefine(cPlayer& player, std::uint32_t defineIdx)
{
    const cPlayerInventory& inventory = player.Inventory();
    for (std::uint16_t slot = inventory::BAG_FIRST; slot <= inventory.Caps().bagEnd; ++slot)
    {
        const TB_INVENTORY* record = inventory.Slot(slot);
        if (!IsInventorySlotUsed(record) || static_cast<std::uint32_t>(record->itemIdx) != defineIdx)
            continue;
        if (record->useMark != 0)
            return false;
        TB_INVENTORY copy = *record;
        copy.count = 1;
        return Consume(player, {Left(*record, 1)}, {copy});
    }
    return false;
}

void CbItemUseSkill(cPlayer& player, const sItemUseRecord& stored, std::uint32_t requestResult)
{
    // The answer's count is limited to the array's size before it drives the loop.
    const std::uint32_t count = std::min(stored.count, ITEM_USE_MAX_RECORDS);
    std::vector<std::uint16_t> slots;
    std::vector<cItemLedger::SlotContent> contents;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const TB_INVENTORY& row = stored.items[i];
        const TB_INVENTORY* before =
            row.slot >= 0 ? player.Items().Before(static_cast<std::uint16_t>(row.slot)) : nullptr;
        // Only the slots this consumption still holds pending are its own.
        if (before == nullptr || before->idx != row.idx)
            continue;
        // Everything but the count comes from the record as it was before the change. The count
        // here is what remains, unlike in the request, where it was the units taken: 10 units less
        // 7 come back as 3.
        TB_INVENTORY now = *before;
        now.count = row.count;
        slots.push_back(static_cast<std::uint16_t>(row.slot));
        // A row marked as used, or with no units left, empties the slot.
        contents.push_back({slots.back(), row.useMark == 1 || row.count <= 0 ? TB_INVENTORY{} : now});
    }
    if (requestResult == 0)
    {
        player.Inventory().Apply(player.Items(), contents);
        return;
    }
    cServerLog::WriteLog("WARNING(%u) - SQL_GAME_PROCESS_ITEM_USE_SKILL - CHARACTER_IDX(%u)", requestResult,
                           player.GetCharacterIdx());
    // The database kept the units: memory takes them back and the character sees them again.
    player.Inventory().Restore(player.Items(), slots);
    // This follows the restore, so the records sent carry the returned units.
    for (const std::uint16_t slot : slots)
        if (const TB_INVENTORY* record = player.Inventory().Slot(slot); IsInventorySlotUsed(record))
            SendItemUse(player, *record);
}
