/*
 * Moves, merges, splits, removes and inserts items, one request at a time. A request method checks
 * its slots, works out what they will hold, and hands the changes and the database request to
 * Post, which notes a pending bit and the slots. The matching answer method calls Take to clear
 * the bit, then either applies the slots as stored or puts them back with Fail. Since mSlots
 * serves a single request, a new one is refused while mPending is not zero.
 */
#include "GameSrv/player/InventoryMoves.h"

#include <algorithm>
#include <cstring>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/CarryLimits.h"
#include "GameSrv/player/PlayerTypes.h"

namespace
{
constexpr std::uint8_t TAROT_STOP = 2;
constexpr std::uint8_t TAROT_READING_STOP = 5;
constexpr std::int8_t SEALED_BY_PAPER = 2;
constexpr std::int32_t LARGEST_COUNT = 32'767;

using SlotContent = cItemLedger::SlotContent;

bool IsSpecialBagIndex(std::uint32_t slot)
{
    return slot >= inventory::SPECIAL_FIRST && slot <= inventory::SPECIAL_LAST;
}

// The record an answer named, for the fault's line.
TB_INVENTORY Named(std::int32_t idx)
{
    TB_INVENTORY record{};
    record.idx = idx;
    return record;
}

TB_INVENTORY At(const TB_INVENTORY& record, std::uint16_t slot)
{
    TB_INVENTORY moved = record;
    moved.slot = static_cast<std::int16_t>(slot);
    return moved;
}

// The stack `count` units split off `source` make in `slot`, not stored yet.
TB_INVENTORY SplitOff(const TB_INVENTORY& source, std::uint16_t slot, std::int32_t count)
{
    // Fields not set here stay zero; the row gets its real number from the database's answer,
    // which SplitStored writes in.
    TB_INVENTORY created{};
    created.idx = inventory::NOT_STORED_YET;
    created.itemIdx = source.itemIdx;
    created.itemId = source.itemId;
    created.slot = static_cast<std::int16_t>(slot);
    created.count = static_cast<std::int16_t>(count);
    created.value41 = source.value41;
    return created;
}
} // namespace

// Refuses by the kind of slots before anything looks at whether the item fits. Done promises Move
// that both slots exist and neither carries a use mark, so Move may dereference them without
// asking again.
eItemMoveResult cInventoryMoves::CheckSlots(const ItemRequester& requester, std::uint16_t from, std::uint16_t to) const
{
    const InventoryCaps caps = mInventory.Caps();
    if (IsCashIndex(from))
    {
        // Out of the cash box only into an empty bag slot.
        if (!caps.IsValidInventoryIndex(to) || !caps.IsBagIndex(to) || mInventory.IsUsed(to))
            return eItemMoveResult::Refused;
        const TB_INVENTORY& cash = *mInventory.Slot(from);
        const ItemDefineRow* define = IsInventorySlotUsed(&cash) ? InventoryDefine(cash) : nullptr;
        if (define != nullptr && cPossessionLimits(mInventory).IsOver(*define, cash.count))
            return eItemMoveResult::OverLimit;
    }
    else if (!caps.IsValidInventoryIndex(from) || !caps.IsValidInventoryIndex(to))
        return eItemMoveResult::Refused;
    if (caps.IsEquipSlotOpen(from) && caps.IsEquipSlotOpen(to))
        return eItemMoveResult::Refused;
    // The two ends must agree: special bag with special bag, warehouse with warehouse. A step
    // across the warehouse border goes through WarehouseMove instead.
    if (IsSpecialBagIndex(from) != IsSpecialBagIndex(to) || caps.IsWarehouseIndex(from) != caps.IsWarehouseIndex(to))
        return eItemMoveResult::Refused;
    if (IsTarotIndex(to) || IsTarotIndex(from))
    {
        if (!caps.IsBagIndex(IsTarotIndex(to) ? from : to))
            return eItemMoveResult::Refused;
        if (requester.stopState == TAROT_STOP || requester.stopState == TAROT_READING_STOP)
            return eItemMoveResult::TarotBusy;
    }
    const TB_INVENTORY* source = mInventory.Slot(from);
    const TB_INVENTORY* target = mInventory.Slot(to);
    if (!source || !target || source->useMark != 0 || target->useMark != 0)
        return eItemMoveResult::Refused;
    return eItemMoveResult::Done;
}

