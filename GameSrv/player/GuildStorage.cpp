/*
 * Moves items and money between a character and his guild's storage through database requests. A
 * request method checks the guild's terms, posts a record and marks it pending; the matching
 * answer method clears that mark, and without it drops the answer. List and item moves share
 * mPending, while money and finance share one bit of mItemRequests. What the character gives
 * leaves his bag or purse at the request and comes back on a refusal; money he receives is added
 * at the answer. The storage slots in memory change at the answers alone.
 */
#include "GameSrv/player/GuildStorage.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/db/SQLCodes.h"

namespace
{
using SlotContent = cItemLedger::SlotContent;

// A record still sealed as sold does not pass to another owner.
constexpr std::int8_t SEALED_AS_SOLD = 1;

// The member's guild as the guild manager reads it; none without a guild or without the manager.
std::optional<GuildStorageTerms> TermsOf(const cGuild* guild, std::uint32_t now)
{
    const cGuildStoragePort* port = GUILDSTORAGEPORT;
    if (!guild || !port)
        return std::nullopt;
    return port->StorageTerms(*guild, now);
}

// Clears the whole field first, then copies at most 16 characters, so the text always ends in a
// zero and no old bytes reach the record. A null name leaves it empty.
void CopyName(char16_t (&slot)[17], const char16_t* name)
{
    std::fill(std::begin(slot), std::end(slot), u'\0');
    for (std::size_t i = 0; name && i + 1 < std::size(slot) && name[i] != 0; ++i)
        slot[i] = name[i];
}
} // namespace

bool IsGuildStorageSlot(std::uint32_t slot, std::uint32_t size)
{
    // `size` is held to 0xFFFF so that a huge value cannot wrap the sum, and the last slot to the
    // end of the array. Passing inventory::SLOTS as the size therefore tests against the memory
    // range alone, which the answer methods use.
    const std::uint32_t last = std::min<std::uint32_t>(inventory::GUILD_FIRST + std::min<std::uint32_t>(size, 0xFFFF),
                                                       inventory::SLOTS - 1);
    return slot >= inventory::GUILD_FIRST && slot <= last;
}

// With the pending bits gone, a late list or move answer is ignored, and clearing mListed lets the
// next Select through without the wait.
void cGuildStorage::Forget()
{
    mPending = 0;
    mNextList = 0;
    mListed = false;
    mMoveFrom = mMoveTo = 0;
    mMoveIdx = 0;
    mHeld = 0;
}

// Asks for the storage's items and its log with two posts of the same record. The interval is
// skipped for a refresh, but a refresh that goes starts it anew.
eGuildSelectResult cGuildStorage::Select(const GuildStorageMember& member, const cGuild* guild, bool refresh,
                                         cSQLPort& posts)
{
    if (mPending != 0)
        return eGuildSelectResult::Pending;
    if (member.requester.dead)
        return eGuildSelectResult::Refused;
    if (member.requester.itemLocked)
        return eGuildSelectResult::ItemLocked;
    const std::optional<GuildStorageTerms> terms = TermsOf(guild, member.now);
    if (!terms)
        return eGuildSelectResult::NoGuild;
    // A tick compared as a difference, so that the wrap of the 32-bit tick does not block the list.
    if (!refresh && mListed && static_cast<std::int32_t>(member.now - mNextList) < 0)
        return eGuildSelectResult::TooSoon;
    const sGuildListRecord record{static_cast<std::int32_t>(terms->guildIdx), 0};
    if (!posts.Post<SQL_GAME_PROCESS_GUILDINVEN_SELECT>(record))
        return eGuildSelectResult::Refused;
    // Set between the posts: the item list is already on its way, so its answer must be accepted
    // even when the log request does not go.
    mPending |= GUILD_PENDING_LIST;
    if (!posts.Post<SQL_GAME_PROCESS_GUILDLOG_SELECT>(record))
        return eGuildSelectResult::Refused;
    // Reached when both posts went, so a failed request can be repeated at once.
    mNextList = member.now + GUILD_LIST_INTERVAL_MS;
    mListed = true;
    return eGuildSelectResult::Done;
}

