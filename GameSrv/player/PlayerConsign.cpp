/*
 * Runs a character's consign, take-back and purchase requests, each in two halves. The first half
 * refuses what memory already rules out, posts one database request and sets that request's
 * pending bit. The second half takes the bit back through TakePendingAnswer, checks the stored row
 * against the bag or purse, and then changes them or returns a fault with both untouched.
 * Consigning and taking back share mSlot between the halves, which works because Busy lets no
 * second request start meanwhile. The remaining functions work out the next expiry check and
 * convert a client's search.
 */
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/PlayerConsign.h"

#include <algorithm>
#include <cstring>

#include "GameSrv/player/PendingAnswer.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/player/PlayerPurse.h"
#include "GameSrv/player/PlayerRules.h"

namespace
{
// The numbers belong to the request they answer, so one value can have two meanings: 2 is BUSY for
// consigning and taking back, but the item lock for buying.
constexpr std::uint32_t REFUSED = 1;
constexpr std::uint32_t BUSY = 2;
constexpr std::uint32_t ADD_TOO_DEAR = 4;
constexpr std::uint32_t ADD_ITEM_LOCKED = 6;
constexpr std::uint32_t TAKE_BACK_ITEM_LOCKED = 3;
constexpr std::uint32_t BUY_ITEM_LOCKED = 2;
constexpr std::uint32_t CHECK_AFTER_ADD_MS = 60'000;

std::int32_t PageOf(std::int64_t page)
{
    // Page 0 or a negative page becomes 1, and anything above INT32_MAX is cut to it before the
    // narrowing cast, so the cast can't change the sign.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(page, 1, INT32_MAX));
}

// Another request that may still move the bag or the purse would let the same stack or money go twice.
bool Busy(const ConsignSubject& subject)
{
    return subject.pending != 0 || subject.purse.IsBusy();
}
} // namespace

// The order of the checks decides which code the client sees. Nothing is changed until the post is
// accepted; after that Added finishes the work with the slot, record and fee remembered here.
std::uint32_t cPlayerConsign::Add(const ConsignSubject& subject, const MsgItemAgentAddReq& request, cSQLPort& posts)
{
    if (Busy(subject))
        return BUSY;
    if (subject.dead)
        return REFUSED;
    if (subject.itemLocked)
        return ADD_ITEM_LOCKED;
    if (!subject.inventory.Caps().IsBagIndex(request.slot) || subject.ledger.IsPending(request.slot))
        return REFUSED;
    const TB_INVENTORY* record = subject.inventory.Slot(request.slot);
    // An engaged record (offered, on sale) stays where it is.
    if (!IsInventorySlotUsed(record) || record->useMark != 0)
        return REFUSED;
    // The whole stack goes, so the whole stack is priced.
    if (std::int64_t{record->count} * request.unitPrice > MONEY_HANDOVER_CAP)
        return ADD_TOO_DEAR;
    if (std::find(std::begin(CONSIGN_HOURS), std::end(CONSIGN_HOURS), request.hours) == std::end(CONSIGN_HOURS))
        return REFUSED;
    // Whole days are charged by integer division: 48 hours would cost 500 * 2 = 1000. The purse
    // must cover the fee now, though it is debited in Added.
    const std::int64_t fee = Fee(request.hours);
    if (fee > subject.purse.Money())
        return REFUSED;
    if (!IsInventoryTradeable(*record))
        return REFUSED;

    sItemAgentInsertRecord insert{};
    insert.characterIdx = subject.characterIdx;
    insert.item = *record;
    insert.hours = static_cast<std::int8_t>(request.hours);
    insert.unitPrice = static_cast<std::int32_t>(request.unitPrice);
    insert.page = PageOf(request.page);
    if (!posts.Post<SQL_GAME_PROCESS_ITEM_AGENT_INSERT>(insert))
        return REFUSED;
    // Set after the post was accepted, so a refused post leaves no bit behind to block later
    // requests.
    subject.pending |= INVENTORY_PENDING_CONSIGN;
    mSlot = request.slot;
    mRecord = record->idx;
    mFee = fee;
    return 0;
}

