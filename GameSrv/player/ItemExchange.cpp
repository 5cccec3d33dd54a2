/*
 * Runs one side of a two-player trade as a small state machine: offers change only while open,
 * locking freezes them, and the second confirm moves both sides at once. Offered records stay in
 * their bag slots, and their mark together with mOfferedCount is what Confirm later collects and
 * cross-checks. Confirm needs both sides locked or further; it repeats its checks on each call,
 * holds both purses, changes both bags and posts a single request. From then on the pending bit
 * guards each side until Received either keeps the result or restores bag and purse, and then
 * forgets the trade.
 */
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/ItemExchange.h"

#include <algorithm>

#include "GameSrv/player/CarryLimits.h"
#include "GameSrv/player/PlayerInventory.h"

namespace
{
using SlotContent = cItemLedger::SlotContent;

// Whether the giver's records in those slots would take the receiver past a possession limit.
bool PassesPossessionLimit(const cPlayerInventory& receiver, const cPlayerInventory& giver,
                           const std::vector<std::uint16_t>& slots)
{
    // The limits object carries a running tally: each accepted record is added through Gained
    // before the next is tested, so several stacks that pass one by one can still fail together.
    // Records without a definition are skipped. The slots must hold records, which OfferedSlots
    // ensures.
    cPossessionLimits limits(receiver);
    for (const std::uint16_t slot : slots)
    {
        const TB_INVENTORY& record = *giver.Slot(slot);
        const ItemDefineRow* define = InventoryDefine(record);
        if (define == nullptr)
            continue;
        if (limits.IsOver(*define, record.count))
            return true;
        limits.Gained(*define, record.count);
    }
    return false;
}
} // namespace

// Unlike Forget, this walks the bag to clear the offer marks, stopping once mOfferedCount of them
// are found. A mark left behind would make OfferItem refuse that record in a later exchange.
void cItemExchange::Reset()
{
    const std::uint16_t last = mInventory.Caps().bagEnd;
    for (std::uint16_t slot = inventory::BAG_FIRST; slot <= last && mOfferedCount > 0; ++slot)
    {
        TB_INVENTORY* record = mInventory.Slot(slot);
        if (record->useMark == EXCHANGE_OFFER_MARK)
        {
            record->useMark = 0;
            --mOfferedCount;
        }
    }
    mState = EXCHANGE_NONE;
    mOfferedCount = 0;
    mOfferedMoney = 0;
    mPartner = ObjectKey{};
}

// Drops the state and the in-flight notes without touching bag marks, purse or pending bit, so
// Received must settle those before calling it.
void cItemExchange::Forget()
{
    mState = EXCHANGE_NONE;
    mPartner = ObjectKey{};
    mOfferedCount = 0;
    mOfferedMoney = 0;
    mSlots.clear();
    mReceived.clear();
    mHeld = mPaid = mGained = 0;
}

eExchangeAddResult cItemExchange::OfferItem(std::uint16_t slot, TB_INVENTORY& offered)
{
    // A slot another request holds may still change under the offer.
    if (mState != EXCHANGE_OPEN || mPurse.IsBusy() || mOfferedCount >= EXCHANGE_MAX_ITEMS ||
        !mInventory.Caps().IsBagIndex(slot) || mLedger.IsPending(slot))
        return eExchangeAddResult::Refused;
    // Any mark already on the record refuses it, so one slot cannot be offered twice and counted
    // twice.
    TB_INVENTORY* record = mInventory.Slot(slot);
    if (!IsInventorySlotUsed(record) || record->useMark != 0 || !InventoryDefine(*record))
        return eExchangeAddResult::Refused;
    if (!IsInventoryTradeable(*record))
        return eExchangeAddResult::NotTradeable;
    record->useMark = EXCHANGE_OFFER_MARK;
    ++mOfferedCount;
    offered = *record;
    return eExchangeAddResult::Done;
}