eGuildMoveResult cGuildStorage::CheckMove(const GuildStorageMember& member, const GuildStorageTerms* terms) const
{
    // Any pending list or move blocks a new move, since the answers overwrite storage slots that
    // the move would rely on.
    if (mPending != 0)
        return eGuildMoveResult::Pending;
    if (member.requester.dead)
        return eGuildMoveResult::Refused;
    if (member.requester.itemLocked)
        return eGuildMoveResult::ItemLocked;
    if (!terms)
        return eGuildMoveResult::NoGuild;
    return eGuildMoveResult::Done;
}

// Moves within the storage. Memory stays as it is until Moved receives the rows, so a refusal has
// nothing to undo; the two values are passed on unchecked.
eGuildMoveResult cGuildStorage::Move(const GuildStorageMember& member, const cGuild* guild, std::uint16_t from,
                                     std::uint16_t to, std::int32_t value1, std::int32_t value2, cSQLPort& posts)
{
    const std::optional<GuildStorageTerms> terms = TermsOf(guild, member.now);
    if (const eGuildMoveResult refused = CheckMove(member, terms ? &*terms : nullptr);
        refused != eGuildMoveResult::Done)
        return refused;
    if (!IsGuildStorageSlot(from, terms->size) || !IsGuildStorageSlot(to, terms->size))
        return eGuildMoveResult::Refused;
    sGuildInvenMoveRecord record{};
    record.guildIdx = static_cast<std::int32_t>(terms->guildIdx);
    record.from = static_cast<std::int16_t>(from);
    record.to = static_cast<std::int16_t>(to);
    record.value8 = value1;
    record.value12 = value2;
    // Starts as a failure, so a record that comes back unfilled is not taken for a success, which
    // is 0.
    record.result = -1;
    if (!posts.Post<SQL_GAME_PROCESS_GUILDINVEN_MOVE>(record))
        return eGuildMoveResult::Refused;
    mPending |= GUILD_PENDING_MOVE;
    return eGuildMoveResult::Done;
}

// Moves an item between bag and storage, the direction following from which side `from` lies on: 0
// is into the storage, 1 is out of it. The bag slot changes with the request and the storage slot
// at the answer in Moved2.
eGuildMoveResult cGuildStorage::Move2(const GuildStorageMember& member, const cGuild* guild, std::uint16_t from,
                                      std::uint16_t to, std::int32_t count, cSQLPort& posts)
{
    const std::optional<GuildStorageTerms> terms = TermsOf(guild, member.now);
    if (const eGuildMoveResult refused = CheckMove(member, terms ? &*terms : nullptr);
        refused != eGuildMoveResult::Done)
        return refused;
    // Equipment slots are turned away on either side before the direction is worked out, so a worn
    // item must go to the bag first.
    if (from <= inventory::EQUIP_LAST || to <= inventory::EQUIP_LAST)
        return eGuildMoveResult::Grade;
    const std::uint32_t size = terms->size;
    const InventoryCaps caps = mInventory.Caps();
    const TB_INVENTORY* moved = mInventory.Slot(from);
    std::int8_t direction = 0;
    if (caps.IsBagIndex(from))
    {
        if (!IsGuildStorageSlot(to, size) || !IsInventorySlotUsed(moved) || moved->useMark != 0)
            return eGuildMoveResult::Refused;
        if (!InventoryDefine(*moved))
            return eGuildMoveResult::Refused;
        if (moved->value41 == SEALED_AS_SOLD)
            return eGuildMoveResult::NotTradeable;
    }
    else if (IsGuildStorageSlot(from, size))
    {
        if (!caps.IsBagIndex(to) || mInventory.IsUsed(to) || !IsInventorySlotUsed(moved))
            return eGuildMoveResult::Refused;
        // A lower grade number ranks higher, starting at the master, and the guild's itemGrade is
        // the last one allowed. The test stands in this branch alone: putting an item in needs no
        // grade.
        if (member.grade < GUILD_GRADE_MASTER || member.grade > terms->itemGrade)
            return eGuildMoveResult::Grade;
        direction = 1;
    }
    else
        return eGuildMoveResult::Refused;

    sGuildInvenMove2Record record{};
    record.guildIdx = static_cast<std::int32_t>(terms->guildIdx);
    record.direction = direction;
    record.inventoryIdx = moved->idx;
    record.characterIdx = member.requester.characterIdx;
    record.from = static_cast<std::int16_t>(from);
    record.to = static_cast<std::int16_t>(to);
    record.count = count;
    record.result = -1;
    CopyName(record.log.name, member.name);
    record.log.kind = direction == 0 ? GUILD_LOG_ITEM_IN : GUILD_LOG_ITEM_OUT;
    // Only the bag slot goes through the ledger: the storage's copy is not the character's and is never counted.
    TB_INVENTORY placed = *moved;
    placed.slot = static_cast<std::int16_t>(to);
    const SlotContent change[] = {direction == 0 ? SlotContent{from, TB_INVENTORY{}} : SlotContent{to, placed}};
    // The post is handed to Change as a callback, and the pending bit and the remembered move are
    // set only when Change reports success.
    if (!mInventory.Change(mLedger, change, [&] { return posts.Post<SQL_GAME_PROCESS_GUILDINVEN_MOVE2>(record); }))
        return eGuildMoveResult::Refused;
    mPending |= GUILD_PENDING_MOVE2;
    mMoveFrom = from;
    mMoveTo = to;
    // Read from the record because `moved` points into the inventory, at a slot this change may
    // have emptied.
    mMoveIdx = record.inventoryIdx;
    return eGuildMoveResult::Done;
}