// Decides between merging and placing: false sends Move and WarehouseMove on to CanPlaceItem. With
// a stack limit of 100, a target of 99 still takes a merge, while a full one of 100 goes the way
// of an exchange.
bool cInventoryMoves::IsMerge(const TB_INVENTORY& source, const TB_INVENTORY& target) const
{
    if (!IsInventorySlotUsed(&source) || !IsInventorySlotUsed(&target) || source.itemIdx != target.itemIdx)
        return false;
    const ItemDefineRow* define = InventoryDefine(source);
    // Only ordinary stacks merge, and only onto a stack with room left.
    return define && define->mStackLimit >= 2 && source.value41 != SEALED_BY_PAPER &&
           target.value41 != SEALED_BY_PAPER && source.value44 == 0 && target.value44 == 0 &&
           target.count < define->mStackLimit;
}

bool cInventoryMoves::PostSwap(const TB_INVENTORY& source, const TB_INVENTORY& target, cSQLPort& posts)
{
    const auto from = static_cast<std::uint16_t>(source.slot);
    const auto to = static_cast<std::uint16_t>(target.slot);
    const sInventorySwapRecord record{source.idx, source.slot, {}, target.idx, target.slot, {}, 0};
    return Post(INVENTORY_PENDING_SWAP, {{from, At(target, from)}, {to, At(source, to)}},
                [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_SWAP>(record); });
}

// Runs the change and the post together through the inventory; when that fails, no bit is set and
// the caller reports a refusal. The order of the changes matters: mSlots copies it, and Merged,
// SplitStored and WarehouseMoved expect the source slot first and the target second.
bool cInventoryMoves::Post(std::uint32_t bit, std::vector<SlotContent> changes, const cItemLedger::Post& post)
{
    if (!mInventory.Change(mLedger, changes, post))
        return false;
    mPending |= bit;
    mSlots.clear();
    for (const SlotContent& change : changes)
        mSlots.push_back(change.slot);
    return true;
}

// Fills the target up to the stack limit and leaves the remainder at the source. With a limit of
// 100, 30 moved onto 80 make a total of 110: the target keeps 100 and the source 10. Sums run in
// 32 bits, so two large stacks cannot overflow. The definition is known to exist because IsMerge
// has checked it.
eItemMoveResult cInventoryMoves::PostMerge(const TB_INVENTORY& source, const TB_INVENTORY& target, cSQLPort& posts)
{
    const std::int16_t limit = InventoryDefine(source)->mStackLimit;
    const std::int32_t total = source.count + target.count;
    const std::int32_t kept = std::min<std::int32_t>(total, limit);
    TB_INVENTORY merged = target;
    merged.count = static_cast<std::int16_t>(kept);
    TB_INVENTORY rest = source;
    rest.count = static_cast<std::int16_t>(total - kept);
    const sInventoryMergeRecord record{source.idx, target.idx, limit, {}, 0};
    const auto from = static_cast<std::uint16_t>(source.slot);
    const auto to = static_cast<std::uint16_t>(target.slot);
    if (!Post(INVENTORY_PENDING_MERGE, {{from, rest.count > 0 ? rest : TB_INVENTORY{}}, {to, merged}},
              [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_MERGE>(record); }))
        return eItemMoveResult::Refused;
    return eItemMoveResult::Merging;
}

