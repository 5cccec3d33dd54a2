/*
 * Finds places for items in a character's slot records and changes those records while keeping a
 * table of units per item and slot in step. Stacks are added, resized, moved and removed directly,
 * whereas Change, Apply and Restore let the item ledger write the records and then recount
 * whatever differs. An item's define row supplies its stack limit and decides between the ordinary
 * bag and the special one. Changes raise flags that the owner collects through the Take methods,
 * so a new way of writing a record has to keep both the count table and the flags up to date.
 */
#include "GameSrv/player/PlayerInventory.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "GameSrv/data/ItemKinds.h"
#include "GameSrv/data/ItemLimitFields.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/ItemSealFields.h"

namespace
{
constexpr std::int8_t SPECIAL_BAG_TYPE = 5;
constexpr std::int8_t TUTORIAL_ONLY = 2;

// Number and count must both be at least 1 for a record to hold an item, so a stack that AddCount
// brought to 0 already reads as empty although its other fields remain until Remove.
bool IsEmpty(const TB_INVENTORY& record)
{
    return record.idx < 1 || record.count < 1;
}

// The returned slot belongs to the range, so the searches run up to and including it.
std::uint32_t LastSearchSlot(const ItemDefineRow& define, const InventoryCaps& caps)
{
    return IsSpecialBagItem(define) ? inventory::SPECIAL_LAST : caps.bagEnd;
}

// A stack already at its limit does not match, so a match has room for at least one unit.
bool StacksWith(const TB_INVENTORY& record, const ItemDefineRow& define)
{
    return !IsEmpty(record) && static_cast<std::uint32_t>(record.itemId) == define.mItemId && record.value44 == 0 &&
           record.count < define.mStackLimit;
}
} // namespace

bool IsSpecialBagItem(const ItemDefineRow& define)
{
    return define.mType == SPECIAL_BAG_TYPE;
}

// Null comes back without asking the manager when there is none or the record's define number is
// below 1, so callers must test the result before using a limit or rule from it.
const ItemDefineRow* InventoryDefine(const TB_INVENTORY& record)
{
    return ITEMMANAGER && record.itemIdx > 0 ? ITEMMANAGER->GetItemDefine(static_cast<std::uint32_t>(record.itemIdx))
                                             : nullptr;
}

bool IsInventoryTradeable(const TB_INVENTORY& record)
{
    const ItemDefineRow* define = InventoryDefine(record);
    return define != nullptr && IsTradeable(*define, record);
}

// The records are cleared in place because the span refers to storage held elsewhere. The range
// ends are not touched, as they live in the progress record.
void cPlayerInventory::Reset()
{
    std::fill(mRecords.begin(), mRecords.end(), TB_INVENTORY{});
    mCounts.Clear();
    mActiveWeapon = 0;
    mChanged = false;
    mDutyChanged = false;
}

// The incoming slot is where the search starts; slot and placed are written only on success. For a
// partial stack placed is cut to the room left: with a limit of 100, a stack of 70 asked to take
// 50 gives 30, and the caller still has 20 to place. For an empty slot placed is the whole count,
// which Put later cuts to the limit.
bool cPlayerInventory::FindSlot(const ItemDefineRow& define, std::uint16_t& slot, std::int32_t count,
                                std::int32_t& placed, bool stack) const
{
    if (count < 1)
        return false;
    const std::uint32_t last = LastSearchSlot(define, Caps());
    for (std::uint32_t s = slot; s <= last && s < inventory::SLOTS; ++s)
    {
        const TB_INVENTORY& record = mRecords[s];
        if (stack ? !StacksWith(record, define) : !IsEmpty(record))
            continue;
        slot = static_cast<std::uint16_t>(s);
        placed = stack ? std::min<std::int32_t>(count, define.mStackLimit - record.count) : count;
        return true;
    }
    return false;
}

