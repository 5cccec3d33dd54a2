/*
 * Moves units from a ground item into a character's bag in two phases, a posted request and its
 * answer. Take and Receive list the wanted entries and hand them to Place, which fits them into
 * the bag, writes the expected slots through the ledger, posts one request and then reduces the
 * ground item. Got and Received pass the answer to Answered, which stores the rows or has Fail
 * undo both sides. The expected slots, the units taken and the ground item's id wait in members
 * between the phases, with the pending bit telling that a take is in flight.
 */
#include "GameSrv/player/ItemPick.h"

#include <algorithm>
#include <utility>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/BagPlacement.h"
#include "GameSrv/player/CarryLimits.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/world/Item.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
using SlotContent = cItemLedger::SlotContent;

// A slot record the database marked so; a take into it answers Marked.
constexpr std::int8_t DATABASE_MARK = 4;
} // namespace

eItemGetResult cItemPick::Take(std::int32_t characterIdx, cItem& ground, std::uint32_t itemId, cSQLPort& posts)
{
    // An empty list is not refused here: Place finds no change to make and answers Refused.
    std::vector<ItemContent> entries;
    std::uint32_t handled = 0;
    for (const ItemContent& entry : ground.GetContents())
    {
        // The scan ends after as many filled entries as the ground item counts. Empty ones are
        // stepped over without counting, so with a count of 2 the contents A, empty, B still yield
        // both A and B.
        if (handled >= ground.GetContentCount())
            break;
        if (entry.itemId == 0 || entry.count == 0)
            continue;
        ++handled;
        if (itemId != ITEM_GET_ALL && entry.itemId != itemId)
            continue;
        entries.push_back(entry);
        // A request for one item takes its first matching entry; a second entry of the same item
        // waits for another request.
        if (itemId != ITEM_GET_ALL)
            break;
    }
    sItemGetRecord request{};
    request.characterIdx = characterIdx;
    return Place<SQL_GAME_PROCESS_ITEM_GET>(entries, ground, request, posts);
}

eItemGetResult cItemPick::Receive(std::int32_t giverIdx, std::int32_t characterIdx, cItem& ground, std::uint32_t itemId,
                                  std::uint16_t count, cSQLPort& posts)
{
    // Item and count go in as given, without a look at the ground item's contents, so the caller
    // answers for them.
    sItemGetPartyGiveRecord request{};
    request.giverIdx = giverIdx;
    request.characterIdx = characterIdx;
    return Place<SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE>({{itemId, count}}, ground, request, posts);
}

template <std::uint32_t Code>
eItemGetResult cItemPick::Place(const std::vector<ItemContent>& entries, cItem& ground, SQLRecord<Code>& request,
                                cSQLPort& posts)
{
    const cItemManager* items = ITEMMANAGER;
    std::vector<SlotContent> changes;
    std::vector<ItemContent> taken;
    cPossessionLimits limits(mInventory);
    for (const ItemContent& entry : entries)
    {
        const ItemDefineRow* define = items != nullptr ? items->FindItemDefine(entry.itemId) : nullptr;
        // An entry past the possession limit stays on the ground whole.
        if (define == nullptr || limits.IsOver(*define, entry.count))
            continue;
        // The result can be less than the entry: of 10 units with room for 6, 6 are noted as taken
        // and 4 stay on the ground. The record limit is passed along because each change fills one
        // place of request.items below.
        const std::int32_t units = PlaceInBag(mInventory, *define, entry.count, changes, ITEM_GET_MAX_RECORDS);
        // The bag itself is not written yet, so the limits are told what was placed; otherwise a
        // later entry would be checked without these units.
        limits.Gained(*define, units);
        if (units > 0)
            taken.push_back({entry.itemId, static_cast<std::uint16_t>(units)});
    }
    if (changes.empty())
        return eItemGetResult::Refused;

    request.count = static_cast<std::uint32_t>(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i)
    {
        const TB_INVENTORY& after = changes[i].item;
        TB_INVENTORY& sent = request.items[i];
        sent.itemIdx = after.itemIdx;
        sent.itemId = after.itemId;
        sent.slot = after.slot;
        if (after.idx == inventory::NOT_STORED_YET)
            sent.count = after.count;
        else
        {
            // A stack topped up: its row and the units added only.
            sent.idx = after.idx;
            // The old count must be read before Change writes the slot: a stack of 20 expected to
            // hold 26 sends 6.
            sent.count = static_cast<std::int16_t>(after.count - mInventory.Slot(changes[i].slot)->count);
        }
    }
    // The post runs inside Change. When it does not go, the method leaves before the pending bit,
    // the members and the ground item are touched, so there is nothing more to undo.
    if (!mInventory.Change(mLedger, changes, [&] { return posts.Post<Code>(request); }))
        return eItemGetResult::Refused;
    mPending |= INVENTORY_PENDING_ITEM_GET;
    // Kept for the answer, which is checked against these full records and not against the
    // request's added units.
    mChanges = std::move(changes);
    mTaken = taken;
    mTakenFrom = ground.GetObjectId();
    for (const ItemContent& units : taken)
        ground.RemoveContent(units.itemId, units.count);
    return eItemGetResult::Done;
}