// Tries the cases in order: merge, then placement, which may push other items off, then exchange
// or plain move. Done means that the request was posted; the slots become final with the answer.
eItemMoveResult cInventoryMoves::Move(const ItemRequester& requester, std::uint16_t from, std::uint16_t to,
                                      cSQLPort& posts)
{
    if (mPending != 0)
        return eItemMoveResult::Pending;
    if (requester.dead || from == to)
        return eItemMoveResult::Refused;
    if (const eItemMoveResult refused = CheckSlots(requester, from, to); refused != eItemMoveResult::Done)
        return refused;
    const TB_INVENTORY source = *mInventory.Slot(from);
    const TB_INVENTORY target = *mInventory.Slot(to);
    if (IsMerge(source, target))
        return PostMerge(source, target, posts);
    Displaced displaced;
    if (!CanPlaceItem(mInventory, from, to, requester.user, displaced))
        return eItemMoveResult::Refused;

    std::vector<SlotContent> changes;
    sInventoryExceptRecord except{};
    // The items pushed off go to the first empty bag slots, in order; the slots the move itself empties stay out.
    std::uint16_t next = inventory::BAG_FIRST;
    // An item of the exchange itself is skipped, as it gets its place below. The search moves on
    // past each slot given out, so two pushed items cannot land together: with 20 and 23 the first
    // empty slots, the first goes to 20 and the second to 23.
    for (std::uint8_t i = 0; i < displaced.count; ++i)
    {
        const std::uint16_t slot = displaced.slots[i];
        if (slot == from || slot == to)
            continue;
        while (next <= mInventory.Caps().bagEnd && mInventory.IsUsed(next))
            ++next;
        // A full bag refuses the whole move; the changes gathered so far are only a local list.
        if (next > mInventory.Caps().bagEnd)
            return eItemMoveResult::Refused;
        const TB_INVENTORY& pushed = *mInventory.Slot(slot);
        changes.push_back({slot, TB_INVENTORY{}});
        changes.push_back({next, At(pushed, next)});
        except.entries[except.count++] = {pushed.idx, static_cast<std::int16_t>(next), {}};
        ++next;
    }
    const bool exchange = IsInventorySlotUsed(&target);
    changes.push_back({from, exchange ? At(target, from) : TB_INVENTORY{}});
    changes.push_back({to, At(source, to)});
    bool posted = false;
    if (except.count > 0)
    {
        // The pushed-off items and the change itself in one request: all are stored or none.
        except.entries[except.count++] = {source.idx, static_cast<std::int16_t>(to), {}};
        if (exchange)
            except.entries[except.count++] = {target.idx, static_cast<std::int16_t>(from), {}};
        posted = Post(INVENTORY_PENDING_EXCEPT, std::move(changes),
                      [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_EXCEPT>(except); });
    }
    else if (exchange)
    {
        posted = PostSwap(source, target, posts);
    }
    else
    {
        const sInventoryMoveRecord record{source.idx, static_cast<std::int16_t>(to),
                                          static_cast<std::uint8_t>(IsCashIndex(from) ? 1 : 0), 0};
        posted = Post(INVENTORY_PENDING_MOVE, std::move(changes),
                      [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_MOVE>(record); });
    }
    return posted ? eItemMoveResult::Done : eItemMoveResult::Refused;
}

