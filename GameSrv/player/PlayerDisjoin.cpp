/*
 * Breaks one bag item into random results for a fee, then moves those results into the bag. Start
 * only begins a wait; once IsDue is true, End checks everything again, holds the fee and posts the
 * request, and Disjoined settles the answer and draws the results. Get places waiting results in
 * the bag and posts them, and Got confirms or undoes that. The bits of mPending allow one request
 * at a time, and each change stays in the ledger until its answer, so a failure can restore slots,
 * money and results.
 */
#include "GameSrv/player/PlayerDisjoin.h"

#include <algorithm>
#include <utility>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/BagPlacement.h"
#include "GameSrv/player/CarryLimits.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
using SlotContent = cItemLedger::SlotContent;

constexpr std::uint32_t MILLION = 1'000'000;
constexpr std::size_t DISJOINT_PAIRS = 6;

// The disjoin row's fee and its six pairs {item-list id, chance} after the row's item id.
std::int32_t DisjoinFee(const ItemDisjointRow& row)
{
    // The row is read as item id at 0, fee at 1, then list id and chance side by side: pair 0 lies
    // at 2 and 3, pair 5 at 12 and 13.
    return row.mValues[1];
}
std::uint32_t DisjoinListId(const ItemDisjointRow& row, std::size_t pair)
{
    return static_cast<std::uint32_t>(row.mValues[2 + 2 * pair]);
}
std::uint32_t DisjoinChance(const ItemDisjointRow& row, std::size_t pair)
{
    return static_cast<std::uint32_t>(row.mValues[3 + 2 * pair]);
}
} // namespace

// Makes two draws in parts per million: the first decides whether the pair yields anything, the
// second which entry of the list it is. The second number is taken from next only when the first
// has passed and the list exists.
void cDisjoinResults::DrawPair(std::uint32_t listId, const DisjointList* list, std::uint32_t chance,
                               const Draw& next)
{
    const std::uint32_t r = 1 + static_cast<std::uint32_t>(next() * MILLION);
    // The comparison is strict: with a chance of 250,000 a draw of 249,999 passes and 250,000 does
    // not.
    if (r >= chance || list == nullptr)
        return;
    const std::uint32_t s = 1 + static_cast<std::uint32_t>(next() * MILLION);
    // Weights are parts per million too; the running sum is kept wide so that no sum of weights wraps.
    std::uint64_t running = 0;
    const DisjointResult* chosen = nullptr;
    for (const auto& entry : *list)
    {
        running += entry->mWeight;
        // Each entry owns the stretch its weight adds to the sum. With weights 300,000 and
        // 700,000, a draw of 299,999 picks the first and 300,000 the second. Weights that sum to
        // less than the draw leave nothing chosen, and the pair then yields no result.
        if (s < running)
        {
            chosen = entry.get();
            break;
        }
    }
    if (chosen == nullptr)
        return;
    if (mCount == DISJOINT_RESULTS)
    {
        cServerLog::WriteLog("WARNING - GetDisjoint mDisjointGetCount(=%d,%d,%d)", static_cast<int>(mCount),
                             static_cast<int>(listId), static_cast<int>(chance));
        return;
    }
    Add(chosen->mItemId, chosen->mCount);
}

// Takes n from the entry of that item only if it holds at least n; otherwise nothing changes.
void cDisjoinResults::Remove(std::uint32_t itemId, std::uint16_t n)
{
    for (std::size_t i = 0; i < mCount; ++i)
        if (mEntries[i].itemId == itemId && mEntries[i].count >= n)
        {
            mEntries[i].count = static_cast<std::uint16_t>(mEntries[i].count - n);
            if (mEntries[i].count == 0)
            {
                // An emptied entry is closed up by moving the later ones down, so the first mCount
                // entries stay in order and without gaps.
                std::copy(mEntries.begin() + static_cast<std::ptrdiff_t>(i + 1),
                          mEntries.begin() + static_cast<std::ptrdiff_t>(mCount),
                          mEntries.begin() + static_cast<std::ptrdiff_t>(i));
                mEntries[--mCount] = {};
            }
            return;
        }
}

// Merges by item id, so an item has at most one entry. The sum is made in 32 bits and capped at
// 65,535 instead of wrapping. A new item finding the list full is dropped.
void cDisjoinResults::Add(std::uint32_t itemId, std::uint16_t n)
{
    if (n == 0)
        return;
    for (std::size_t i = 0; i < mCount; ++i)
        if (mEntries[i].itemId == itemId)
        {
            mEntries[i].count = static_cast<std::uint16_t>(std::min<std::uint32_t>(mEntries[i].count + n, 0xFFFF));
            return;
        }
    if (mCount < DISJOINT_RESULTS)
        mEntries[mCount++] = {itemId, n};
}

