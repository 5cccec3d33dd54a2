/*
 * Moves collection items from the bag into the album and exchanges a full album page for a reward.
 * Collect and Exchange check first, write the expected slots through the ledger, post one request
 * and set the same pending bit. Collected and Exchanged take that bit with Take, compare the
 * database's rows with the pending slots, and apply them only when all match. A mismatch goes to
 * one of the two Fail overloads, which restore the slots still pending.
 */
#include "GameSrv/player/ItemCollect.h"

#include <algorithm>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/BagPlacement.h"
#include "GameSrv/player/CarryLimits.h"

namespace
{
using SlotContent = cItemLedger::SlotContent;

constexpr std::int8_t COLLECTION_ITEM = 7;
constexpr std::uint8_t STOP_PUSHED = 5;
constexpr std::uint8_t STOP_BUSY = 2;

// Both stop states block a request, but the callers answer differently: Collect says Busy,
// Exchange just refuses.
bool IsBusy(const ItemRequester& requester)
{
    return requester.stopState == STOP_PUSHED || requester.stopState == STOP_BUSY;
}

// A row the database answered for a slot of the request: on that slot and stored.
bool IsStoredRow(const TB_INVENTORY& row, std::uint16_t slot)
{
    // The idx must be a real one: 0 or below, or the placeholder for an unstored record, does not
    // count as stored.
    return row.slot == static_cast<std::int16_t>(slot) && row.idx >= 1 && row.idx != inventory::NOT_STORED_YET;
}
} // namespace

eItemCollectResult cItemCollect::Collect(const ItemRequester& requester, std::uint16_t bagSlot, std::uint16_t albumSlot,
                                         cSQLPort& posts)
{
    if (mPending != 0)
        return eItemCollectResult::Pending;
    if (requester.dead)
        return eItemCollectResult::Refused;
    if (IsBusy(requester))
        return eItemCollectResult::Busy;
    if (!mInventory.Caps().IsBagIndex(bagSlot) || albumSlot < inventory::TAROT_FIRST ||
        albumSlot > inventory::TAROT_LAST)
        return eItemCollectResult::Refused;
    const TB_INVENTORY* item = mInventory.Slot(bagSlot);
    // An engaged item is offered in a trade and stays where it is.
    if (!IsInventorySlotUsed(item) || item->useMark != 0)
        return eItemCollectResult::Refused;
    const ItemDefineRow* define = InventoryDefine(*item);
    if (!define)
        return eItemCollectResult::Refused;
    if (IsSealed(*item))
        return eItemCollectResult::Sealed;
    if (!IsItemUsable(ITEMMANAGER->GetItemLimit(define->mIdx), requester.user))
        return eItemCollectResult::Refused;
    // Sub-type 3 would name positions past the album: no page takes it.
    if (define->mType != COLLECTION_ITEM || define->mSubType < 0 ||
        static_cast<std::uint32_t>(define->mSubType) >= album::PAGES)
        return eItemCollectResult::Refused;
    const std::uint16_t first = album::FirstCollectionPosition(static_cast<std::uint32_t>(define->mSubType));
    // The item's sub-type picks the page, and the album slot must lie among that page's collection
    // positions; the end is exclusive.
    if (albumSlot < first || albumSlot >= first + album::COLLECTION_POSITIONS)
        return eItemCollectResult::Refused;

    sItemCollectRecord request{};
    request.characterIdx = requester.characterIdx;
    // An item already on the album slot is about to be overwritten there. The copy in the request
    // is what lets the answer report it as replaced.
    if (const TB_INVENTORY* held = mInventory.Slot(albumSlot); IsInventorySlotUsed(held))
        request.replaced = *held;
    request.bag = *item;
    // The request carries what remains in the bag; a count of 0 means the whole row moves.
    request.bag.count = static_cast<std::int16_t>(item->count - 1);
    request.album = *item;
    request.album.slot = static_cast<std::int16_t>(albumSlot);
    request.album.count = 1;
    std::vector<SlotContent> changes;
    if (item->count == 1)
        // The whole stack moves: its row goes to the album slot.
        changes = {{bagSlot, TB_INVENTORY{}}, {albumSlot, request.album}};
    else
    {
        // From a stack of 4, the bag keeps 3 under its idx and the album gets a new record of 1.
        // Memory marks that record with the placeholder, while the request sends idx 0.
        TB_INVENTORY unit = request.album;
        unit.idx = inventory::NOT_STORED_YET;
        changes = {{bagSlot, request.bag}, {albumSlot, unit}};
        request.album.idx = 0;
    }
    if (!mInventory.Change(mLedger, changes, [&] { return posts.Post<SQL_GAME_PROCESS_ITEM_COLLECT>(request); }))
        return eItemCollectResult::Refused;
    mPending |= INVENTORY_PENDING_COLLECT;
    return eItemCollectResult::Done;
}

