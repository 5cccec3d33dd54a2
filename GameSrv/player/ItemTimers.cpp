/*
 * Keeps a character's item cooldowns and item bills in two lists whose records come from shared
 * pools. Loading turns database rows into end times on the server's clock. StartBills sets the
 * bills running, and RunBills then charges playing-time bills and removes those that have run out,
 * holding back while a removal awaits its answer. SaveCoolTimes posts the longer cooldowns and
 * empties their list; LeaveWorld posts the last charges but keeps the bills, while Release also
 * gives them back to the pool.
 */
#include "GameSrv/player/ItemTimers.h"

#include <algorithm>

#include "GameSrv/services/pools/CooltimePool.h"
#include "GameSrv/services/pools/ItemBillPool.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/PlayerInventory.h"

namespace
{
// The bill kind whose remaining seconds are used up by charges; RunBills handles the others by
// their expiry alone.
constexpr std::uint8_t PLAYING_TIME = 2;
// Set by ItemRemoved; RunBills then ends the bill whatever its expiry.
constexpr std::uint8_t REMOVED_BY_PLAYER = 2;

// The cast is unchecked, so the type named must be the one the list holds.
template <class Record>
Record* First(const NodeSet& set)
{
    return static_cast<Record*>(set.head);
}
template <class Record>
Record* Next(const Record* record)
{
    return static_cast<Record*>(record->next);
}

std::int64_t SecondsLeft(const CooltimeRecord& record, std::time_t now)
{
    return record.endTime - static_cast<std::int64_t>(now);
}

// A playing-time bill's clock since its start, as the update request reports it; the remaining time never goes
// below 0.
sItemBillUpdateRecord Charge(std::int32_t characterIdx, ItemBillRecord& bill, std::time_t now)
{
    // A clock that went back counts as 0 seconds, and the upper cut keeps the value within the
    // record's signed field.
    const std::int64_t ran = std::max<std::int64_t>(static_cast<std::int64_t>(now) - bill.start, 0);
    const std::uint32_t elapsed = static_cast<std::uint32_t>(std::min<std::int64_t>(ran, INT32_MAX));
    // Taking off no more than remains keeps the unsigned value from wrapping: 100 left and 130
    // elapsed give 0.
    const std::uint32_t after = bill.remaining - std::min(elapsed, bill.remaining);
    // Built before the bill changes, so it holds the time before and after: 3600 left with 300
    // elapsed reports 300, 3600 and 3300.
    const sItemBillUpdateRecord record{characterIdx,
                                       static_cast<std::int32_t>(bill.billIdx),
                                       static_cast<std::int32_t>(elapsed),
                                       static_cast<std::int32_t>(bill.key),
                                       static_cast<std::int32_t>(bill.remaining),
                                       static_cast<std::int32_t>(after),
                                       0};
    bill.remaining = after;
    // The next charge counts from here, so no second is charged twice.
    bill.start = now;
    return record;
}

ItemBillEntry EntryOf(const ItemBillRecord& bill)
{
    return {bill.billIdx, bill.kind, bill.expiry, bill.remaining, bill.key};
}
} // namespace

// Drops both lists without posting anything, so time not yet charged or saved is not reported.
// Removing a record moves the list's head, which is what ends the loops.
void cItemTimers::Reset()
{
    if (cCooltimePool* pool = COOLTIMEPOOL)
        while (CooltimeRecord* record = First<CooltimeRecord>(mCoolTimes))
            pool->Remove(mCoolTimes, record);
    if (cItemBillPool* pool = ITEMBILLPOOL)
        while (ItemBillRecord* record = First<ItemBillRecord>(mBills))
            pool->Remove(mBills, record);
    mCoolTimes = {};
    mBills = {};
    mRunning = false;
}

bool cItemTimers::IsCoolTime(std::uint32_t key, std::time_t now)
{
    // Without a pool no item counts as cooling down.
    cCooltimePool* pool = COOLTIMEPOOL;
    return pool && pool->IsCoolTime(mCoolTimes, key, now);
}

void cItemTimers::Use(const TB_INVENTORY& used, std::time_t now)
{
    if (cCooltimePool* pool = COOLTIMEPOOL)
        pool->SetGroupCoolTime(mCoolTimes, used, now);
}

void cItemTimers::ReleaseCoolTime(std::uint32_t key)
{
    cCooltimePool* pool = COOLTIMEPOOL;
    if (CooltimeRecord* record = pool ? pool->Find(mCoolTimes, key) : nullptr)
        pool->Remove(mCoolTimes, record);
}