// Only forgets the state held here; it gives no money back, restores no slot and leaves mPending
// as it is.
void cPlayerDisjoin::Reset()
{
    mEndTime = 0;
    mSlot = NO_SLOT;
    mHeld = 0;
    mUsedSlot = NO_SLOT;
    mResults.Clear();
    mGetChanges.clear();
    mTaken.clear();
}

// The conditions shared by Start and End. A slot with a change still waiting for its answer is
// refused, and the row is set only after the item itself has passed.
bool cPlayerDisjoin::Disjoinable(const ItemRequester& requester, std::uint16_t slot,
                                 const ItemDisjointRow** row) const
{
    if (requester.dead || requester.overweight || !mInventory.Caps().IsBagIndex(slot) || mLedger.IsPending(slot))
        return false;
    const TB_INVENTORY* item = mInventory.Slot(slot);
    // An engaged record is offered in a trade and stays as it is.
    if (!IsInventorySlotUsed(item) || item->useMark != 0)
        return false;
    const cItemManager* items = ITEMMANAGER;
    *row = items ? items->GetItemDisjoint(static_cast<std::uint32_t>(item->itemIdx)) : nullptr;
    // A negative fee would pay the character for the disjoin: such a row is not taken.
    return *row != nullptr && DisjoinFee(**row) >= 0 && mPurse.CanAddMoney(-std::int64_t{DisjoinFee(**row)});
}

// The checks run in the order in which the client should hear of them. Nothing is reserved yet:
// neither the item nor the fee is held during the wait.
eDisjoinStartResult cPlayerDisjoin::Start(const ItemRequester& requester, std::uint16_t slot, std::uint32_t now)
{
    // Results still waiting are never replaced by another disjoin's.
    if (mPending != 0 || !mResults.Empty())
        return eDisjoinStartResult::Pending;
    if (requester.dead)
        return eDisjoinStartResult::Refused;
    if (requester.itemLocked)
        return eDisjoinStartResult::ItemLocked;
    const TB_INVENTORY* item = mInventory.Caps().IsBagIndex(slot) ? mInventory.Slot(slot) : nullptr;
    // Sealed is answered only for an item that is otherwise free to use; an empty, engaged or
    // overweight case goes on to Disjoinable and is plainly refused.
    if (IsInventorySlotUsed(item) && item->useMark == 0 && !requester.overweight && IsSealed(*item))
        return eDisjoinStartResult::Sealed;
    const ItemDisjointRow* row = nullptr;
    if (!Disjoinable(requester, slot, &row))
        return eDisjoinStartResult::Refused;
    mEndTime = now + WAIT_MS;
    mSlot = slot;
    return eDisjoinStartResult::Done;
}

bool cPlayerDisjoin::IsDue(std::uint32_t now) const
{
    // The signed difference keeps the test right when the millisecond clock wraps. With an end
    // time of 100 just past the wrap and now at 4,294,967,000, the difference is -396, so it is
    // not due yet.
    return mSlot != NO_SLOT && mPending == 0 && static_cast<std::int32_t>(now - mEndTime) >= 0;
}

eDisjoinEndResult cPlayerDisjoin::End(const ItemRequester& requester, cSQLPort& posts)
{
    // A refused end is told once and ends the wait, instead of being tried and told again every frame.
    const std::uint16_t slot = std::exchange(mSlot, NO_SLOT);
    mEndTime = 0;
    const ItemDisjointRow* row = nullptr;
    // The item, the purse or the requester may have changed during the wait, so everything is
    // tested again. The seal is read last, because the slot is known to hold an item only after
    // Disjoinable.
    if (mPending != 0 || !mResults.Empty() || !Disjoinable(requester, slot, &row) || IsSealed(*mInventory.Slot(slot)))
        return eDisjoinEndResult::Refused;
    const TB_INVENTORY& item = *mInventory.Slot(slot);
    const std::int32_t money = -DisjoinFee(*row);
    sInventoryDisjointRecord request{};
    request.characterIdx = requester.characterIdx;
    request.money = money;
    request.item = item;
    // One piece is used up. From a stack of 5 the slot keeps 4; from a single piece the slot is
    // emptied, while the request still carries the record with count 0.
    request.item.count = static_cast<std::int16_t>(item.count - 1);
    const SlotContent changes[] = {{slot, request.item.count > 0 ? request.item : TB_INVENTORY{}}};
    // The fee is held before the post and given back with the same negative amount if the post
    // fails: a fee of 500 is -500 in both calls.
    if (!mPurse.Hold(money))
        return eDisjoinEndResult::Refused;
    if (!mInventory.Change(mLedger, changes, [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_DISJOINT>(request); }))
    {
        mPurse.GiveBack(money);
        return eDisjoinEndResult::Refused;
    }
    mPending |= INVENTORY_PENDING_DISJOINT;
    mHeld = money;
    // mSlot was cleared on entry, so the slot is remembered here for Disjoined.
    mUsedSlot = slot;
    return eDisjoinEndResult::Done;
}