eExchangeAddResult cItemExchange::OfferMoney(std::uint32_t sum)
{
    if (mState != EXCHANGE_OPEN || mPurse.IsBusy())
        return eExchangeAddResult::Refused;
    // A sum of 0 is refused, so an earlier money offer can be replaced but not withdrawn this way.
    // The sum is only compared with the purse here, not held; Confirm compares it again.
    if (sum < 1 || sum > mPurse.Money() || sum > MONEY_HANDOVER_CAP)
        return eExchangeAddResult::Amount;
    mOfferedMoney = sum;
    return eExchangeAddResult::Done;
}

eExchangeStepResult cItemExchange::TakeBack(std::uint16_t slot, TB_INVENTORY& taken)
{
    TB_INVENTORY* record = mInventory.Slot(slot);
    if (mState != EXCHANGE_OPEN || mOfferedCount == 0 || !record || record->count < 1 ||
        record->useMark != EXCHANGE_OFFER_MARK)
        return eExchangeStepResult::Refused;
    // Mark and count change together, because OfferedSlots later requires the number of marked
    // records to equal mOfferedCount.
    record->useMark = 0;
    --mOfferedCount;
    taken = *record;
    return eExchangeStepResult::Done;
}

eExchangeStepResult cItemExchange::Lock()
{
    if (mState != EXCHANGE_OPEN || mPurse.IsBusy())
        return eExchangeStepResult::Refused;
    mState = EXCHANGE_LOCKED;
    return eExchangeStepResult::Done;
}

eExchangeStepResult cItemExchange::Unlock(cItemExchange& partner)
{
    // Once the trade is posted, only its answer may end it. Before that, unlocking also pulls back
    // a partner who has already confirmed, so nobody stays bound to terms that can change again.
    if (mState != EXCHANGE_LOCKED || partner.IsPosted())
        return eExchangeStepResult::Refused;
    mState = EXCHANGE_OPEN;
    partner.mState = EXCHANGE_OPEN;
    return eExchangeStepResult::Done;
}

bool cItemExchange::OfferedSlots(std::vector<std::uint16_t>& slots) const
{
    const std::uint16_t last = mInventory.Caps().bagEnd;
    for (std::uint16_t slot = inventory::BAG_FIRST; slot <= last; ++slot)
    {
        const TB_INVENTORY* record = mInventory.Slot(slot);
        if (IsInventorySlotUsed(record) && record->useMark == EXCHANGE_OFFER_MARK)
        {
            if (mLedger.IsPending(slot))
                return false;
            slots.push_back(slot);
        }
    }
    // A marked record that has since left the bag makes the two counts differ, and the trade is
    // refused. The upper bound also keeps Layout's writes inside the half's item array. Slots are
    // appended, so the caller passes an empty list.
    return slots.size() == mOfferedCount && slots.size() <= EXCHANGE_MAX_ITEMS;
}

std::uint32_t cItemExchange::EmptyBagSlots() const
{
    std::uint32_t empty = 0;
    for (std::uint16_t slot = inventory::BAG_FIRST; slot <= mInventory.Caps().bagEnd; ++slot)
        empty += mInventory.IsUsed(slot) ? 0 : 1;
    return empty;
}

// Plans the bag without changing it. Every given slot is first listed as emptied; received records
// then fill the lowest slots that are empty or being given away. With 33 given, 34 kept and 35
// empty, two received records land in 33 and 35.
bool cItemExchange::Layout(const std::vector<std::uint16_t>& given, const std::vector<TB_INVENTORY>& received,
                           std::vector<SlotContent>& changes, ExchangeHalf& half) const
{
    for (const std::uint16_t slot : given)
        changes.push_back({slot, TB_INVENTORY{}});
    std::uint16_t slot = inventory::BAG_FIRST;
    const std::uint16_t last = mInventory.Caps().bagEnd;
    for (std::size_t i = 0; i < received.size(); ++i, ++slot)
    {
        const auto isGiven = [&](std::uint16_t s) { return std::find(given.begin(), given.end(), s) != given.end(); };
        while (slot <= last && mInventory.IsUsed(slot) && !isGiven(slot))
            ++slot;
        if (slot > last)
            return false;
        TB_INVENTORY record = received[i];
        record.slot = static_cast<std::int16_t>(slot);
        record.useMark = 0;
        half.items[i] = record;
        // A reused slot overwrites its emptied entry, so each slot appears once in the change
        // list.
        const auto freed = std::find_if(changes.begin(), changes.end(), [&](const SlotContent& c) { return c.slot == slot; });
        if (freed != changes.end())
            freed->item = record;
        else
            changes.push_back({slot, record});
    }
    half.count = static_cast<std::uint32_t>(received.size());
    return true;
}