void cItemTimers::LoadCoolTime(const InventoryCooltimeRow& row, std::time_t now)
{
    cCooltimePool* pool = COOLTIMEPOOL;
    CooltimeRecord* record = pool ? pool->Add(mCoolTimes, row.itemIndex) : nullptr;
    if (!record)
        return;
    record->duration = row.durationMs;
    record->value = row.group;
    // Part seconds are cut: 2900 ms left becomes 2 seconds.
    record->endTime = static_cast<std::int64_t>(now) + row.remainingMs / 1000;
}

std::vector<ItemCoolTimeEntry> cItemTimers::CoolTimesLeft(std::time_t now) const
{
    std::vector<ItemCoolTimeEntry> entries;
    // Cooldowns that have ended stay in the list but are left out of the answer.
    for (const CooltimeRecord* record = First<CooltimeRecord>(mCoolTimes); record; record = Next(record))
        if (const std::int64_t left = SecondsLeft(*record, now); left > 0)
            entries.push_back({record->key, record->value, static_cast<std::uint32_t>(left * 1000), record->duration});
    return entries;
}

std::uint32_t cItemTimers::SaveCoolTimes(std::int32_t characterIdx, std::time_t now, cSQLPort& posts)
{
    std::uint32_t saved = 0;
    for (const CooltimeRecord* record = First<CooltimeRecord>(mCoolTimes); record; record = Next(record))
    {
        const std::int64_t left = SecondsLeft(*record, now);
        // Short cooldowns are not worth a request here; one with exactly SAVED_ABOVE_SECONDS left
        // is skipped too.
        if (left <= SAVED_ABOVE_SECONDS)
            continue;
        const sInventoryCooltimeInsertRecord save{characterIdx, record->key, record->value, record->duration,
                                                  static_cast<std::uint32_t>(left * 1000)};
        saved += posts.Post<SQL_GAME_PROCESS_INVENTORY_COOLTIME_INSERT>(save) ? 1 : 0;
    }
    // The list is emptied whether or not the posts went; the returned number counts those that
    // did.
    if (cCooltimePool* pool = COOLTIMEPOOL)
        while (CooltimeRecord* record = First<CooltimeRecord>(mCoolTimes))
            pool->Remove(mCoolTimes, record);
    return saved;
}

void cItemTimers::LoadBill(const ItemBillRow& row, std::time_t now)
{
    cItemBillPool* pool = ITEMBILLPOOL;
    ItemBillRecord* bill = pool ? pool->Add(mBills, row.inventoryIdx) : nullptr;
    if (!bill)
        return;
    bill->billIdx = row.billIdx;
    bill->kind = row.kind;
    bill->period = row.periodSeconds;
    bill->remaining = row.remainingSeconds;
    bill->state = row.state;
    bill->start = now;
    // These kinds run for the whole period from loading, a playing-time bill for what is left of
    // it. An unknown kind expires at once, so the next running pass removes it.
    if (row.kind == 1 || row.kind == 3)
        bill->expiry = now + row.periodSeconds;
    else if (row.kind == PLAYING_TIME)
        bill->expiry = now + row.remainingSeconds;
    else
        bill->expiry = now;
}

std::vector<ItemBillEntry> cItemTimers::StartBills(std::time_t now)
{
    mRunning = true;
    std::vector<ItemBillEntry> entries;
    for (ItemBillRecord* bill = First<ItemBillRecord>(mBills); bill; bill = Next(bill))
    {
        // The clock starts anew, so the time between loading and this call is not charged. The
        // other kinds keep the expiry set at loading.
        if (bill->kind == PLAYING_TIME)
        {
            bill->start = now;
            bill->expiry = now + bill->remaining;
        }
        entries.push_back(EntryOf(*bill));
    }
    return entries;
}

std::optional<ItemBillEntry> cItemTimers::FindBill(std::uint32_t inventoryIdx) const
{
    const cItemBillPool* pool = ITEMBILLPOOL;
    const ItemBillRecord* bill = pool ? pool->Find(mBills, inventoryIdx) : nullptr;
    if (!bill)
        return std::nullopt;
    return EntryOf(*bill);
}