eCollectChangeResult cItemCollect::Exchange(const ItemRequester& requester, std::int8_t page, cSQLPort& posts)
{
    if (mPending != 0)
        return eCollectChangeResult::Pending;
    if (requester.dead || IsBusy(requester) || requester.overweight)
        return eCollectChangeResult::Refused;
    if (page < 0 || static_cast<std::uint32_t>(page) >= album::PAGES)
        return eCollectChangeResult::BadPage;
    const std::uint16_t first = album::FirstCard(static_cast<std::uint32_t>(page));
    // Every card position of the page must be used, which also lets the loop below read each card
    // and take one unit from it.
    for (std::uint16_t slot = first; slot < first + ALBUM_PAGE_CARDS; ++slot)
        if (!mInventory.IsUsed(slot))
            return eCollectChangeResult::PageNotFull;
    const cItemManager* items = ITEMMANAGER;
    // Each page has its own reward: the item id is REWARD_FIRST plus the page number.
    const ItemDefineRow* reward =
        items ? items->FindItemDefine(album::REWARD_FIRST + static_cast<std::uint32_t>(page)) : nullptr;
    if (!reward)
        return eCollectChangeResult::Refused;
    if (cPossessionLimits(mInventory).IsOver(*reward, 1))
        return eCollectChangeResult::OverLimit;
    std::vector<SlotContent> changes;
    // One unit and at most one record, so changes[0] is the reward's slot, either a topped-up
    // stack or a new record.
    if (PlaceInBag(mInventory, *reward, 1, changes, 1) != 1)
        return eCollectChangeResult::NoRoom;

    sItemCollectChangeRecord request{};
    request.characterIdx = requester.characterIdx;
    request.firstCard = first;
    // The range is inclusive, hence the minus one.
    request.lastCard = static_cast<std::uint16_t>(first + ALBUM_PAGE_CARDS - 1);
    // This is the reward slot's total after placing, not the gain; Exchanged expects the same
    // count back.
    request.reward = changes[0].item;
    if (request.reward.idx == inventory::NOT_STORED_YET)
        request.reward.idx = 0;
    request.count = ALBUM_PAGE_CARDS;
    for (std::uint16_t i = 0; i < ALBUM_PAGE_CARDS; ++i)
    {
        TB_INVENTORY card = *mInventory.Slot(first + i);
        card.count = static_cast<std::int16_t>(card.count - 1);
        // The request keeps a used-up card's record with count 0 so that its row can be named,
        // while the ledger entry for that slot becomes empty.
        request.cards[i] = card;
        changes.push_back({static_cast<std::uint16_t>(first + i), card.count > 0 ? card : TB_INVENTORY{}});
    }
    // Reward and cards go in one change list, so a post that does not go leaves neither a reward
    // without payment nor missing cards.
    if (!mInventory.Change(mLedger, changes, [&] { return posts.Post<SQL_GAME_PROCESS_ITEM_COLLECT_CHANGE>(request); }))
        return eCollectChangeResult::Refused;
    mPending |= INVENTORY_PENDING_COLLECT;
    return eCollectChangeResult::Done;
}

// Gives the content a request expects on a slot, or null for a negative slot or one not pending.
// Negative slots are caught before the cast to unsigned.
const TB_INVENTORY* cItemCollect::Pending(std::int16_t slot) const
{
    if (slot < 0 || !mLedger.IsPending(static_cast<std::uint16_t>(slot)))
        return nullptr;
    return mInventory.Slot(static_cast<std::uint16_t>(slot));
}

// Claims the answer: the first call clears the bit and returns true, and a further answer finds it
// clear and is dropped by the callers.
bool cItemCollect::Take()
{
    if ((mPending & INVENTORY_PENDING_COLLECT) == 0)
        return false;
    mPending &= ~INVENTORY_PENDING_COLLECT;
    return true;
}

ItemCollectAnswer cItemCollect::Fail(std::initializer_list<std::int16_t> slots, const ResultFault& fault)
{
    std::vector<std::uint16_t> pending;
    // A slot that is not pending is skipped, as the record's slot numbers come from the answer and
    // may not match the request.
    for (const std::int16_t slot : slots)
        if (Pending(slot))
            pending.push_back(static_cast<std::uint16_t>(slot));
    mInventory.Restore(mLedger, pending);
    ItemCollectAnswer answer;
    answer.applied = true;
    answer.fault = fault;
    return answer;
}

ItemCollectAnswer cItemCollect::Fail(const sItemCollectChangeRecord& record, const ResultFault& fault)
{
    std::vector<std::uint16_t> pending;
    if (Pending(record.reward.slot))
        pending.push_back(static_cast<std::uint16_t>(record.reward.slot));
    // Walks the whole card array rather than record.count, because a wrong count is one of the
    // faults that lead here.
    for (const TB_INVENTORY& card : record.cards)
        if (Pending(card.slot))
            pending.push_back(static_cast<std::uint16_t>(card.slot));
    mInventory.Restore(mLedger, pending);
    ItemCollectAnswer answer;
    answer.applied = true;
    answer.fault = fault;
    return answer;
}