eExchangeConfirmResult cItemExchange::Confirm(cItemExchange& self, std::int32_t selfIdx, cItemExchange& partner,
                                              std::int32_t partnerIdx, cSQLPort& posts)
{
    // Nothing of either side may be in flight: an answer still to come could move what the trade moves.
    if (self.mPending != 0 || self.mState != EXCHANGE_LOCKED || partner.mPending != 0 ||
        partner.mState < EXCHANGE_LOCKED || self.mPurse.IsBusy() || partner.mPurse.IsBusy())
        return eExchangeConfirmResult::Refused;
    std::vector<std::uint16_t> selfSlots, partnerSlots;
    if (!self.OfferedSlots(selfSlots) || !partner.OfferedSlots(partnerSlots))
        return eExchangeConfirmResult::Refused;
    // Each purse must still hold its own offer: it may have been spent since it was made.
    if (self.mOfferedMoney > self.mPurse.Money() || partner.mOfferedMoney > partner.mPurse.Money())
        return eExchangeConfirmResult::Refused;
    // Signed 64-bit arithmetic lets the net go below zero. If self offers 500 and the partner 200,
    // selfChange is -300 and the partner's change is +300.
    const std::int64_t selfChange = std::int64_t{partner.mOfferedMoney} - self.mOfferedMoney;
    if (!cPlayerPurse::Fits(partner.mPurse.Money(), -selfChange))
        return eExchangeConfirmResult::PartnerPurseFull;
    if (!cPlayerPurse::Fits(self.mPurse.Money(), selfChange))
        return eExchangeConfirmResult::OwnPurseFull;
    // Slots being given away do not count as room here, although Layout can reuse them: a full bag
    // cannot trade even one record for one.
    if (self.EmptyBagSlots() < partner.mOfferedCount || partner.EmptyBagSlots() < self.mOfferedCount)
        return eExchangeConfirmResult::NoRoom;
    if (PassesPossessionLimit(partner.mInventory, self.mInventory, selfSlots))
        return eExchangeConfirmResult::PartnerOverLimit;
    if (PassesPossessionLimit(self.mInventory, partner.mInventory, partnerSlots))
        return eExchangeConfirmResult::OwnOverLimit;
    // The first side to confirm stops here with nothing held or moved, so its records and money
    // are checked afresh when the other side confirms.
    self.mState = EXCHANGE_CONFIRMED;
    if (partner.mState != EXCHANGE_CONFIRMED)
        return eExchangeConfirmResult::Waiting;

    const auto records = [](const cItemExchange& side, const std::vector<std::uint16_t>& slots) {
        std::vector<TB_INVENTORY> given;
        for (const std::uint16_t slot : slots)
            given.push_back(*side.mInventory.Slot(slot));
        return given;
    };
    // Both sets are copied before either bag changes, since each layout places the other side's
    // records.
    const std::vector<TB_INVENTORY> fromSelf = records(self, selfSlots), fromPartner = records(partner, partnerSlots);
    sItemExchangeRecord request{};
    request.halves = 2;
    std::vector<SlotContent> selfChanges, partnerChanges;
    const auto half = [](ExchangeHalf& h, std::int32_t idx, std::int32_t other, std::int64_t change,
                         std::uint32_t purse) {
        h.characterIdx = idx;
        h.otherIdx = other;
        h.moneyChange = static_cast<std::int32_t>(change);
        h.purseBefore = purse;
        h.purseAfter = static_cast<std::uint32_t>(std::int64_t{purse} + change);
    };
    half(request.half[0], selfIdx, partnerIdx, selfChange, self.mPurse.Money());
    half(request.half[1], partnerIdx, selfIdx, -selfChange, partner.mPurse.Money());
    // Only self falls back to locked; the partner stays confirmed, so self can confirm again
    // without the partner repeating the step.
    const auto abort = [&] {
        self.mState = EXCHANGE_LOCKED;
        return eExchangeConfirmResult::Refused;
    };
    if (!self.Layout(selfSlots, fromPartner, selfChanges, request.half[0]) ||
        !partner.Layout(partnerSlots, fromSelf, partnerChanges, request.half[1]))
        return abort();
    // A debit either purse refuses stops the trade before anything moves.
    if (!self.mPurse.Hold(selfChange))
        return abort();
    if (!partner.mPurse.Hold(-selfChange))
    {
        self.mPurse.GiveBack(selfChange);
        return abort();
    }
    // The changes are nested so that the post runs innermost, after both bags have accepted
    // theirs; its failure travels back out through both Change calls. The purses are outside this
    // nesting and are given back by hand below.
    const bool posted = self.mInventory.Change(
        self.mLedger, selfChanges,
        [&]
        {
            return partner.mInventory.Change(partner.mLedger, partnerChanges,
                                             [&] { return posts.Post<SQL_GAME_PROCESS_ITEM_EXCHANGE>(request); });
        });
    if (!posted)
    {
        self.mPurse.GiveBack(selfChange);
        partner.mPurse.GiveBack(-selfChange);
        return abort();
    }
    const auto hold = [](cItemExchange& side, const std::vector<SlotContent>& changes, std::int64_t change,
                         const ExchangeHalf& h, std::uint32_t gained) {
        side.mPending |= INVENTORY_PENDING_EXCHANGE;
        side.mSlots.clear();
        for (const SlotContent& c : changes)
            side.mSlots.push_back(c.slot);
        side.mHeld = change;
        // The held net is the sum of the two steps: with offers of 500 and 200, mPaid is -500,
        // mGained is 200 and mHeld is -300.
        side.mPaid = -std::int64_t{side.mOfferedMoney};
        side.mGained = gained;
        side.mReceived.assign(h.items, h.items + h.count);
    };
    hold(self, selfChanges, selfChange, request.half[0], partner.mOfferedMoney);
    hold(partner, partnerChanges, -selfChange, request.half[1], self.mOfferedMoney);
    return eExchangeConfirmResult::Posted;
}