ItemGetAnswer cItemPick::Got(const sItemGetRecord& record, std::uint32_t requestResult)
{
    return Answered(record, requestResult);
}

ItemGetAnswer cItemPick::Received(const sItemGetPartyGiveRecord& record, std::uint32_t requestResult)
{
    return Answered(record, requestResult);
}

template <class Record>
ItemGetAnswer cItemPick::Answered(const Record& record, std::uint32_t requestResult)
{
    // An answer with no take in flight comes back with applied false and changes nothing.
    if ((mPending & INVENTORY_PENDING_ITEM_GET) == 0)
        return {};
    // Cleared before the checks, so a failed answer also ends the request.
    mPending &= ~INVENTORY_PENDING_ITEM_GET;
    if (requestResult != 0)
        return Fail(ResultFault::RequestError(requestResult));
    const std::uint32_t count = record.count;
    // Equal sizes are required before the loop, which reads one row per kept change.
    if (count != mChanges.size())
        return Fail(ResultFault::RetValue(static_cast<std::int32_t>(std::min(count, ITEM_GET_MAX_RECORDS))));
    ItemGetAnswer answer;
    answer.applied = true;
    std::vector<SlotContent> stored;
    for (std::size_t i = 0; i < mChanges.size(); ++i)
    {
        const TB_INVENTORY& row = record.items[i];
        const SlotContent& change = mChanges[i];
        const bool added = change.item.idx == inventory::NOT_STORED_YET;
        // The row must bring the whole count: a stack of 20 that was sent 6 more has to come back
        // as 26. A new stack needs a real row index, and a topped-up one must keep the index it
        // had.
        if (row.slot != static_cast<std::int16_t>(change.slot) || row.count != change.item.count || row.idx < 1 ||
            row.idx == inventory::NOT_STORED_YET || (!added && row.idx != change.item.idx))
            return Fail(ResultFault::Inventory(row));
        // A new stack is the row as stored; a topped-up one keeps what memory holds but its count.
        TB_INVENTORY now = added ? row : change.item;
        now.idx = row.idx;
        now.count = row.count;
        // The take is still stored in this case; the mark changes the result alone.
        if (!added && now.useMark == DATABASE_MARK)
            answer.result = eItemGetResult::Marked;
        stored.push_back({change.slot, now});
        answer.records.push_back(now);
        answer.added.push_back(added);
    }
    // The bag is written after the last row has passed, so a mismatch in a late row still finds
    // every slot pending for Fail to restore.
    mInventory.Apply(mLedger, stored);
    mChanges.clear();
    mTaken.clear();
    return answer;
}

ItemGetAnswer cItemPick::Fail(const ResultFault& fault)
{
    std::vector<std::uint16_t> slots;
    for (const SlotContent& change : mChanges)
        slots.push_back(change.slot);
    mInventory.Restore(mLedger, slots);
    // The ground item is looked up again by its id, since it may have gone while the request was
    // in flight; then no units are put back.
    const cObjectManager* objects = OBJECTMANAGER;
    if (cItem* ground = objects != nullptr ? objects->GetItem(mTakenFrom) : nullptr)
        for (const ItemContent& units : mTaken)
            ground->AddContent(units.itemId, units.count);
    mChanges.clear();
    mTaken.clear();
    ItemGetAnswer answer;
    // Set with a fault too, which tells a failed answer from a dropped one.
    answer.applied = true;
    answer.fault = fault;
    return answer;
}

void cItemPick::Forget()
{
    // Clears this object's own state; the pending word and the ledger's slots are not touched
    // here.
    Stop();
    mChanges.clear();
    mTaken.clear();
    mTakenFrom = 0;
    mGathered.clear();
}

std::uint16_t cItemPick::ItemGetAutoPush(std::uint32_t itemId, std::uint16_t count)
{
    const cItemManager* items = ITEMMANAGER;
    const ItemDefineRow* define = items != nullptr ? items->FindItemDefine(itemId) : nullptr;
    if (mGathered.size() >= ITEM_CONTENT_MAX || define == nullptr)
        return 0;
    // A count of 50 with a stack limit of 20 is recorded as 20. A limit of 0 is treated as 1, so
    // such an item can still be listed.
    const auto recorded =
        static_cast<std::uint16_t>(std::min<std::int32_t>(count, std::max<std::int32_t>(define->mStackLimit, 1)));
    mGathered.push_back({itemId, recorded});
    return recorded;
}
