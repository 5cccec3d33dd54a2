/*
 * Rolls a box's contents, fits them into the bag, and settles the database's answer. Open works on
 * local lists until the whole outcome is known; only then does it hold the money, write the bag
 * through the ledger and post. The request carries the units gained or used, while the pending
 * slots hold the resulting totals. Changed compares the returned rows with those totals and
 * applies them, or goes through Fail, which puts back both bag and purse.
 */
#include "GameSrv/player/ItemChange.h"

#include <algorithm>
#include <iterator>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/BagPlacement.h"
#include "GameSrv/player/CarryLimits.h"

namespace
{
using SlotContent = cItemLedger::SlotContent;

constexpr std::uint32_t MILLION = 1'000'000;
constexpr std::int8_t ITEM_TYPE_WEAPON = 0;
constexpr std::int8_t ITEM_TYPE_ARMOUR = 1;
constexpr std::int8_t ARMOUR_ENHANCED_LAST = 4;

// An enhancement level is kept only by weapons and the armour sub-types that take one.
std::int8_t KeptLevel(const ItemDefineRow& define, std::int8_t level)
{
    const bool takes = define.mType == ITEM_TYPE_WEAPON ||
                       (define.mType == ITEM_TYPE_ARMOUR && define.mSubType <= ARMOUR_ENHANCED_LAST);
    // A weapon at 3 keeps 3, armour of sub-type 5 at 3 gets 0, and a negative level becomes 0.
    return level > 0 && takes ? level : 0;
}

const ItemDefineRow* FindDefine(std::uint32_t itemId)
{
    const cItemManager* items = ITEMMANAGER;
    return items ? items->FindItemDefine(itemId) : nullptr;
}

// The request's slots, those the ledger still holds pending.
std::vector<std::uint16_t> PendingSlots(const cItemLedger& ledger, std::span<const TB_INVENTORY> records)
{
    std::vector<std::uint16_t> slots;
    // Slots no longer pending are left out, so a restore touches only what still awaits an answer;
    // a negative slot is dropped before the cast.
    for (const TB_INVENTORY& row : records)
        if (row.slot >= 0 && ledger.IsPending(static_cast<std::uint16_t>(row.slot)))
            slots.push_back(static_cast<std::uint16_t>(row.slot));
    return slots;
}
} // namespace

std::vector<std::uint32_t> ItemChangeCandidates(const ItemChangeRow& row, std::uint32_t r, cItemChangeChance& chance)
{
    std::vector<std::uint32_t> candidates;
    // The row's count is capped at the array size. What is returned are indexes into the row's
    // arrays, not item ids.
    const std::uint32_t entries = std::min<std::uint32_t>(row.mItemCount, std::size(row.mItemIds));
    for (std::uint32_t k = 0; k < entries; ++k)
    {
        const auto itemId = static_cast<std::uint32_t>(row.mItemIds[k]);
        const auto rate = static_cast<std::uint32_t>(row.mChangeRates[k]);
        // One roll serves all entries: r = 5,000 lets through each entry with a rate of 5,000 or
        // more, so rarer entries come together with the common ones.
        if (itemId == 0 || row.mCounts[k] <= 0 || r > rate || !FindDefine(itemId))
            continue;
        // The drop window may scale this copy, so the roll is compared again: with r = 6,000, a
        // rate of 10,000 scaled to 5,000 no longer passes.
        std::uint32_t running = rate;
        if (chance.SelectDropItemKind(itemId, running) && r <= running)
            candidates.push_back(k);
    }
    return candidates;
}

std::int64_t ItemChangeMoney(const ItemChangeRow& row, std::uint32_t g)
{
    const std::int64_t lowest = row.mMoney1;
    const std::int64_t highest = row.mMoney2;
    // For 100 and 200 the remainder is 0 to 99 and the money 101 to 200, so the lowest amount
    // itself is not given when there is a gap. Equal amounts skip the modulo by zero.
    return highest > lowest ? lowest + 1 + static_cast<std::int64_t>(g) % (highest - lowest) : lowest;
}