ItemCollectAnswer cItemCollect::Collected(const sItemCollectRecord& record, std::uint32_t requestResult)
{
    if (!Take())
        return {};
    // Both slots of the request are named for each fault, so bag and album go back together.
    const auto fail = [&](const ResultFault& fault) { return Fail({record.bag.slot, record.album.slot}, fault); };
    if (requestResult != 0)
        return fail(ResultFault::RequestError(requestResult));
    if (record.result != 0)
        return fail(ResultFault::RetValue(record.result));
    // The album slot holds the unit placed (not stored yet) or the bag's whole row that moved.
    const TB_INVENTORY* album = Pending(record.album.slot);
    const TB_INVENTORY* bag = Pending(record.bag.slot);
    const bool moved = album && album->idx != inventory::NOT_STORED_YET;
    // A moved row must return with the idx it had in the bag; a split unit may carry any real idx,
    // since the database assigns it.
    if (!album || !bag || !IsStoredRow(record.album, static_cast<std::uint16_t>(record.album.slot)) ||
        (moved && record.album.idx != album->idx))
        return fail(ResultFault::Inventory(record.album));
    // After a move the bag row must come back with count 0, otherwise with the count the ledger
    // expects: 3 for a stack of 4.
    if (record.bag.count != (moved ? 0 : bag->count))
        return fail(ResultFault::Inventory(record.bag));
    TB_INVENTORY kept = record.bag;
    TB_INVENTORY stored = record.album;
    kept.useMark = stored.useMark = 0;
    // For a move the bag slot is emptied, since its row now lives in the album; writing kept there
    // would leave one row on two slots.
    const SlotContent written[] = {{static_cast<std::uint16_t>(record.bag.slot), moved ? TB_INVENTORY{} : kept},
                                   {static_cast<std::uint16_t>(record.album.slot), stored}};
    mInventory.Apply(mLedger, written);
    ItemCollectAnswer answer;
    answer.applied = true;
    answer.records = {kept, stored};
    // Parallel to records: the bag row is not new, and the album row is new only when a unit was
    // split off.
    answer.added = {false, !moved};
    // An idx of 0 means the album slot was empty when the request was made.
    if (record.replaced.idx > 0)
        answer.replaced = record.replaced;
    return answer;
}

ItemCollectAnswer cItemCollect::Exchanged(const sItemCollectChangeRecord& record, std::uint32_t requestResult)
{
    if (!Take())
        return {};
    if (requestResult != 0)
        return Fail(record, ResultFault::RequestError(requestResult));
    if (record.result != 0)
        return Fail(record, ResultFault::RetValue(record.result));
    // Checked before the rows are read: an incomplete page is a fault, and the number reported is
    // capped at the page size.
    if (record.count != ALBUM_PAGE_CARDS)
        return Fail(record, ResultFault::RetValue(static_cast<std::int32_t>(std::min(record.count, ALBUM_PAGE_CARDS))));
    ItemCollectAnswer answer;
    std::vector<SlotContent> written;
    TB_INVENTORY reward = record.reward;
    const TB_INVENTORY* heldReward = Pending(reward.slot);
    // Covers a reward on a slot this request does not hold, an unstored idx and a count other than
    // the expected total.
    if (!heldReward || !IsStoredRow(reward, static_cast<std::uint16_t>(reward.slot)) || reward.count != heldReward->count)
        return Fail(record, ResultFault::Inventory(reward));
    // Taken while the slot still holds the placeholder; after Apply a new record and a topped-up
    // stack look alike.
    answer.added.push_back(heldReward->idx == inventory::NOT_STORED_YET);
    reward.useMark = 0;
    written.push_back({static_cast<std::uint16_t>(reward.slot), reward});
    answer.records.push_back(reward);
    for (const TB_INVENTORY& card : record.cards)
    {
        const bool gone = card.useMark == 1;
        const TB_INVENTORY* held = Pending(card.slot);
        // A card that went must have count 0 and an empty pending slot; one that stays must match
        // the slot's count, such as 1 left of 2.
        const bool expected = held && (gone ? !IsInventorySlotUsed(held) && card.count == 0 : card.count == held->count);
        if (!expected)
            return Fail(record, ResultFault::Inventory(card));
        written.push_back({static_cast<std::uint16_t>(card.slot), gone ? TB_INVENTORY{} : card});
        answer.records.push_back(card);
        answer.added.push_back(false);
    }
    // All rows have passed by now, so reward and cards are settled together; a fault in the loop
    // returns with nothing applied.
    mInventory.Apply(mLedger, written);
    answer.applied = true;
    return answer;
}