bool cPlayerInventory::FindBagSlot(const ItemDefineRow& define, std::uint16_t& slot, std::int32_t count,
                                   std::int32_t& placed, bool stack) const
{
    slot = IsSpecialBagItem(define) ? inventory::SPECIAL_FIRST : inventory::BAG_FIRST;
    return FindSlot(define, slot, count, placed, stack);
}

TB_INVENTORY* cPlayerInventory::Put(const ItemDefineRow& define, std::uint32_t slot, std::int32_t count,
                                    std::int32_t& placed)
{
    TB_INVENTORY* record = Slot(slot);
    if (!record || !IsEmpty(*record) || count < 1)
        return nullptr;
    placed = std::min<std::int32_t>(count, define.mStackLimit);
    mCounts.Update(define.mItemId, slot, placed);
    *record = TB_INVENTORY{};
    record->idx = inventory::NOT_STORED_YET;
    record->itemIdx = static_cast<std::int32_t>(define.mIdx);
    record->itemId = static_cast<std::int32_t>(define.mItemId);
    record->slot = static_cast<std::int16_t>(slot);
    record->count = static_cast<std::int16_t>(placed);
    record->value41 = ItemSoldSealed(define) ? SEAL_SOLD : SEAL_OPEN;
    mChanged = true;
    return record;
}

std::int32_t cPlayerInventory::AddCount(TB_INVENTORY* record, std::int32_t delta)
{
    if (!record || record->count < 1)
        return 0;
    std::int32_t applied = delta;
    if (delta >= 1)
    {
        const ItemDefineRow* define = InventoryDefine(*record);
        if (!define)
        {
            mChanged = true;
            return 0;
        }
        applied = std::min<std::int32_t>(delta, define->mStackLimit - record->count);
    }
    else if (record->count <= -delta)
    {
        // Taking more than the stack holds takes just what is there: a delta of -8 on 5 units
        // applies -5 and leaves 0.
        applied = -record->count;
    }
    // The table gets the applied delta, not the requested one, or it would drift from the records
    // after a cut.
    mCounts.Update(static_cast<std::uint32_t>(record->itemId), static_cast<std::uint16_t>(record->slot), applied);
    record->count = static_cast<std::int16_t>(record->count + applied);
    mChanged = true;
    return applied;
}

// The units leave the count table while the record still names its item and slot, since clearing
// it first would lose both. A record already at count 0 changes nothing in the table but is still
// wiped and flagged.
bool cPlayerInventory::Remove(TB_INVENTORY* record)
{
    if (!record)
        return false;
    if (record->count > 0)
        mCounts.Update(static_cast<std::uint32_t>(record->itemId), static_cast<std::uint16_t>(record->slot),
                       -record->count);
    *record = TB_INVENTORY{};
    mChanged = true;
    return true;
}

TB_INVENTORY* cPlayerInventory::Copy(TB_INVENTORY* destination, const TB_INVENTORY& source, eInventoryCopy mode)
{
    if (!destination)
        return nullptr;
    if (mode == eInventoryCopy::Swap)
    {
        // Exchange works on slot numbers, so the pointer is turned back into an index; destination
        // must therefore point into this inventory's own records.
        if (source.slot < 0 || !Exchange(static_cast<std::uint32_t>(destination - mRecords.data()),
                                         static_cast<std::uint32_t>(source.slot)))
            return nullptr;
    }
    else
    {
        // The destination is empty or holds the same item: only the difference moves in the count table.
        const std::int32_t held = destination->count > 0 ? destination->count : 0;
        // A slot going from 8 to 5 units adds -3 here. This has to run before the write below,
        // which replaces the held count.
        mCounts.Update(static_cast<std::uint32_t>(source.itemId), static_cast<std::uint16_t>(source.slot),
                       source.count - held);
        if (mode == eInventoryCopy::Whole)
            *destination = source;
        else
            destination->count = source.count;
    }
    mChanged = true;
    mDutyChanged = true;
    return destination;
}

