/*
 * Keeps the entries, visitors and in-flight sales of one character's stall and carries a purchase
 * between two stalls. An entry and its bag record are tied by the slot and by STALL_MARK on the
 * record, so Put, Take, Close and Sold look after both. Buy checks and reserves on both sides and
 * posts one request; from its answer Bought settles the buyer and Sold the seller. Until then
 * mReserved and mIncoming hold what the seller is owed, and mPending, mBuySlot and mBuyHeld what
 * the buyer has in flight.
 */
#include "GameSrv/player/PlayerStall.h"

#include <algorithm>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/CarryLimits.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
using SlotContent = cItemLedger::SlotContent;
} // namespace

// Sales already posted stay in mReserved and mIncoming, so Sold can still settle them after the
// stall has closed. The visitor ids are returned as a copy because the list itself is emptied
// here.
std::vector<std::uint32_t> cPlayerStall::Close()
{
    // Only a record that still carries the stall's mark is unmarked; a record marked for another
    // use keeps its mark.
    for (std::uint32_t i = 0; i < mEntryCount; ++i)
        if (TB_INVENTORY* record = mInventory.Slot(mEntries[i].slot); record && record->useMark == STALL_MARK)
            record->useMark = 0;
    std::fill(std::begin(mEntries), std::end(mEntries), StallEntry{});
    mEntryCount = 0;
    std::vector<std::uint32_t> visitors(mVisitors, mVisitors + mVisitorCount);
    std::fill(std::begin(mVisitors), std::end(mVisitors), 0u);
    mVisitorCount = 0;
    mOpen = false;
    return visitors;
}

// The item is read from the bag at the time of the call, so the count shown is the current one and
// not the one at listing time.
std::vector<StallEntryWire> cPlayerStall::Contents() const
{
    std::vector<StallEntryWire> wires;
    for (const StallEntry& entry : Entries())
    {
        StallEntryWire wire{};
        wire.state = entry.state;
        CopyInventoryRecord(&wire.item, mInventory.Slot(entry.slot));
        wire.price = entry.price;
        wires.push_back(wire);
    }
    return wires;
}

StallEntry* cPlayerStall::Find(std::uint16_t slot)
{
    for (std::uint32_t i = 0; i < mEntryCount; ++i)
        if (mEntries[i].slot == slot)
            return &mEntries[i];
    return nullptr;
}

// The pointer must come from Find on this stall. Entries change places: removing A from A, B, C
// leaves C, B, so an entry pointer taken before this call must not be used after it. Removing the
// last entry copies it onto itself and then clears it.
void cPlayerStall::RemoveEntry(StallEntry* entry)
{
    // The last used entry takes the freed place, so used entries stay at the front.
    *entry = mEntries[mEntryCount - 1];
    mEntries[--mEntryCount] = StallEntry{};
}

// A slot the ledger reports as pending counts as not listed, so Take, Hold and Offer refuse it
// until that change has ended.
TB_INVENTORY* cPlayerStall::Listed(std::uint16_t slot)
{
    if (!mInventory.Caps().IsBagIndex(slot) || mLedger.IsPending(slot))
        return nullptr;
    TB_INVENTORY* record = mInventory.Slot(slot);
    return IsInventorySlotUsed(record) && record->useMark == STALL_MARK ? record : nullptr;
}

StallChange cPlayerStall::Change(std::uint8_t protocol, const TB_INVENTORY& record, std::uint32_t price) const
{
    StallChange change;
    change.protocol = protocol;
    CopyInventoryRecord(&change.item, &record);
    change.price = price;
    return change;
}