// Splits count units off a stack into an empty slot. The rest keeps the source's row, and the new
// stack has no row number until the answer brings one.
eItemMoveResult cInventoryMoves::Divide(const ItemRequester& requester, std::uint16_t from, std::uint16_t to,
                                        std::uint32_t count, cSQLPort& posts)
{
    if (mPending != 0)
        return eItemMoveResult::Pending;
    const InventoryCaps caps = mInventory.Caps();
    if (requester.dead || from == to || !caps.IsValidInventoryIndex(from) || !caps.IsValidInventoryIndex(to) ||
        caps.IsEquipSlotOpen(from) || caps.IsEquipSlotOpen(to) || IsSpecialBagIndex(from) || IsSpecialBagIndex(to) ||
        caps.IsWarehouseIndex(from) != caps.IsWarehouseIndex(to))
        return eItemMoveResult::Refused;
    const TB_INVENTORY source = *mInventory.Slot(from);
    if (!IsInventorySlotUsed(&source) || mInventory.IsUsed(to) || source.useMark != 0)
        return eItemMoveResult::Refused;
    // Counts compare in 32 bits: nothing above a stack's largest count passes.
    if (count == 0 || count > LARGEST_COUNT || static_cast<std::int32_t>(count) >= source.count)
        return eItemMoveResult::Refused;
    const ItemDefineRow* define = InventoryDefine(source);
    if (!define || source.value41 == SEALED_BY_PAPER)
        return eItemMoveResult::Refused;
    TB_INVENTORY rest = source;
    rest.count = static_cast<std::int16_t>(source.count - static_cast<std::int32_t>(count));
    const TB_INVENTORY created = SplitOff(source, to, static_cast<std::int32_t>(count));
    // The bag's copy keeps the not-stored mark, while the request carries 0 as the new row's
    // number.
    sInventoryDivideRecord record{requester.characterIdx, rest, created};
    record.created.idx = 0;
    if (!Post(INVENTORY_PENDING_DIVIDE, {{from, rest}, {to, created}},
              [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_DIVIDE>(record); }))
        return eItemMoveResult::Refused;
    return eItemMoveResult::Done;
}

// Unlike Move and Divide, this also asks for the item lock. The slot is emptied with the post, and
// a failed answer brings the item back.
eItemMoveResult cInventoryMoves::Remove(const ItemRequester& requester, std::uint16_t slot, cSQLPort& posts)
{
    if (mPending != 0)
        return eItemMoveResult::Pending;
    if (requester.dead)
        return eItemMoveResult::Refused;
    if (requester.itemLocked)
        return eItemMoveResult::Locked;
    const TB_INVENTORY* record = mInventory.Slot(slot);
    if (!mInventory.Caps().IsValidInventoryIndex(slot) || !IsInventorySlotUsed(record) || record->useMark != 0)
        return eItemMoveResult::Refused;
    const sInventoryRemoveRecord request{record->idx, static_cast<std::int16_t>(slot), {}};
    if (!Post(INVENTORY_PENDING_REMOVE, {{slot, TB_INVENTORY{}}},
              [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_REMOVE>(request); }))
        return eItemMoveResult::Refused;
    return eItemMoveResult::Done;
}

// First step of every answer method. It returns true when the caller still has to check the answer
// and finish it. False means there is nothing more to do: either no such request was in flight and
// the bag stays untouched, or the request failed and the slots have already been restored.
bool cInventoryMoves::Take(std::uint32_t bit, std::uint32_t requestResult, ItemAnswer& answer)
{
    if ((mPending & bit) == 0)
        return false;
    mPending &= ~bit;
    answer.applied = true;
    // Copied before a failure can clear mSlots, so the caller still learns which slots were
    // involved.
    answer.slots = mSlots;
    if (requestResult != 0)
    {
        Fail(answer, ResultFault::RequestError(requestResult));
        return false;
    }
    return true;
}

// Puts the request's slots back as they were before it and records why. Restore needs mSlots, so
// the list is cleared after it.
void cInventoryMoves::Fail(ItemAnswer& answer, const ResultFault& fault)
{
    mInventory.Restore(mLedger, mSlots);
    mSlots.clear();
    answer.fault = fault;
}

// Accepts the bag's present contents as the stored ones. It fits answers that bring no new values;
// those with new row numbers or counts build their own list and call Apply.
void cInventoryMoves::Confirm(ItemAnswer& answer)
{
    std::vector<SlotContent> stored;
    for (const std::uint16_t slot : mSlots)
        stored.push_back({slot, *mInventory.Slot(slot)});
    mInventory.Apply(mLedger, stored);
    mSlots.clear();
    answer.fault.reset();
}

ItemAnswer cInventoryMoves::Removed(const sInventoryRemoveRecord&, std::uint32_t requestResult)
{
    ItemAnswer answer;
    if (Take(INVENTORY_PENDING_REMOVE, requestResult, answer))
        Confirm(answer);
    return answer;
}