// Stops a wait that has not been posted. True means a request is already on its way; its held fee
// and slot are kept, since Disjoined still has to settle them.
bool cPlayerDisjoin::Cancel()
{
    mEndTime = 0;
    mSlot = NO_SLOT;
    return (mPending & INVENTORY_PENDING_DISJOINT) != 0;
}

DisjoinAnswer cPlayerDisjoin::Disjoined(const sInventoryDisjointRecord& record, std::uint32_t requestResult,
                                        const cDisjoinResults::Draw& next)
{
    DisjoinAnswer answer;
    // An answer nobody is waiting for changes nothing, so a repeated answer cannot settle the slot
    // or draw results twice.
    if ((mPending & INVENTORY_PENDING_DISJOINT) == 0)
        return answer;
    mPending &= ~INVENTORY_PENDING_DISJOINT;
    answer.applied = true;
    const std::uint16_t slot = std::exchange(mUsedSlot, NO_SLOT);
    const std::int32_t held = std::exchange(mHeld, 0);
    const TB_INVENTORY* before = mLedger.Before(slot);
    const TB_INVENTORY* now = mInventory.Slot(slot);
    const bool removed = record.item.useMark == 1;
    if (requestResult != 0)
        answer.fault = ResultFault::RequestError(requestResult);
    else if (before == nullptr || before->idx != record.item.idx || (removed ? IsInventorySlotUsed(now)
                                                                             : now->count != record.item.count))
        answer.fault = ResultFault::Inventory(record.item);
    // The fee goes back on each fault, but the slot can be restored only if the ledger still has
    // its earlier content.
    if (answer.fault)
    {
        if (before != nullptr)
        {
            const std::uint16_t slots[] = {slot};
            mInventory.Restore(mLedger, slots);
        }
        mPurse.GiveBack(held);
        return answer;
    }
    TB_INVENTORY stored = removed ? TB_INVENTORY{} : *now;
    stored.useMark = 0;
    const SlotContent applied[] = {{slot, stored}};
    mInventory.Apply(mLedger, applied);
    answer.item = record.item;
    answer.removed = removed;
    answer.money = held;

    mResults.Clear();
    const cItemManager* items = ITEMMANAGER;
    const ItemDisjointRow* row = items ? items->GetItemDisjoint(static_cast<std::uint32_t>(record.item.itemIdx)) : nullptr;
    // The item and the fee are already settled at this point, so a missing row only means that no
    // results are drawn.
    if (row == nullptr)
    {
        cServerLog::WriteLog("WARNING - SQL_GAME_PROCESS_INVENTORY_DISJOINT CbInventoryDisjoint(=%d,%d)",
                             record.item.itemIdx, record.item.itemId);
        return answer;
    }
    // The pairs are drawn independently, so one disjoin can yield anything from no result to one
    // from each pair.
    for (std::size_t pair = 0; pair < DISJOINT_PAIRS; ++pair)
    {
        const std::uint32_t listId = DisjoinListId(*row, pair);
        mResults.DrawPair(listId, items->GetDisjointList(listId), DisjoinChance(*row, pair), next);
    }
    return answer;
}

// Places one item's results, or all of them, as far as limits and room allow. NoRoom also covers
// an item id that is not among the results and one the possession limit refuses.
eDisjoinGetResult cPlayerDisjoin::Get(const ItemRequester& requester, std::uint32_t itemId, cSQLPort& posts)
{
    if (mPending != 0 || requester.dead)
        return eDisjoinGetResult::Refused;
    if (requester.itemLocked)
        return eDisjoinGetResult::ItemLocked;
    if (mResults.Empty())
        return eDisjoinGetResult::Refused;
    const cItemManager* items = ITEMMANAGER;
    std::vector<SlotContent> changes;
    std::vector<DisjoinEntry> taken;
    cPossessionLimits limits(mInventory);
    for (const DisjoinEntry& entry : mResults.Entries())
    {
        if (itemId != DISJOINT_GET_ALL && entry.itemId != itemId)
            continue;
        const ItemDefineRow* define = items ? items->FindItemDefine(entry.itemId) : nullptr;
        // A result the possession limit refuses stays waiting, whole, and the walk goes on.
        if (define == nullptr || limits.IsOver(*define, entry.count))
            continue;
        const std::int32_t placed = PlaceInBag(mInventory, *define, entry.count, changes, ITEM_GET_MAX_RECORDS);
        // The limits learn what was just placed, so later entries in the same walk are measured
        // against the new total.
        limits.Gained(*define, placed);
        // Only the placed part is taken: of 10 pieces with 6 placed, 4 stay waiting.
        if (placed > 0)
            taken.push_back({entry.itemId, static_cast<std::uint16_t>(placed)});
        if (itemId != DISJOINT_GET_ALL)
            break;
    }
    if (changes.empty())
        return eDisjoinGetResult::NoRoom;

    sItemGetRecord request{};
    request.characterIdx = requester.characterIdx;
    request.count = static_cast<std::uint32_t>(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i)
    {
        TB_INVENTORY sent = changes[i].item;
        const TB_INVENTORY& held = *mInventory.Slot(changes[i].slot);
        if (sent.idx == inventory::NOT_STORED_YET)
            sent.idx = 0;
        else
            sent.count = static_cast<std::int16_t>(sent.count - held.count);
        request.items[i] = sent;
    }
    if (!mInventory.Change(mLedger, changes, [&] { return posts.Post<SQL_GAME_PROCESS_ITEM_GET_DISJOINT>(request); }))
        return eDisjoinGetResult::Refused;
    // Results are taken off only after the post was accepted, and after the walk over them has
    // ended.
    for (const DisjoinEntry& entry : taken)
        mResults.Remove(entry.itemId, entry.count);
    mGetChanges = std::move(changes);
    mTaken = std::move(taken);
    mPending |= INVENTORY_PENDING_DISJOINT_GET;
    return eDisjoinGetResult::Done;
}