eGuildMoneyResult cGuildStorage::CheckMoney(const GuildStorageTerms* terms, std::uint32_t amount) const
{
    // Money has its own bit, apart from mPending, so an item move does not hold up a deposit or
    // the reverse. Finance withdrawals use the same bit and are excluded with it.
    if (mItemRequests & INVENTORY_PENDING_GUILD_MONEY)
        return eGuildMoneyResult::Refused;
    if (!terms)
        return eGuildMoneyResult::NoGuild;
    if (amount == 0)
        return eGuildMoneyResult::Amount;
    return eGuildMoneyResult::Done;
}

// The sign of `amount` carries the direction: positive pays into the storage, negative takes out,
// and the log kind follows it.
sGuildDepositRecord cGuildStorage::MoneyRecord(const GuildStorageMember& member, const GuildStorageTerms& terms,
                                               std::int32_t amount) const
{
    sGuildDepositRecord record{};
    record.guildIdx = static_cast<std::int32_t>(terms.guildIdx);
    record.amount = amount;
    record.characterIdx = member.requester.characterIdx;
    record.result = -1;
    record.logResult = -1;
    CopyName(record.log.name, member.name);
    record.log.kind = amount > 0 ? GUILD_LOG_MONEY_IN : GUILD_LOG_MONEY_OUT;
    return record;
}

eGuildMoneyResult cGuildStorage::Deposit(const GuildStorageMember& member, const cGuild* guild, std::uint32_t amount,
                                         cSQLPort& posts)
{
    const std::optional<GuildStorageTerms> terms = TermsOf(guild, member.now);
    if (const eGuildMoneyResult refused = CheckMoney(terms ? &*terms : nullptr, amount);
        refused != eGuildMoneyResult::Done)
        return refused;
    if (amount > mPurse.Money())
        return eGuildMoneyResult::Amount;
    // Added in 64 bits so the sum cannot wrap past the cap. Passing this test also keeps `amount`
    // small enough for the signed field it is cast to below.
    if (std::uint64_t{terms->money} + amount > GUILD_MONEY_CAP)
        return eGuildMoneyResult::Limit;
    sGuildDepositRecord record = MoneyRecord(member, *terms, static_cast<std::int32_t>(amount));
    // Must be read before Hold, which changes the purse; purseAfter is read behind it for the same
    // reason.
    record.purseBefore = mPurse.Money();
    // The purse pays now; the answer gives it back on a refusal.
    if (!mPurse.Hold(-std::int64_t{amount}))
        return eGuildMoneyResult::Refused;
    record.purseAfter = mPurse.Money();
    if (!posts.Post<SQL_GAME_PROCESS_GUILD_DEPOSIT>(record))
    {
        // GiveBack takes the same signed amount as the Hold it undoes.
        mPurse.GiveBack(-std::int64_t{amount});
        return eGuildMoneyResult::Refused;
    }
    mItemRequests |= INVENTORY_PENDING_GUILD_MONEY;
    // Remembered as a negative change, so the refund is its opposite: a deposit of 500 stores -500
    // and a refusal credits 500.
    mHeld = -std::int64_t{amount};
    return eGuildMoneyResult::Done;
}