// Both checks come before the first change, so the stack and the fee leave memory together or not
// at all.
ConsignAnswer cPlayerConsign::Added(const ConsignSubject& subject, const sItemAgentInsertRecord& record,
                                    std::uint32_t requestResult)
{
    ConsignAnswer answer;
    if (!TakePendingAnswer(subject.pending, INVENTORY_PENDING_CONSIGN, requestResult, record.result, answer))
        return answer;
    // The database took the row and the fee the request named; memory follows, or the two disagree.
    const TB_INVENTORY* held = subject.inventory.Slot(mSlot);
    // The slot must still hold the record that Add priced; another idx there would mean emptying
    // the wrong stack.
    if (!IsInventorySlotUsed(held) || held->idx != mRecord)
    {
        answer.fault = ResultFault::Inventory(record.item);
        return answer;
    }
    if (!subject.purse.CanAddMoney(-mFee))
    {
        answer.fault = ResultFault::RetValue(static_cast<std::int32_t>(mFee));
        return answer;
    }
    // Copied before Apply empties the slot, as the answer still has to show the record that left.
    answer.item = *held;
    const cItemLedger::SlotContent emptied[] = {{mSlot, TB_INVENTORY{}}};
    subject.inventory.Apply(subject.ledger, emptied);
    subject.purse.Settle(-mFee);
    answer.money = mFee;
    return answer;
}

std::uint32_t cPlayerConsign::TakeBack(const ConsignSubject& subject, const MsgItemAgentDelReq& request,
                                       cSQLPort& posts)
{
    if (Busy(subject))
        return BUSY;
    if (subject.dead)
        return REFUSED;
    if (subject.itemLocked)
        return TAKE_BACK_ITEM_LOCKED;
    // The target slot is chosen before posting and sent along, so the database and the bag put the
    // record in the same place. Slot 0 means the bag has no free one.
    const std::uint16_t slot = subject.inventory.FirstEmptyBagSlot(subject.ledger);
    if (slot == 0)
        return REFUSED;
    sItemAgentDeleteRecord record{};
    record.characterIdx = subject.characterIdx;
    record.agentIdx = static_cast<std::int32_t>(request.agentIdx);
    record.slot = static_cast<std::int16_t>(slot);
    record.page = PageOf(request.page);
    if (!posts.Post<SQL_GAME_PROCESS_ITEM_AGENT_DELETE>(record))
        return REFUSED;
    subject.pending |= INVENTORY_PENDING_CONSIGN_TAKE_BACK;
    mSlot = slot;
    return 0;
}

ConsignAnswer cPlayerConsign::TakenBack(const ConsignSubject& subject, const sItemAgentDeleteRecord& record,
                                        std::uint32_t requestResult)
{
    ConsignAnswer answer;
    if (!TakePendingAnswer(subject.pending, INVENTORY_PENDING_CONSIGN_TAKE_BACK, requestResult, record.result, answer))
        return answer;
    const TB_INVENTORY& row = record.item;
    // The row must be for the slot asked for, have a positive idx and count, name a known item and
    // find the slot still empty. Otherwise storing it would overwrite or corrupt the bag.
    if (row.slot != mSlot || row.idx < 1 || row.count < 1 || subject.inventory.IsUsed(mSlot) || !InventoryDefine(row))
    {
        answer.fault = ResultFault::Inventory(row);
        return answer;
    }
    TB_INVENTORY held = row;
    // A record back in the bag is no longer engaged; with a mark left on it, Add would refuse to
    // consign it again.
    held.useMark = 0;
    const cItemLedger::SlotContent stored[] = {{mSlot, held}};
    subject.inventory.Apply(subject.ledger, stored);
    answer.item = held;
    return answer;
}