ItemAnswer cInventoryMoves::Swapped(const sInventorySwapRecord& record, std::uint32_t requestResult)
{
    ItemAnswer answer;
    if (!Take(INVENTORY_PENDING_SWAP, requestResult, answer))
        return answer;
    if (record.result != 0)
        Fail(answer, ResultFault::RetValue(record.result));
    else
        Confirm(answer);
    return answer;
}

ItemAnswer cInventoryMoves::Moved(const sInventoryMoveRecord& record, std::uint32_t requestResult)
{
    ItemAnswer answer;
    if (!Take(INVENTORY_PENDING_MOVE, requestResult, answer))
        return answer;
    // A negative slot is caught before the cast, which would turn -1 into 65,535. The bag must
    // already show the named row in the named slot; otherwise the move is taken back.
    const TB_INVENTORY* moved = record.slot >= 0 ? mInventory.Slot(static_cast<std::uint16_t>(record.slot)) : nullptr;
    if (!moved || moved->idx != record.inventoryIdx || moved->slot != record.slot)
        Fail(answer, ResultFault::Inventory(Named(record.inventoryIdx)));
    else
        Confirm(answer);
    return answer;
}

ItemAnswer cInventoryMoves::Excepted(const sInventoryExceptRecord& record, std::uint32_t requestResult)
{
    ItemAnswer answer;
    if (!Take(INVENTORY_PENDING_EXCEPT, requestResult, answer))
        return answer;
    const std::int32_t entries = std::clamp<std::int32_t>(record.count, 0, std::size(record.entries));
    for (std::int32_t i = 0; i < entries; ++i)
    {
        const InventoryExceptEntry& entry = record.entries[i];
        // Here an entry's count field holds the slot the item went to, as Move filled it. One row
        // that is not where the answer says undoes the whole request, in keeping with its
        // all-or-nothing storing.
        const TB_INVENTORY* held = entry.count >= 0 ? mInventory.Slot(static_cast<std::uint16_t>(entry.count)) : nullptr;
        if (!held || held->idx != entry.inventoryIdx)
        {
            Fail(answer, ResultFault::Inventory(Named(entry.inventoryIdx)));
            return answer;
        }
    }
    Confirm(answer);
    return answer;
}

// Takes the counts from the database's rows instead of the sums PostMerge worked out. The rows may
// come in either order, since each is matched by its number and must name the slot the request
// gave it.
ItemAnswer cInventoryMoves::Merged(const sInventoryMergeRecord& record, std::span<const TB_INVENTORY> rows,
                                   std::uint32_t requestResult)
{
    ItemAnswer answer;
    if (!Take(INVENTORY_PENDING_MERGE, requestResult, answer))
        return answer;
    // The request's two slots: the source's first, the target's second.
    std::vector<SlotContent> stored;
    for (const TB_INVENTORY& row : rows)
    {
        const bool target = row.idx == record.targetIdx;
        const bool known = target || row.idx == record.sourceIdx;
        const std::uint16_t slot = mSlots.size() == 2 ? mSlots[target ? 1 : 0] : 0;
        // A use mark on the target row is an error, for the target must survive the merge. On the
        // source row a mark of 1 is a valid outcome and empties its slot.
        if (!known || mSlots.size() != 2 || row.slot != static_cast<std::int16_t>(slot) ||
            (target && row.useMark != 0))
        {
            Fail(answer, ResultFault::Inventory(row));
            return answer;
        }
        TB_INVENTORY kept = row;
        kept.useMark = 0;
        stored.push_back({slot, row.useMark == 1 || row.count < 1 ? TB_INVENTORY{} : kept});
    }
    // A missing row leaves the result unknown, so the merge is undone and the fault carries the
    // number of rows received.
    if (stored.size() != mSlots.size())
    {
        Fail(answer, ResultFault::RetValue(static_cast<std::int32_t>(rows.size())));
        return answer;
    }
    mInventory.Apply(mLedger, stored);
    mSlots.clear();
    return answer;
}