eItemChangeResult cItemChange::Open(const ItemRequester& requester, std::uint16_t slot, cItemChangeChance& chance,
                                    cSQLPort& posts)
{
    if (mPending != 0)
        return eItemChangeResult::Pending;
    if (requester.dead || !mInventory.Caps().IsBagIndex(slot))
        return eItemChangeResult::Refused;
    const TB_INVENTORY* box = mInventory.Slot(slot);
    if (!IsInventorySlotUsed(box) || box->useMark != 0 || mLedger.IsPending(slot))
        return eItemChangeResult::Refused;
    const ItemDefineRow* define = InventoryDefine(*box);
    if (!define)
        return eItemChangeResult::Refused;
    if (IsSealed(*box))
        return eItemChangeResult::Sealed;
    const cItemManager* items = ITEMMANAGER;
    if (!IsItemUsable(items->GetItemLimit(define->mIdx), requester.user) || requester.overweight)
        return eItemChangeResult::Refused;
    const ItemChangeRow* row = items->GetItemChange(define->mIdx);
    if (!row)
        return eItemChangeResult::Refused;
    std::int32_t empty = 0;
    for (std::uint16_t s = inventory::BAG_FIRST; s <= mInventory.Caps().bagEnd; ++s)
        if (mInventory.Slot(s)->idx == 0 && !mLedger.IsPending(s))
            ++empty;
    // As many free slots as items may be given are required before anything is rolled. The box's
    // own slot does not count, even when its last unit is about to be used.
    if (empty < row->mRate)
        return eItemChangeResult::NoRoom;

    // A draw in [0, 1) becomes a whole number from 0 to 999,999, the scale of the change rates.
    const auto r = static_cast<std::uint32_t>(chance.NextMillion() * MILLION);
    const std::int64_t money = ItemChangeMoney(*row, chance.Rand15());
    // This only tests the purse; the amount is held further down, once the items are known to fit.
    if (!mPurse.CanAddMoney(money))
        return eItemChangeResult::PurseFull;
    std::vector<std::uint32_t> candidates = ItemChangeCandidates(*row, r, chance);
    const std::size_t n = candidates.size();
    // With no candidates the loop does not run, so the modulo by n cannot divide by zero.
    for (std::size_t i = 0; i < n; ++i)
        std::swap(candidates[i], candidates[chance.Rand15() % n]);
    // mRate is also the number of entries given: of 5 shuffled candidates with mRate 2 the first
    // two stay. A negative mRate gives none.
    candidates.resize(std::min<std::size_t>(n, static_cast<std::size_t>(std::max<std::int32_t>(row->mRate, 0))));
    cPossessionLimits limits(mInventory);
    for (const std::uint32_t k : candidates)
    {
        // Only entries with a define became candidates, so the result can be dereferenced.
        const ItemDefineRow& item = *FindDefine(static_cast<std::uint32_t>(row->mItemIds[k]));
        if (limits.IsOver(item, row->mCounts[k]))
            return eItemChangeResult::OverLimit;
        // Each accepted entry counts towards the next check, so two entries of one limited item
        // cannot pass separately and exceed the limit together.
        limits.Gained(item, row->mCounts[k]);
    }

    // The box's unit first, then every chosen unit onto the bag's stacks and empty slots: all of them or nothing.
    TB_INVENTORY rest = *box;
    rest.count = static_cast<std::int16_t>(box->count - 1);
    std::vector<SlotContent> changes{{slot, rest.count > 0 ? rest : TB_INVENTORY{}}};
    // Runs parallel to changes: entry 0 is the box with -1, the later ones hold the units each
    // slot gains.
    std::vector<std::int16_t> gained{-1};
    std::vector<std::uint32_t> given;
    for (const std::uint32_t k : candidates)
    {
        const auto itemId = static_cast<std::uint32_t>(row->mItemIds[k]);
        const ItemDefineRow* item = FindDefine(itemId);
        const std::size_t before = changes.size();
        // Fewer units placed than asked for ends the opening; changes is still a local list, so
        // bag and purse are untouched.
        if (PlaceInBag(mInventory, *item, row->mCounts[k], changes, ITEM_CHANGE_MAX_RECORDS) != row->mCounts[k])
            return eItemChangeResult::NoRoom;
        const std::int8_t level = KeptLevel(*item, row->mEnhanced[k]);
        for (std::size_t i = before; i < changes.size(); ++i)
        {
            TB_INVENTORY& filled = changes[i].item;
            // Only a new record takes the entry's level; a stack that is topped up keeps its own.
            const bool added = filled.idx == inventory::NOT_STORED_YET;
            if (added)
                filled.value16 = level;
            // A stack going from 7 to 10 gains 3, while a new record gains its whole count.
            gained.push_back(added ? filled.count
                                   : static_cast<std::int16_t>(filled.count - mInventory.Slot(changes[i].slot)->count));
        }
        given.push_back(itemId);
    }

    sInventoryChangeRecord request{};
    request.characterIdx = requester.characterIdx;
    request.money = static_cast<std::int32_t>(money);
    request.count = static_cast<std::uint32_t>(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i)
    {
        // The box is sent as its record before the change, because its entry in changes may
        // already be empty and would have lost its idx.
        TB_INVENTORY sent = i == 0 ? *box : changes[i].item;
        if (sent.idx == inventory::NOT_STORED_YET)
            sent.idx = 0;
        sent.count = gained[i];
        request.items[i] = sent;
    }
    // The money is held before the post, so a refused hold leaves nothing to undo in the bag; a
    // post that fails gives it back.
    if (!mPurse.Hold(money))
        return eItemChangeResult::PurseFull;
    if (!mInventory.Change(mLedger, changes, [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_CHANGE>(request); }))
    {
        mPurse.GiveBack(money);
        return eItemChangeResult::Refused;
    }
    mPending |= INVENTORY_PENDING_ITEM_CHANGE;
    // Drop windows move on only after the post went, so a refused opening does not use them up.
    for (const std::uint32_t itemId : given)
        chance.ItemGiven(itemId);
    return eItemChangeResult::Done;
}