// The purse is only tested for room here and is paid in MoneyAnswered, so a failed post needs no
// refund.
eGuildMoneyResult cGuildStorage::Withdraw(const GuildStorageMember& member, const cGuild* guild, std::uint32_t amount,
                                          cSQLPort& posts)
{
    const std::optional<GuildStorageTerms> terms = TermsOf(guild, member.now);
    if (const eGuildMoneyResult refused = CheckMoney(terms ? &*terms : nullptr, amount);
        refused != eGuildMoneyResult::Done)
        return refused;
    if (amount > terms->money)
        return eGuildMoneyResult::Amount;
    if (!mPurse.CanAddMoney(amount))
        return eGuildMoneyResult::PurseFull;
    // The lock stops everyone but the master; the grade limit that follows applies to him as well.
    if (member.grade != GUILD_GRADE_MASTER && terms->moneyLocked)
        return eGuildMoneyResult::Locked;
    if (member.grade == GUILD_GRADE_NONE || member.grade > terms->moneyGrade)
        return eGuildMoneyResult::Limit;
    // The storage money never passes 100,000,000, so the amount fits the record's signed field.
    sGuildDepositRecord record = MoneyRecord(member, *terms, -static_cast<std::int32_t>(amount));
    record.purseBefore = mPurse.Money();
    // Worked out rather than read, since the purse has not been paid yet.
    record.purseAfter = mPurse.Money() + amount;
    if (!posts.Post<SQL_GAME_PROCESS_GUILD_DEPOSIT>(record))
        return eGuildMoneyResult::Refused;
    mItemRequests |= INVENTORY_PENDING_GUILD_MONEY;
    // Nothing was taken from the purse, so a refusal must credit nothing.
    mHeld = 0;
    return eGuildMoneyResult::Done;
}

// Replaces the storage's copy in memory with the rows of the answer and sorts out those it cannot
// keep. After a request error the earlier copy stays.
GuildListAnswer cGuildStorage::Listed(const sGuildListRecord&, const TB_INVENTORY* rows, std::uint32_t count,
                                      std::uint32_t size, std::uint32_t requestResult)
{
    GuildListAnswer answer;
    if (!(mPending & GUILD_PENDING_LIST))
        return answer;
    mPending &= ~GUILD_PENDING_LIST;
    answer.applied = true;
    if (requestResult != 0)
    {
        answer.fault = ResultFault::RequestError(requestResult);
        return answer;
    }
    // Emptied first over the whole range, because the answer has no row for an empty slot and an
    // item taken by another member would otherwise linger.
    for (std::uint32_t slot = inventory::GUILD_FIRST; slot < inventory::SLOTS; ++slot)
        *mInventory.Slot(slot) = TB_INVENTORY{};
    for (std::uint32_t i = 0; i < count; ++i)
    {
        TB_INVENTORY row = rows[i];
        // A row past the character's last record has no place to be kept: it is never taken.
        if (row.slot < static_cast<std::int16_t>(inventory::GUILD_FIRST) ||
            row.slot >= static_cast<std::int16_t>(inventory::SLOTS))
        {
            ++answer.outside;
            continue;
        }
        if (row.idx < 1 || row.count < 1)
        {
            answer.refused.push_back({eInventoryWarning::Empty, row});
            continue;
        }
        if (!InventoryDefine(row))
        {
            answer.refused.push_back({eInventoryWarning::UnknownDefine, row});
            continue;
        }
        // A row beyond the guild's size is counted but still kept and shown; Move and Move2 refuse
        // its slot as long as the size does not reach it.
        if (!IsGuildStorageSlot(static_cast<std::uint32_t>(row.slot), size))
            ++answer.beyondSize;
        row.useMark = 0;
        *mInventory.Slot(static_cast<std::uint32_t>(row.slot)) = row;
        answer.shown.push_back(row);
    }
    return answer;
}