// Finishes a split for Divided and WarehouseMoved. Of the new stack only the row number is taken
// from the answer; its count and values stay as the bag has them. The first slot holds the rest,
// the second the new stack.
ItemAnswer cInventoryMoves::SplitStored(ItemAnswer answer, std::int32_t sourceIdx, const TB_INVENTORY& created)
{
    // The size is tested before the slots are read, as indexing a shorter list would be invalid. A
    // number below 1 gives the new stack no usable row.
    if (created.idx < 1 || mSlots.size() != 2 || mInventory.Slot(mSlots[0])->idx != sourceIdx ||
        created.slot != static_cast<std::int16_t>(mSlots[1]))
    {
        Fail(answer, ResultFault::Inventory(created.idx < 1 || mSlots.size() != 2 ? created : Named(sourceIdx)));
        return answer;
    }
    TB_INVENTORY stored = *mInventory.Slot(mSlots[1]);
    stored.idx = created.idx;
    const SlotContent slots[] = {{mSlots[0], *mInventory.Slot(mSlots[0])}, {mSlots[1], stored}};
    mInventory.Apply(mLedger, slots);
    mSlots.clear();
    return answer;
}

ItemAnswer cInventoryMoves::Divided(const sInventoryDivideRecord& record, std::uint32_t requestResult)
{
    ItemAnswer answer;
    if (!Take(INVENTORY_PENDING_DIVIDE, requestResult, answer))
        return answer;
    return SplitStored(std::move(answer), record.source.idx, record.created);
}

// Moves an item where at least one end lies in the warehouse. A count of 0 stands for the whole
// stack. The count shapes the result only for an empty target: a merge or a swap works on the full
// stacks.
eWarehouseMoveResult cInventoryMoves::WarehouseMove(const ItemRequester& requester, std::uint16_t from,
                                                    std::uint16_t to, std::uint32_t count, cSQLPort& posts)
{
    using Result = eWarehouseMoveResult;
    if (mPending != 0)
        return Result::Pending;
    const InventoryCaps caps = mInventory.Caps();
    if (requester.dead || from == to || !caps.IsValidInventoryIndex(from) || !caps.IsValidInventoryIndex(to) ||
        caps.IsEquipSlotOpen(from) || caps.IsEquipSlotOpen(to) ||
        (!caps.IsWarehouseIndex(from) && !caps.IsWarehouseIndex(to)))
        return Result::Refused;
    const TB_INVENTORY source = *mInventory.Slot(from);
    const TB_INVENTORY target = *mInventory.Slot(to);
    // Counts compare in 32 bits.
    if (source.useMark != 0 || target.useMark != 0 || !IsInventorySlotUsed(&source) ||
        count > static_cast<std::uint32_t>(source.count) || !InventoryDefine(source))
        return Result::Refused;
    if (IsMerge(source, target))
        return PostMerge(source, target, posts) == eItemMoveResult::Merging ? Result::Merging : Result::Refused;
    Displaced displaced;
    if (!CanPlaceItem(mInventory, from, to, requester.user, displaced))
        return Result::Refused;
    if (IsInventorySlotUsed(&target))
        return PostSwap(source, target, posts) ? Result::Done : Result::Refused;
    // From a stack of 40, a count of 15 leaves 25 at the source and sends two rows; 0 or 40 gives
    // 40 and sends the one row with its new slot.
    const std::int32_t moved = count == 0 ? source.count : static_cast<std::int32_t>(count);
    sInventoryMove2Record record{requester.characterIdx, 1, {At(source, to), {}}};
    std::vector<SlotContent> changes{{from, TB_INVENTORY{}}, {to, At(source, to)}};
    if (moved < source.count)
    {
        TB_INVENTORY rest = source;
        rest.count = static_cast<std::int16_t>(source.count - moved);
        const TB_INVENTORY created = SplitOff(source, to, moved);
        changes = {{from, rest}, {to, created}};
        record.count = 2;
        record.items[0] = rest;
        record.items[1] = created;
        record.items[1].idx = 0;
    }
    if (!Post(INVENTORY_PENDING_MOVE2, std::move(changes),
              [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_MOVE2>(record); }))
        return Result::Refused;
    return Result::Done;
}