bool cPlayerInventory::Exchange(std::uint32_t a, std::uint32_t b)
{
    TB_INVENTORY* first = Slot(a);
    TB_INVENTORY* second = Slot(b);
    if (!first || !second || first == second)
        return false;
    // Each slot's units leave its column and come back in the other's.
    const auto count = [this](const TB_INVENTORY& record, std::uint32_t slot, std::int32_t sign) {
        if (record.count > 0)
            mCounts.Update(static_cast<std::uint32_t>(record.itemId), slot, sign * record.count);
    };
    // Both subtractions must precede the swap, because the table is kept by item and slot and
    // afterwards each slot names the other's item.
    count(*first, a, -1);
    count(*second, b, -1);
    std::swap(*first, *second);
    // An empty record stays all zero.
    if (first->idx != 0 || first->count != 0)
        first->slot = static_cast<std::int16_t>(a);
    if (second->idx != 0 || second->count != 0)
        second->slot = static_cast<std::int16_t>(b);
    count(*first, a, 1);
    count(*second, b, 1);
    return true;
}

void cPlayerInventory::Swap(std::uint32_t a, std::uint32_t b)
{
    if (Exchange(a, b))
    {
        mChanged = true;
        mDutyChanged = true;
    }
}

bool cPlayerInventory::Move(std::uint32_t from, std::uint32_t to)
{
    TB_INVENTORY* source = Slot(from);
    TB_INVENTORY* target = Slot(to);
    if (!source || !target || source == target || !IsEmpty(*target))
        return false;
    // Units in the cash box are outside the count table, so leaving it only adds them at the new
    // slot.
    const bool counted = !IsCashIndex(from);
    *target = *source;
    target->slot = static_cast<std::int16_t>(to);
    if (target->count > 0)
        mCounts.Update(static_cast<std::uint32_t>(target->itemId), to, target->count);
    // With the count at 0, Remove subtracts nothing. Ten units from the cash box thus add 10 at
    // the target only, while ten from the bag add 10 there and take 10 from the old slot.
    if (!counted)
        source->count = 0;
    Remove(source);
    mDutyChanged = true;
    return true;
}

void cPlayerInventory::Recount(std::uint16_t slot, const TB_INVENTORY& before)
{
    const TB_INVENTORY& after = mRecords[slot];
    // Comparing the bytes catches a change in any field, and a ledger step that altered nothing
    // leaves table and flags alone.
    if (std::memcmp(&before, &after, sizeof(after)) == 0)
        return;
    // Cash slots skip the count table, but their changes still raise both flags below.
    if (!IsCashIndex(slot))
    {
        if (before.count > 0)
            mCounts.Update(static_cast<std::uint32_t>(before.itemId), slot, -before.count);
        if (after.count > 0)
            mCounts.Update(static_cast<std::uint32_t>(after.itemId), slot, after.count);
    }
    mChanged = true;
    mDutyChanged = true;
}

// Accepts plain slot numbers or ledger contents, and ignores slots out of range. The records are
// copied by value before the step, since the step overwrites them and the old item and count would
// be gone. Each slot must be listed once: a repeated one would have its difference counted twice.
template <class Slots, class Step>
void cPlayerInventory::Follow(const Slots& slots, Step&& step)
{
    std::vector<std::pair<std::uint16_t, TB_INVENTORY>> before;
    for (const auto& entry : slots)
    {
        std::uint16_t slot;
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(entry)>, std::uint16_t>)
            slot = entry;
        else
            slot = entry.slot;
        if (slot < inventory::SLOTS)
            before.emplace_back(slot, mRecords[slot]);
    }
    step();
    for (const auto& [slot, record] : before)
        Recount(slot, record);
}