// Two cases share this request: an unmarked record becomes a new entry, and a record already on
// this stall gets a new price if its entry is on hold. A record marked for another use is refused.
eStallResult cPlayerStall::Put(std::uint16_t slot, std::uint32_t price, bool tradeable, StallChange& change)
{
    if (!mOpen || !mInventory.Caps().IsBagIndex(slot) || mLedger.IsPending(slot))
        return eStallResult::Refused;
    TB_INVENTORY* record = mInventory.Slot(slot);
    if (!IsInventorySlotUsed(record))
        return eStallResult::Refused;
    if (!tradeable)
        return eStallResult::NotTradeable;
    // The whole stack is measured at the unit price, in 64 bits: 1,000 units at 5,000,000 make
    // 5,000,000,000, which 32 bits could not hold.
    if (std::int64_t{record->count} * price > MONEY_HANDOVER_CAP)
        return eStallResult::Second;
    if (record->useMark == 0)
    {
        // Tested before the write below, so mEntryCount never runs past the array.
        if (mEntryCount == STALL_ENTRIES)
            return eStallResult::Refused;
        mEntries[mEntryCount++] = {STALL_ENTRY_ON_SALE, slot, price};
        record->useMark = STALL_MARK;
    }
    else if (record->useMark == STALL_MARK)
    {
        StallEntry* entry = Find(slot);
        if (!entry)
            return eStallResult::Refused;
        // An entry on sale must go through Hold first; its price cannot jump from one sale price
        // to another.
        if (entry->state != STALL_ENTRY_ON_HOLD)
            return eStallResult::Second;
        *entry = {STALL_ENTRY_ON_SALE, slot, price};
    }
    else
        return eStallResult::Refused;
    change = Change(NM_ITEM_STALL_ON_SALE, *record, price);
    return eStallResult::Done;
}

eStallResult cPlayerStall::Take(std::uint16_t slot, StallChange& change)
{
    TB_INVENTORY* record = mOpen ? Listed(slot) : nullptr;
    StallEntry* entry = record ? Find(slot) : nullptr;
    if (!entry)
        return eStallResult::Refused;
    // The notice is built first, because RemoveEntry overwrites the entry whose price it needs.
    change = Change(NM_ITEM_STALL_OFF_SALE, *record, entry->price);
    record->useMark = 0;
    RemoveEntry(entry);
    return eStallResult::Done;
}

// The entry keeps its place, its price and the record's mark. The new state alone makes Offer
// refuse it and lets Put price it again.
eStallResult cPlayerStall::Hold(std::uint16_t slot, StallChange& change)
{
    TB_INVENTORY* record = mOpen ? Listed(slot) : nullptr;
    StallEntry* entry = record ? Find(slot) : nullptr;
    if (!entry)
        return eStallResult::Refused;
    entry->state = STALL_ENTRY_ON_HOLD;
    change = Change(NM_ITEM_STALL_ON_HOLD, *record, entry->price);
    return eStallResult::Done;
}

// The id is not compared with those already listed, and RemoveVisitor drops one place per call, so
// an id should be added once per visit.
eStallResult cPlayerStall::AddVisitor(std::uint32_t id)
{
    if (!mOpen)
        return eStallResult::Refused;
    if (mVisitorCount == STALL_VISITORS)
        return eStallResult::Second;
    mVisitors[mVisitorCount++] = id;
    return eStallResult::Done;
}

// The last visitor fills the gap, so the order is not kept: removing 7 from 7, 8, 9 leaves 9, 8.
bool cPlayerStall::RemoveVisitor(std::uint32_t id)
{
    std::uint32_t* end = mVisitors + mVisitorCount;
    std::uint32_t* found = std::find(mVisitors, end, id);
    if (found == end)
        return false;
    *found = mVisitors[mVisitorCount - 1];
    mVisitors[--mVisitorCount] = 0;
    return true;
}

// `record` and `price` are written only when the result is Done. The price is for the units asked
// for, so 3 units at 2,000 give 6,000, while `record` is the whole listed stack.
eStallResult cPlayerStall::Offer(std::uint16_t slot, std::uint16_t count, TB_INVENTORY& record, std::int64_t& price)
{
    const TB_INVENTORY* listed = mOpen ? Listed(slot) : nullptr;
    // A purchase of no units would post a sale that moves nothing.
    if (!listed || count == 0 || count > listed->count)
        return eStallResult::Refused;
    const StallEntry* entry = Find(slot);
    if (!entry || entry->state != STALL_ENTRY_ON_SALE)
        return eStallResult::Refused;
    price = std::int64_t{entry->price} * count;
    record = *listed;
    return eStallResult::Done;
}