ItemAnswer cInventoryMoves::WarehouseMoved(const sInventoryMove2Record& record, std::uint32_t requestResult)
{
    ItemAnswer answer;
    if (!Take(INVENTORY_PENDING_MOVE2, requestResult, answer))
        return answer;
    if (record.count == 2)
        return SplitStored(std::move(answer), record.items[0].idx, record.items[1]);
    // The whole stack: the target slot holds it.
    const TB_INVENTORY& moved = record.items[0];
    // The row answered must be the one waiting in the target slot, or else the move is undone.
    if (record.count != 1 || mSlots.size() != 2 || moved.slot != static_cast<std::int16_t>(mSlots[1]) ||
        mInventory.Slot(mSlots[1])->idx != moved.idx)
        Fail(answer, ResultFault::Inventory(moved));
    else
        Confirm(answer);
    return answer;
}

eCheatItemResult cInventoryMoves::Insert(const ItemRequester& requester, std::uint32_t itemId, std::uint32_t count,
                                         std::uint8_t enhanced, const std::int32_t (&words)[6], cSQLPort& posts)
{
    CheatItemEntry entry{itemId, count, enhanced, {}};
    std::memcpy(entry.words, words, sizeof(entry.words));
    return Insert(requester, std::span<const CheatItemEntry>(&entry, 1), posts);
}

// Places the entries one after another into empty slots, cutting a count into stacks. The first
// entry that is invalid or finds no slot ends the list, yet what was placed before it is still
// posted. Refused comes back when nothing could be placed or the post failed.
eCheatItemResult cInventoryMoves::Insert(const ItemRequester& requester, std::span<const CheatItemEntry> entries,
                                         cSQLPort& posts)
{
    if (mPending != 0)
        return eCheatItemResult::Pending;
    sInventoryInsertRecord record{requester.characterIdx, 0, {}};
    std::vector<SlotContent> changes;
    for (const CheatItemEntry& entry : entries)
    {
        const ItemDefineRow* define = ITEMMANAGER ? ITEMMANAGER->FindItemDefine(entry.itemId) : nullptr;
        // Counts compare in 32 bits: nothing above a stack's largest count passes.
        if (!define || entry.count == 0 || entry.count > LARGEST_COUNT || define->mStackLimit < 1)
            break;
        auto left = static_cast<std::int32_t>(entry.count);
        std::uint16_t slot = 0;
        std::int32_t placed = 0;
        // The slots taken so far are not empty yet in memory: the search passes over them.
        const auto taken = [&](std::uint16_t at) {
            return std::any_of(changes.begin(), changes.end(), [&](const SlotContent& c) { return c.slot == at; });
        };
        // The first search of an entry goes through FindBagSlot, later ones go on from the current
        // slot. Because each entry starts again from 0, it can meet slots given to an earlier one,
        // and those are stepped over here.
        const auto findFrom = [&](bool first) {
            bool found = first ? mInventory.FindBagSlot(*define, slot, left, placed, false)
                               : mInventory.FindSlot(*define, slot, left, placed, false);
            while (found && taken(slot))
            {
                ++slot;
                found = mInventory.FindSlot(*define, slot, left, placed, false);
            }
            return found;
        };
        bool found = findFrom(true);
        if (!found || static_cast<std::uint32_t>(record.count) >= INVENTORY_INSERT_MAX)
            break;
        // Each round fills one slot. With a stack limit of 100, a count of 250 gives 100, 100 and
        // 50. The loop also ends when the slots or the request's places run out, and the units
        // left over are not inserted.
        while (found && static_cast<std::uint32_t>(record.count) < INVENTORY_INSERT_MAX)
        {
            TB_INVENTORY item{};
            item.idx = inventory::NOT_STORED_YET;
            item.itemIdx = static_cast<std::int32_t>(define->mIdx);
            item.itemId = static_cast<std::int32_t>(define->mItemId);
            item.slot = static_cast<std::int16_t>(slot);
            item.count = static_cast<std::int16_t>(std::min<std::int32_t>(left, define->mStackLimit));
            item.value16 = static_cast<std::int8_t>(entry.enhanced);
            std::memcpy(item.slotValues, entry.words, sizeof(entry.words));
            // Pushed before the number is set to 0, so the bag's row keeps the not-stored mark and
            // the request's does not.
            changes.push_back({slot, item});
            item.idx = 0;
            record.items[record.count++] = item;
            left -= item.count;
            ++slot;
            found = left > 0 && findFrom(false);
        }
    }
    if (changes.empty())
        return eCheatItemResult::Refused;
    if (!Post(INVENTORY_PENDING_INSERT, std::move(changes),
              [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_INSERT>(record); }))
        return eCheatItemResult::Refused;
    return eCheatItemResult::Done;
}