// The waiting results are cleared only when the post is accepted; a refused post leaves them for
// another try.
bool cPlayerDisjoin::KeepResults(std::int32_t characterIdx, cSQLPort& posts)
{
    sDisjointResultKeepRecord record{};
    record.characterIdx = characterIdx;
    for (const DisjoinEntry& entry : mResults.Entries())
        record.entries[record.count++] = {static_cast<std::int32_t>(entry.itemId), static_cast<std::int16_t>(entry.count)};
    if (!posts.Post<SQL_GAME_PROCESS_DISJOINT_RESULT_KEEP>(record))
        return false;
    mResults.Clear();
    return true;
}

// Undoes a get as a whole. Slots no longer pending are left alone, and taken counts merge back
// into what stayed: 4 waiting plus 6 returned make 10 again. Room is not a concern, as Start and
// End admit no new disjoin while the get is pending.
DisjoinGetAnswer cPlayerDisjoin::FailGet(const ResultFault& fault)
{
    std::vector<std::uint16_t> slots;
    for (const SlotContent& change : mGetChanges)
        if (mLedger.IsPending(change.slot))
            slots.push_back(change.slot);
    mInventory.Restore(mLedger, slots);
    for (const DisjoinEntry& entry : mTaken)
        mResults.Add(entry.itemId, entry.count);
    mGetChanges.clear();
    mTaken.clear();
    DisjoinGetAnswer answer;
    answer.applied = true;
    answer.fault = fault;
    return answer;
}

// Checks each row before any is applied, so one bad row undoes the whole get. Rows are matched by
// position and must come back in the order in which Get sent them.
DisjoinGetAnswer cPlayerDisjoin::Got(const sItemGetRecord& record, std::uint32_t requestResult)
{
    if ((mPending & INVENTORY_PENDING_DISJOINT_GET) == 0)
        return {};
    mPending &= ~INVENTORY_PENDING_DISJOINT_GET;
    if (requestResult != 0)
        return FailGet(ResultFault::RequestError(requestResult));
    if (record.count != mGetChanges.size())
        return FailGet(ResultFault::RetValue(static_cast<std::int32_t>(std::min(record.count, ITEM_GET_MAX_RECORDS))));
    DisjoinGetAnswer answer;
    std::vector<SlotContent> stored;
    for (std::size_t i = 0; i < mGetChanges.size(); ++i)
    {
        const TB_INVENTORY& row = record.items[i];
        const std::uint16_t slot = mGetChanges[i].slot;
        const TB_INVENTORY* held = mLedger.IsPending(slot) ? mInventory.Slot(slot) : nullptr;
        const bool added = held != nullptr && held->idx == inventory::NOT_STORED_YET;
        // A new record must bring a real index, and a grown stack must keep the index it had. The
        // count is compared with the full count in the slot, not with the increase that was sent.
        if (held == nullptr || row.slot != static_cast<std::int16_t>(slot) || row.idx < 1 ||
            row.idx == inventory::NOT_STORED_YET || (!added && held->idx != row.idx) || row.count != held->count)
            return FailGet(ResultFault::Inventory(row));
        // The content held here is kept and only the index is taken from the answer, which turns a
        // record not yet stored into a stored one.
        TB_INVENTORY kept = *held;
        kept.idx = row.idx;
        kept.useMark = 0;
        stored.push_back({slot, kept});
        answer.records.push_back(kept);
        answer.added.push_back(added);
    }
    mInventory.Apply(mLedger, stored);
    mGetChanges.clear();
    mTaken.clear();
    answer.applied = true;
    return answer;
}