bool cPlayerInventory::Change(cItemLedger& ledger, std::span<const cItemLedger::SlotContent> slots,
                              const cItemLedger::Post& post)
{
    // Follow returns nothing, so the ledger's answer comes out through the captured variable. The
    // recount runs whether or not the ledger accepted the change.
    bool changed = false;
    Follow(slots, [&] { changed = ledger.Change(slots, std::nullopt, post); });
    return changed;
}

void cPlayerInventory::Apply(cItemLedger& ledger, std::span<const cItemLedger::SlotContent> stored)
{
    Follow(stored, [&] { ledger.Apply(stored); });
}

void cPlayerInventory::Restore(cItemLedger& ledger, std::span<const std::uint16_t> slots)
{
    Follow(slots, [&] { ledger.Restore(slots, false); });
}

// Subtracts the room of each slot until nothing is left to place. With a limit of 100, 150 units,
// one empty slot and one stack of 60, the rest goes from 150 to 50 to 10, so they do not fit.
// Asking for less than one unit succeeds at once.
bool cPlayerInventory::HasBagRoom(const ItemDefineRow& define, std::int32_t n) const
{
    if (n < 1)
        return true;
    const std::uint32_t first = IsSpecialBagItem(define) ? inventory::SPECIAL_FIRST : inventory::BAG_FIRST;
    const std::uint32_t last = LastSearchSlot(define, Caps());
    std::int32_t left = n;
    for (std::uint32_t s = first; s <= last && left >= 1; ++s)
    {
        const TB_INVENTORY& record = mRecords[s];
        if (IsEmpty(record))
            left -= define.mStackLimit;
        else if (StacksWith(record, define))
            left -= define.mStackLimit - record.count;
    }
    return left < 1;
}

// The first failing test gives the reason, and refusal is left untouched when the row is accepted.
// The order matters: a define that was found proves that the item manager exists, which the limit
// lookup relies on, and the slot is known to be in range and unused before the row is copied into
// it.
bool cPlayerInventory::Load(const TB_INVENTORY& row, const InventoryLoadContext& context, eInventoryWarning& refusal)
{
    const ItemDefineRow* define = nullptr;
    if (IsEmpty(row))
        refusal = eInventoryWarning::Empty;
    else if (!(define = InventoryDefine(row)))
        refusal = eInventoryWarning::UnknownDefine;
    else if (row.slot < 0 || row.slot >= inventory::SLOTS || IsUsed(static_cast<std::uint16_t>(row.slot)))
        refusal = eInventoryWarning::DuplicateNumber;
    else if (const ItemLimitRow* limit = ITEMMANAGER->GetItemLimit(define->mIdx);
             !context.tutorialServer && limit && ItemServerRestriction(*limit) == TUTORIAL_ONLY)
        refusal = eInventoryWarning::TutorialOnly;
    else if (row.value44 == CAFE_ORIGIN && context.refuseCafeItems)
        refusal = eInventoryWarning::CafeItem;
    else
        return CopyBySlot(row, eInventoryCopy::Whole) != nullptr;
    return false;
}

std::vector<ItemWireRecord> cPlayerInventory::ClientRecords() const
{
    std::vector<ItemWireRecord> records;
    for (std::uint32_t s = 0; s <= inventory::TAROT_LAST; ++s)
    {
        if (IsEmpty(mRecords[s]))
            continue;
        ItemWireRecord wire;
        CopyInventoryRecord(&wire, &mRecords[s]);
        records.push_back(wire);
    }
    return records;
}

// Slots a pending request is filling still look empty in memory, so the ledger is asked too;
// otherwise two requests could choose the same slot.
std::uint16_t cPlayerInventory::FirstEmptyBagSlot(const cItemLedger& ledger) const
{
    const std::uint16_t last = Caps().bagEnd;
    for (std::uint16_t slot = inventory::BAG_FIRST; slot <= last; ++slot)
        if (!IsUsed(slot) && !ledger.IsPending(slot))
            return slot;
    return 0;
}