// Nothing changes on either side until the checks have passed. Then the purse holds the price,
// both ledgers take their new records around the post, and the notes for Bought and Sold are made
// last.
eStallResult cPlayerStall::Buy(std::int32_t buyerIdx, cPlayerStall& seller, std::int32_t sellerIdx, std::uint16_t slot,
                               std::uint16_t count, cSQLPort& posts)
{
    // One purchase at a time, since mBuySlot and mBuyHeld have room for a single one. Bought
    // clears the bit.
    if (mPending & INVENTORY_PENDING_STALL)
        return eStallResult::Refused;
    TB_INVENTORY sold{};
    std::int64_t price = 0;
    if (const eStallResult offer = seller.Offer(slot, count, sold, price); offer != eStallResult::Done)
        return offer;
    if (price > mPurse.Money() || price > MONEY_CAP)
        return eStallResult::Refused;
    const std::uint16_t target = mInventory.FirstEmptyBagSlot(mLedger);
    if (target == 0)
        return eStallResult::Refused;
    const ItemDefineRow* define = InventoryDefine(sold);
    if (define != nullptr && cPossessionLimits(mInventory).IsOver(*define, count))
        return eStallResult::OverLimit;
    // The seller's purse is checked after the buyer's own conditions.
    if (!seller.mPurse.CanAddMoney(seller.mIncoming + price))
        return eStallResult::SellerFull;

    // `sold` carries the seller's stack as it is before the sale, `bought` a copy with the units
    // bought and the buyer's slot. The buyer's money is a signed change: a price of 6,000 is sent
    // as -6,000.
    sStallSellGetRecord request{};
    request.sellerType = eOBJECTTYPE_PLAYER;
    request.sellerIdx = sellerIdx;
    request.price = static_cast<std::uint32_t>(price);
    request.sold = sold;
    request.sold.useMark = 0;
    request.buyerType = eOBJECTTYPE_PLAYER;
    request.buyerIdx = buyerIdx;
    request.buyerMoney = static_cast<std::int32_t>(-price);
    request.bought = sold;
    request.bought.idx = 0;
    request.bought.slot = static_cast<std::int16_t>(target);
    request.bought.count = static_cast<std::int16_t>(count);
    request.bought.useMark = 0;

    // The record given to the buyer's ledger has NOT_STORED_YET as its idx; Bought accepts an
    // answer only with a real one.
    TB_INVENTORY arriving = request.bought;
    arriving.idx = inventory::NOT_STORED_YET;
    TB_INVENTORY remaining = sold;
    remaining.count = static_cast<std::int16_t>(sold.count - count);
    const std::vector<SlotContent> mine{{target, arriving}};
    // Buying 2 of 5 units leaves 3 in the seller's slot; buying all 5 leaves an empty record.
    const std::vector<SlotContent> theirs{{slot, remaining.count == 0 ? TB_INVENTORY{} : remaining}};
    if (!mPurse.Hold(-price))
        return eStallResult::Refused;
    // The two changes are nested with the post innermost: the seller's change gets the result of
    // the post, and the buyer's gets the result of the seller's.
    const bool posted = mInventory.Change(mLedger, mine,
                                          [&]
                                          {
                                              return seller.mInventory.Change(
                                                  seller.mLedger, theirs,
                                                  [&] { return posts.Post<SQL_GAME_PROCESS_STALL_SELL_GET>(request); });
                                          });
    if (!posted)
    {
        // The hold was made before the ledgers were asked, so it has to be undone here with the
        // same signed amount.
        mPurse.GiveBack(-price);
        return eStallResult::Refused;
    }
    // Set only once the request is posted, so a refused purchase leaves nothing to settle.
    mPending |= INVENTORY_PENDING_STALL;
    mBuySlot = target;
    mBuyHeld = -price;
    seller.mReserved.push_back({buyerIdx, slot, price});
    // Later buyers are checked against this sum: with 6,000 in flight, a further sale of 4,000
    // needs room for 10,000 in the seller's purse.
    seller.mIncoming += price;
    return eStallResult::Done;
}

// An answer with no purchase in flight is dropped with `applied` false. The pending bit is cleared
// before the checks, so a repeated answer cannot be applied twice.
StallBought cPlayerStall::Bought(const sStallSellGetRecord& record, std::uint32_t requestResult)
{
    StallBought answer;
    if (!(mPending & INVENTORY_PENDING_STALL))
        return answer;
    mPending &= ~INVENTORY_PENDING_STALL;
    answer.applied = true;
    const std::uint16_t slots[] = {mBuySlot};
    // The failures below share this way out: the slot is restored, the held money given back and
    // the fault handed to the caller.
    const auto fail = [&](const ResultFault& fault) {
        mInventory.Restore(mLedger, slots);
        mPurse.GiveBack(mBuyHeld);
        mBuyHeld = 0;
        answer.fault = fault;
        return answer;
    };
    if (requestResult != 0)
        return fail(ResultFault::RequestError(requestResult));
    // The purse must have paid exactly what it holds back for the sale.
    if (record.buyerMoney != mBuyHeld)
    {
        cServerLog::WriteLog("Error - SQL_GAME_PROCESS_STALL_SELL_GET AddMoney(=%lld) != ResultMoney(=%d).",
                               static_cast<long long>(mBuyHeld), record.buyerMoney);
        return fail(ResultFault::RetValue(record.buyerMoney));
    }
    TB_INVENTORY row = record.bought;
    // The stored record must have a real idx, sit in the slot chosen by Buy and hold at least one
    // unit.
    if (row.idx < 1 || row.idx == inventory::NOT_STORED_YET || row.slot != static_cast<std::int16_t>(mBuySlot) ||
        row.count < 1)
        return fail(ResultFault::Inventory(row));
    row.useMark = 0;
    const SlotContent stored[] = {{mBuySlot, row}};
    mInventory.Apply(mLedger, stored);
    answer.record = row;
    // The amount keeps the sign of the hold: -6,000 for a price of 6,000.
    answer.paid = mBuyHeld;
    mBuyHeld = 0;
    return answer;
}