// Empties the bag of a character in the idle or move state. It uses the same pending bit as
// Remove, which works because one request runs at a time.
eCheatItemResult cInventoryMoves::Reset(const ItemRequester& requester, cSQLPort& posts)
{
    if (mPending != 0)
        return eCheatItemResult::Pending;
    if (requester.state != eOBJECT_STATE_IDLE && requester.state != eOBJECT_STATE_MOVE)
        return eCheatItemResult::Busy;
    sInventoryResetRecord record{};
    std::vector<SlotContent> changes;
    for (std::uint16_t slot = inventory::BAG_FIRST; slot <= mInventory.Caps().bagEnd; ++slot)
    {
        const TB_INVENTORY* item = mInventory.Slot(slot);
        // Once the request is full, the remaining items stay in the bag.
        if (!IsInventorySlotUsed(item) || record.count == INVENTORY_RESET_MAX)
            continue;
        record.entries[record.count++] = {static_cast<std::int16_t>(slot), {}, item->idx};
        changes.push_back({slot, TB_INVENTORY{}});
    }
    if (!Post(INVENTORY_PENDING_REMOVE, std::move(changes),
              [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_RESET>(record); }))
        return eCheatItemResult::Refused;
    return eCheatItemResult::Done;
}

// Matches the answer to the request item by item: the number of items, the order and the slots
// must agree, and each needs a row number of 1 or more. Fields other than the number stay as the
// bag has them.
ItemAnswer cInventoryMoves::Inserted(const sInventoryInsertRecord& record, std::uint32_t requestResult)
{
    ItemAnswer answer;
    if (!Take(INVENTORY_PENDING_INSERT, requestResult, answer))
        return answer;
    std::vector<SlotContent> stored;
    const std::size_t items = static_cast<std::size_t>(std::clamp<std::int32_t>(record.count, 0, INVENTORY_INSERT_MAX));
    for (std::size_t i = 0; i < items; ++i)
    {
        const TB_INVENTORY& item = record.items[i];
        if (items != mSlots.size() || item.idx < 1 || item.slot != static_cast<std::int16_t>(mSlots[i]))
        {
            Fail(answer, ResultFault::Inventory(item));
            return answer;
        }
        TB_INVENTORY kept = *mInventory.Slot(mSlots[i]);
        kept.idx = item.idx;
        stored.push_back({mSlots[i], kept});
    }
    // An answer with 0 items skips the loop above, so it is caught here and the inserted stacks
    // are taken out again.
    if (stored.size() != mSlots.size())
    {
        Fail(answer, ResultFault::RetValue(record.count));
        return answer;
    }
    mInventory.Apply(mLedger, stored);
    mSlots.clear();
    return answer;
}

// As with Removed, the request's result alone decides: the emptied slots become final together, or
// the items return.
ItemAnswer cInventoryMoves::WasReset(const sInventoryResetRecord&, std::uint32_t requestResult)
{
    ItemAnswer answer;
    if (Take(INVENTORY_PENDING_REMOVE, requestResult, answer))
        Confirm(answer);
    return answer;
}