GuildMoveAnswer cGuildStorage::Moved(const sGuildInvenMoveRecord& record, std::uint32_t requestResult)
{
    GuildMoveAnswer answer;
    if (!(mPending & GUILD_PENDING_MOVE))
        return answer;
    mPending &= ~GUILD_PENDING_MOVE;
    answer.applied = true;
    if (requestResult != 0)
    {
        answer.fault = ResultFault::RequestError(requestResult);
        return answer;
    }
    answer.result = record.result;
    if (record.result != 0)
        return answer;
    const std::uint32_t count = record.count;
    // Bounds the database's count to the two records the answer holds.
    const std::uint32_t rows = std::min<std::uint32_t>(count, 2);
    // The first row must be the item now in the target slot; otherwise the answer is a fault and
    // no slot in memory is touched.
    if (rows < 1 || record.items[0].slot != record.to)
    {
        answer.fault = ResultFault::RetValue(static_cast<std::int32_t>(rows));
        return answer;
    }
    answer.items[0] = record.items[0];
    if (rows == 2)
        answer.items[1] = record.items[1];
    // An empty source slot keeps its number, so that the client can clear it.
    answer.items[1].slot = record.from;
    // Two rows fill both slots, as after a swap; with one row the second record is empty but for
    // its slot number, and writing it clears the source.
    for (TB_INVENTORY& item : answer.items)
    {
        item.useMark = 0;
        // The cast turns a negative slot into a large number, which the range test then refuses.
        if (IsGuildStorageSlot(static_cast<std::uint16_t>(item.slot), inventory::SLOTS))
            *mInventory.Slot(static_cast<std::uint16_t>(item.slot)) = item;
    }
    return answer;
}

GuildMove2Answer cGuildStorage::Moved2(const sGuildInvenMove2Record& record, std::uint32_t requestResult)
{
    GuildMove2Answer answer;
    if (!(mPending & GUILD_PENDING_MOVE2))
        return answer;
    mPending &= ~GUILD_PENDING_MOVE2;
    answer.applied = true;
    answer.from = mMoveFrom;
    // The direction comes from the remembered target, not from the record, and the test uses the
    // full range because the guild's size is not at hand here.
    const bool into = IsGuildStorageSlot(mMoveTo, inventory::SLOTS);
    const std::uint16_t bagSlot[] = {into ? mMoveFrom : mMoveTo};
    const std::uint16_t storageSlot = into ? mMoveTo : mMoveFrom;
    if (requestResult != 0)
    {
        // The storage slot was not touched by the request, so putting the bag slot back undoes the
        // whole move.
        mInventory.Restore(mLedger, bagSlot);
        answer.fault = ResultFault::RequestError(requestResult);
        return answer;
    }
    answer.result = record.result;
    if (record.result != 0)
    {
        mInventory.Restore(mLedger, bagSlot);
        return answer;
    }
    TB_INVENTORY stored = record.item;
    // The stored row must be the same item, in the slot asked for and with a count of at least 1,
    // before memory follows it.
    if (stored.idx != mMoveIdx || stored.slot != static_cast<std::int16_t>(mMoveTo) || stored.count < 1)
    {
        // The database moved something else than memory expected: the next login reloads both sides.
        mInventory.Restore(mLedger, bagSlot);
        answer.fault = ResultFault::Inventory(stored);
        return answer;
    }
    stored.useMark = 0;
    // Into the storage, the bag slot is confirmed empty; out of it, the bag takes the row as the
    // database returned it, not the copy made at the request.
    const SlotContent applied[] = {{bagSlot[0], into ? TB_INVENTORY{} : stored}};
    mInventory.Apply(mLedger, applied);
    *mInventory.Slot(storageSlot) = into ? stored : TB_INVENTORY{};
    answer.item = stored;
    return answer;
}