ItemChangeAnswer cItemChange::Fail(const sInventoryChangeRecord& record, const ResultFault& fault)
{
    // Capped because Fail also receives records whose count was found too large, and the span must
    // stay within items.
    const std::uint32_t count = std::min(record.count, ITEM_CHANGE_MAX_RECORDS);
    mInventory.Restore(mLedger, PendingSlots(mLedger, {record.items, count}));
    mPurse.GiveBack(record.money);
    ItemChangeAnswer answer;
    answer.applied = true;
    answer.fault = fault;
    return answer;
}

ItemChangeAnswer cItemChange::Changed(const sInventoryChangeRecord& record, std::uint32_t requestResult)
{
    ItemChangeAnswer answer;
    if ((mPending & INVENTORY_PENDING_ITEM_CHANGE) == 0)
        return answer;
    mPending &= ~INVENTORY_PENDING_ITEM_CHANGE;
    if (requestResult != 0)
        return Fail(record, ResultFault::RequestError(requestResult));
    if (record.result != 0)
        return Fail(record, ResultFault::RetValue(record.result));
    // Zero is a fault too, since the used box is the first record of each request.
    if (record.count == 0 || record.count > ITEM_CHANGE_MAX_RECORDS)
        return Fail(record, ResultFault::RetValue(static_cast<std::int32_t>(std::min(record.count, ITEM_CHANGE_MAX_RECORDS))));
    // Each pending slot holds what its row must be stored as: a stack's count, or nothing when its row went.
    std::vector<SlotContent> stored;
    for (std::uint32_t i = 0; i < record.count; ++i)
    {
        TB_INVENTORY row = record.items[i];
        const bool gone = row.useMark == 1;
        const bool pending = row.slot >= 0 && mLedger.IsPending(static_cast<std::uint16_t>(row.slot));
        const TB_INVENTORY* held = pending ? mInventory.Slot(static_cast<std::uint16_t>(row.slot)) : nullptr;
        // The slot holds the expected total: for a stack of 7 that gained 3, the row must return
        // with count 10, although 3 was sent.
        const bool expected = held && (gone ? !IsInventorySlotUsed(held) : row.count == held->count);
        if (!expected || (!gone && (row.idx < 1 || row.idx == inventory::NOT_STORED_YET)))
            return Fail(record, ResultFault::Inventory(row));
        // Read before Apply replaces the placeholder idx, the only sign that the record is new.
        const bool added = !gone && held->idx == inventory::NOT_STORED_YET;
        if (!gone)
            row.useMark = 0;
        stored.push_back({static_cast<std::uint16_t>(row.slot), gone ? TB_INVENTORY{} : row});
        answer.records.push_back(row);
        answer.added.push_back(added);
    }
    mInventory.Apply(mLedger, stored);
    answer.applied = true;
    answer.money = record.money;
    return answer;
}