// The price isn't known here, so the purse isn't compared with it; Bought does that with the price
// in the answer. A busy character gets REFUSED, because 2 already stands for the item lock in this
// request.
std::uint32_t cPlayerConsign::Buy(const ConsignSubject& subject, const MsgItemAgentGetReq& request, cSQLPort& posts)
{
    if (subject.dead)
        return REFUSED;
    if (subject.itemLocked)
        return BUY_ITEM_LOCKED;
    // The price is taken from the purse when the answer comes: a second purchase, or any other debit, waits.
    if (Busy(subject))
        return REFUSED;
    sItemAgentUpdateRecord record{};
    record.characterIdx = subject.characterIdx;
    record.agentIdx = static_cast<std::int32_t>(request.agentIdx);
    record.slot = static_cast<std::int16_t>(request.slot);
    record.search = SearchOf(request.page, request.search);
    if (!posts.Post<SQL_GAME_PROCESS_ITEM_AGENT_UPDATE>(record))
        return REFUSED;
    subject.pending |= INVENTORY_PENDING_CONSIGN_BUY;
    return 0;
}

ConsignAnswer cPlayerConsign::Bought(const ConsignSubject& subject, const sItemAgentUpdateRecord& record,
                                     std::uint32_t requestResult)
{
    ConsignAnswer answer;
    if (!TakePendingAnswer(subject.pending, INVENTORY_PENDING_CONSIGN_BUY, requestResult, record.result, answer))
        return answer;
    // A negative price would turn the debit into a credit, so it is a fault, as is a price the
    // purse can't pay.
    if (record.price < 0 || !subject.purse.CanAddMoney(-std::int64_t{record.price}))
    {
        answer.fault = ResultFault::RetValue(record.price);
        return answer;
    }
    subject.purse.Settle(-std::int64_t{record.price});
    // The bought record is handed to the caller in the answer; the bag isn't touched here.
    answer.item = record.bought;
    answer.money = record.price;
    return answer;
}

ConsignCheck cPlayerConsign::AfterAdd(std::int32_t nextMs, std::uint32_t now)
{
    // An expiry of 0 or less gives no usable time, so the check falls back to 60 seconds. With now
    // 1000 and nextMs 5000 it is due at 6000.
    return {true, now + (nextMs > 0 ? static_cast<std::uint32_t>(nextMs) : CHECK_AFTER_ADD_MS), false};
}

// A check answer whose next expiry is further away than CHECK_EVERY_MS is due at that expiry; below it, every
// CHECK_EVERY_MS.
ConsignCheck cPlayerConsign::AfterCheck(const sItemAgentCheckRecord& record, std::uint32_t now)
{
    // A failed check is repeated after the normal interval and reports no mail.
    if (record.result != 0)
        return {true, now + CHECK_EVERY_MS, false};
    const bool mailed = record.returned > 0;
    if (record.nextMs > static_cast<std::int32_t>(CHECK_EVERY_MS))
        return {true, now + static_cast<std::uint32_t>(record.nextMs), mailed};
    // Without a next expiry the check is switched off; AfterAdd enables it again with the next
    // consignment.
    if (record.nextMs < 1)
        return {false, now, mailed};
    return {true, now + CHECK_EVERY_MS, mailed};
}

ConsignSearch cPlayerConsign::SearchOf(std::int32_t page, const MsgItemAgentSearch& search)
{
    ConsignSearch out{};
    out.page = PageOf(page);
    out.kind = static_cast<std::int8_t>(search.kind);
    std::memcpy(out.name, search.name, CONSIGN_NAME_CHARS * sizeof(char16_t));
    // The client's name may fill all its characters without an end mark, so the copy has a fixed
    // length and the terminator goes in the place after it.
    out.name[CONSIGN_NAME_CHARS] = 0;
    for (std::size_t i = 0; i < 4; ++i)
        out.filters[i] = static_cast<std::int8_t>(search.filters[i]);
    out.sort = static_cast<std::int8_t>(search.sort);
    out.level = static_cast<std::int16_t>(search.level);
    return out;
}