GuildMoneyAnswer cGuildStorage::MoneyAnswered(const sGuildDepositRecord& record, std::uint32_t requestResult)
{
    GuildMoneyAnswer answer;
    if (!(mItemRequests & INVENTORY_PENDING_GUILD_MONEY))
        return answer;
    mItemRequests &= ~INVENTORY_PENDING_GUILD_MONEY;
    answer.applied = true;
    answer.amount = record.amount;
    answer.guildMoney = record.guildMoney;
    // Taken and cleared in one step, so a held deposit cannot be refunded twice.
    const std::int64_t held = std::exchange(mHeld, 0);
    // What the purse gets back of a deposit, or is paid of a withdrawal; it must fit whole, or memory and the
    // database part ways and the connection closes.
    const auto credit = [&](std::int64_t amount) {
        if (amount == 0)
            return true;
        if (!mPurse.Hold(amount))
            return false;
        answer.purseChange = amount;
        return true;
    };
    if (requestResult != 0)
    {
        answer.fault = ResultFault::RequestError(requestResult);
        // A refund that does not fit replaces the request error, as the purse then differs from
        // what the database holds.
        if (!credit(-held))
            answer.fault = ResultFault::RetValue(record.amount);
        return answer;
    }
    answer.result = record.result;
    // A refused deposit of 500 held -500 and gets 500 back; an accepted one gets 0. An accepted
    // withdrawal of 300 has the amount -300 and pays 300; a refused one held 0 and pays 0.
    const std::int64_t due = record.result != 0 ? -held : (record.amount < 0 ? -std::int64_t{record.amount} : 0);
    if (!credit(due))
        answer.fault = ResultFault::RetValue(record.amount);
    return answer;
}

// Takes money from the guild's finance, a sum apart from the storage money, and leaves the purse
// alone until FinanceAnswered.
eGuildFinanceResult cGuildStorage::FinanceWithdraw(const GuildStorageMember& member, const cGuild* guild,
                                                   std::int32_t amount, cSQLPort& posts)
{
    const std::optional<GuildStorageTerms> terms = TermsOf(guild, member.now);
    if (!terms || (mItemRequests & INVENTORY_PENDING_GUILD_MONEY))
        return eGuildFinanceResult::Refused;
    // Grade alone is not enough: the character must also be the one the guild's terms name as
    // master.
    if (member.grade != GUILD_GRADE_MASTER ||
        terms->masterIdx != static_cast<std::uint32_t>(member.requester.characterIdx))
        return eGuildFinanceResult::NotMaster;
    // A negative amount would raise the finance: only a positive one, compared unsigned, passes.
    if (amount <= 0 || static_cast<std::uint32_t>(amount) > terms->finance)
        return eGuildFinanceResult::Amount;
    if (!mPurse.CanAddMoney(amount))
        return eGuildFinanceResult::Refused;
    // The change is sent negative, as it lowers the finance, and the result starts at -1 so that
    // an unfilled answer reads as a failure.
    const sGuildFinanceGetRecord record{static_cast<std::int32_t>(terms->guildIdx), -amount, -1, 0,
                                        member.requester.characterIdx};
    if (!posts.Post<SQL_GAME_PROCESS_GUILD_FINANCE_GET>(record))
        return eGuildFinanceResult::Refused;
    mItemRequests |= INVENTORY_PENDING_GUILD_MONEY;
    return eGuildFinanceResult::Done;
}

GuildFinanceAnswer cGuildStorage::FinanceAnswered(const sGuildFinanceGetRecord& record, std::uint32_t requestResult)
{
    GuildFinanceAnswer answer;
    if (!(mItemRequests & INVENTORY_PENDING_GUILD_MONEY))
        return answer;
    mItemRequests &= ~INVENTORY_PENDING_GUILD_MONEY;
    answer.applied = true;
    // A request error is turned into -1, so both kinds of failure leave through the same test
    // below, with the finance figure already set.
    answer.result = requestResult != 0 ? -1 : record.result;
    const std::uint32_t finance = record.finance; // a packed field, read by value
    answer.finance = std::min(finance, GUILD_FINANCE_CAP);
    if (answer.result != 0)
        return answer;
    // Turns the record's change back into a payment: -200 pays 200. A change of zero or above pays
    // nothing.
    const std::int64_t paid = -std::int64_t{record.change};
    if (paid < 1)
        return answer;
    // The transaction paid the purse: memory takes it whole, or the two part ways and the connection closes.
    if (!mPurse.Hold(paid))
        answer.fault = ResultFault::RetValue(record.change);
    else
        answer.purseChange = paid;
    return answer;
}