// One pass over the bills. Charges go through the first port and removals through the member's
// port; the pass ends with the first removal that was posted.
void cItemTimers::RunBills(std::int32_t characterIdx, std::time_t now, cPlayerInventory& inventory,
                           std::uint32_t& pending, cSQLPort& posts, cSQLPort& memberPosts)
{
    // One removal is in flight at a time, and charges wait with it; the time is not lost, since a
    // charge counts from the bill's last start.
    if (!mRunning || (pending & INVENTORY_PENDING_BILL_REMOVE) != 0)
        return;
    for (ItemBillRecord* bill = First<ItemBillRecord>(mBills); bill;)
    {
        // Read first, because the bill may go back to the pool below.
        ItemBillRecord* next = Next(bill);
        if (bill->expiry <= now || bill->state == REMOVED_BY_PLAYER)
        {
            // The final stretch is charged while the bill still exists.
            if (bill->kind == PLAYING_TIME)
                posts.Post<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>(Charge(characterIdx, *bill, now));
            sItemBillRemoveRecord end{static_cast<std::int32_t>(bill->billIdx), {}, 0};
            for (std::uint32_t slot = 0; slot <= inventory::CASH_LAST; ++slot)
            {
                TB_INVENTORY* record = inventory.Slot(slot);
                // An empty slot has no row index of 1 or more; testing that before the cast keeps
                // a negative index from matching a key.
                if (record->idx < 1 || static_cast<std::uint32_t>(record->idx) != bill->key)
                    continue;
                // Copied before the slot is cleared, since the removal request carries the item.
                end.item = *record;
                // A cash box record is blanked in place, while a bag or worn one goes through the
                // inventory's own removal.
                if (IsCashIndex(slot))
                    *record = TB_INVENTORY{};
                else
                    inventory.Remove(record);
                break;
            }
            if (memberPosts.Post<SQL_GAME_PROCESS_ITEM_BILL_REMOVE>(end))
                pending |= INVENTORY_PENDING_BILL_REMOVE;
            if (cItemBillPool* pool = ITEMBILLPOOL)
                pool->Remove(mBills, bill);
            // The bills after this one wait for a later pass, once the bit has been cleared.
            if ((pending & INVENTORY_PENDING_BILL_REMOVE) != 0)
                return;
        }
        else if (bill->kind == PLAYING_TIME && now - bill->start >= CHARGE_SECONDS)
            posts.Post<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>(Charge(characterIdx, *bill, now));
        bill = next;
    }
}

void cItemTimers::ItemRemoved(std::uint32_t inventoryIdx)
{
    cItemBillPool* pool = ITEMBILLPOOL;
    // The bill is just marked; the next running pass posts its removal and takes it off the list.
    if (ItemBillRecord* bill = pool ? pool->Find(mBills, inventoryIdx) : nullptr)
        bill->state = REMOVED_BY_PLAYER;
}

void cItemTimers::LeaveWorld(std::int32_t characterIdx, std::time_t now, cSQLPort& posts)
{
    // The remaining time is posted but the bills stay listed, so StartBills can set them going
    // again with what is left.
    for (ItemBillRecord* bill = First<ItemBillRecord>(mBills); bill; bill = Next(bill))
        if (bill->kind == PLAYING_TIME)
            posts.Post<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>(Charge(characterIdx, *bill, now));
    mRunning = false;
}

void cItemTimers::Release(std::int32_t characterIdx, std::time_t now, cSQLPort& posts)
{
    // Charged before the records are given back, because the remaining time lives in them.
    for (ItemBillRecord* bill = First<ItemBillRecord>(mBills); bill; bill = Next(bill))
        if (bill->kind == PLAYING_TIME)
            posts.Post<SQL_GAME_PROCESS_ITEM_BILL_UPDATE>(Charge(characterIdx, *bill, now));
    if (cItemBillPool* pool = ITEMBILLPOOL)
        while (ItemBillRecord* bill = First<ItemBillRecord>(mBills))
            pool->Remove(mBills, bill);
    mRunning = false;
}

std::uint32_t cItemTimers::BillCount() const
{
    std::uint32_t count = 0;
    for (const ItemBillRecord* bill = First<ItemBillRecord>(mBills); bill; bill = Next(bill))
        ++count;
    return count;
}

std::uint32_t cItemTimers::CoolTimeCount() const
{
    std::uint32_t count = 0;
    for (const CooltimeRecord* record = First<CooltimeRecord>(mCoolTimes); record; record = Next(record))
        ++count;
    return count;
}