ExchangeAnswer cItemExchange::Received(const ExchangeHalf& half, std::uint32_t requestResult)
{
    ExchangeAnswer answer;
    if (!IsPosted())
        return answer;
    // Cleared before the outcome is known, so a second answer for the same trade is dropped by the
    // test above.
    mPending &= ~INVENTORY_PENDING_EXCHANGE;
    answer.applied = true;
    const auto fail = [&](const ResultFault& fault) {
        mInventory.Restore(mLedger, mSlots);
        mPurse.GiveBack(mHeld);
        // The records given come back still marked as offered; the exchange is over.
        for (const std::uint16_t slot : mSlots)
            if (TB_INVENTORY* record = mInventory.Slot(slot); record->useMark == EXCHANGE_OFFER_MARK)
                record->useMark = 0;
        // Forget empties mSlots and mHeld, so it has to follow the restore, the give-back and the
        // mark loop.
        Forget();
        answer.fault = fault;
        return answer;
    };
    if (requestResult != 0)
        return fail(ResultFault::RequestError(requestResult));
    // Comparing the counts first keeps the loop below within both lists. The reported count is
    // capped at EXCHANGE_MAX_ITEMS.
    if (half.count != mReceived.size())
        return fail(ResultFault::RetValue(static_cast<std::int32_t>(std::min(half.count, EXCHANGE_MAX_ITEMS))));
    for (std::uint32_t i = 0; i < half.count; ++i)
        if (half.items[i].idx != mReceived[i].idx || half.items[i].slot != mReceived[i].slot)
            return fail(ResultFault::Inventory(half.items[i]));
    // The bag has held the traded contents since the confirm, so the current slots, including the
    // emptied ones, are what gets applied.
    std::vector<SlotContent> stored;
    for (const std::uint16_t slot : mSlots)
        stored.push_back({slot, *mInventory.Slot(slot)});
    mInventory.Apply(mLedger, stored);
    answer.received = mReceived;
    answer.paid = mPaid;
    answer.gained = mGained;
    Forget();
    return answer;
}