// The sale is matched by buyer and slot. Without a match nothing changes and `found` stays false,
// as for an answer that comes after Forget.
StallSold cPlayerStall::Sold(const sStallSellGetRecord& record, bool succeeded, cMoneyNotices& notices)
{
    StallSold outcome;
    const auto slot = static_cast<std::uint16_t>(record.sold.slot);
    const auto found = std::find_if(mReserved.begin(), mReserved.end(), [&](const Reserved& r) {
        return r.buyerIdx == record.buyerIdx && r.slot == slot;
    });
    if (found == mReserved.end())
        return outcome;
    // Copied before the erase, after which `found` may no longer be read.
    const std::int64_t price = found->price;
    mReserved.erase(found);
    mIncoming -= price;
    outcome.found = true;
    outcome.succeeded = succeeded;
    StallEntry* entry = Find(slot);
    if (!succeeded)
    {
        const std::uint16_t slots[] = {slot};
        mInventory.Restore(mLedger, slots);
    }
    else
    {
        // In a successful answer `sold` is the seller's record after the sale; with no units left
        // the slot is stored empty.
        TB_INVENTORY row = record.sold;
        const SlotContent stored[] = {{slot, row.count < 1 ? TB_INVENTORY{} : row}};
        mInventory.Apply(mLedger, stored);
        const std::uint32_t characterIdx = static_cast<std::uint32_t>(record.sellerIdx);
        outcome.paid = mPurse.AddMoney(characterIdx, {record.buyerType, static_cast<std::uint32_t>(record.buyerIdx)},
                                       price, nullptr, notices);
        // The outcome reports what the purse says it took. A difference from the price is logged
        // and the sale stands.
        if (outcome.paid != price)
            cServerLog::WriteLog(
                "Error - SQL_GAME_PROCESS_STALL_SELL_GET CharacterIdx(=%d), AddMoney(=%lld) != ResultMoney(=%lld).",
                record.sellerIdx, static_cast<long long>(price), static_cast<long long>(outcome.paid));
        // A sold-out entry leaves the stall, while one with units left is announced again with its
        // reduced count at the same unit price.
        if (entry && row.count < 1)
        {
            outcome.change = Change(NM_ITEM_STALL_OFF_SALE, record.sold, entry->price);
            RemoveEntry(entry);
            // RemoveEntry may have moved another entry to this place, so the marking below must
            // not see the pointer.
            entry = nullptr;
        }
        else if (entry)
            outcome.change = Change(NM_ITEM_STALL_ON_SALE, row, entry->price);
    }
    // The stall may have closed or dropped the entry while the sale was in flight.
    if (TB_INVENTORY* now = mInventory.Slot(slot); now && IsInventorySlotUsed(now))
    {
        // The mark follows the entry: without one the record becomes free for other uses again.
        now->useMark = entry ? STALL_MARK : 0;
        outcome.record = *now;
    }
    else
        outcome.record = record.sold;
    return outcome;
}

// Unlike Close, this touches no bag record and returns no visitors. It also drops the sales in
// flight, so Sold ignores their answers.
void cPlayerStall::Forget()
{
    mOpen = false;
    std::fill(std::begin(mEntries), std::end(mEntries), StallEntry{});
    mEntryCount = 0;
    std::fill(std::begin(mVisitors), std::end(mVisitors), 0u);
    mVisitorCount = 0;
    mReserved.clear();
    mIncoming = 0;
    mVisited = 0;
    mBuySlot = 0;
    mBuyHeld = 0;
}
