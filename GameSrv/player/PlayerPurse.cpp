/*
 * Keeps the purse and warehouse sums in memory and tells the client and the database of changes.
 * AddMoney and AddDepositMoney change a sum at once and return the amount really moved. Deposit
 * and Withdraw only check and post one transfer record, leaving both sums alone. Hold, GiveBack
 * and Settle change the purse with neither notice nor record, which is left to the caller. A busy
 * purse turns away transfers and the debits of AddMoney and Hold, while credits and Settle still
 * go through.
 */
#include "GameSrv/player/PlayerPurse.h"

#include <algorithm>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// A change's record: who changed what by `amount`, with two sums for the log.
sCharacterMoneyRecord MoneyRecord(std::uint32_t characterIdx, const MoneyCounterpart& who, std::int64_t amount,
                                  std::uint32_t value28, std::uint32_t value32)
{
    sCharacterMoneyRecord record{};
    record.characterIdx = static_cast<std::int32_t>(characterIdx);
    record.amount = amount;
    record.kind = who.type;
    record.otherIdx = static_cast<std::int32_t>(who.id);
    record.npcIdx = static_cast<std::int32_t>(who.classIdx);
    // The two sums depend on the caller: Change passes one sum before and after, a transfer passes
    // purse and warehouse, both before.
    record.value28 = static_cast<std::int32_t>(value28);
    record.value32 = static_cast<std::int32_t>(value32);
    return record;
}

// The transfer's one record: `amount` from the purse into the warehouse (negative: back), with both sums before it.
// Nothing moves until the database has answered.
eWarehouseMoneyResult PostTransfer(std::uint32_t characterIdx, const MoneyCounterpart& who, std::int64_t amount,
                                   std::uint32_t money, std::uint32_t warehouseMoney, cSQLPort& posts)
{
    sCharacterMoneyRecord record = MoneyRecord(characterIdx, who, amount, money, warehouseMoney);
    record.result = -1;
    // Done means that the request was posted, not that the money has moved.
    if (posts.Post<SQL_GAME_PROCESS_CHARACTER_DEPOSIT>(record))
        return eWarehouseMoneyResult::Done;
    cServerLog::WriteLog("WARNING - NM_NPC_%s_REQ - CharacterIdx(%u) Money(%u) Deposit(%u) not posted",
                           amount > 0 ? "DEPOSIT" : "WITHDRAW", characterIdx, money, warehouseMoney);
    return eWarehouseMoneyResult::NotAtWarehouse;
}
} // namespace

std::int64_t cPlayerPurse::AddMoney(std::uint32_t characterIdx, const MoneyCounterpart& who, std::int64_t amount,
                                    cSQLPort* record, cMoneyNotices& notices)
{
    // Only debits wait for a busy purse; a credit cannot spend money that a request in flight
    // counts on.
    if (amount < 0 && IsBusy())
        return 0;
    return Change(mMoney, NM_PLAYER_MONEY, characterIdx, who, amount, record, notices);
}

std::int64_t cPlayerPurse::AddDepositMoney(std::uint32_t, const MoneyCounterpart& who, std::int64_t amount,
                                           cMoneyNotices& notices)
{
    // All or nothing: an amount that does not fit is refused whole, where Change would trim a
    // credit.
    if (amount == 0 || !Fits(mWarehouseMoney, amount))
        return 0;
    mWarehouseMoney = static_cast<std::uint32_t>(std::int64_t{mWarehouseMoney} + amount);
    notices.Notice(MsgMoneyNotice{
        {NM_PLAYER, NM_PLAYER_WAREHOUSE_MONEY}, mWarehouseMoney, who.type, static_cast<std::int32_t>(amount)});
    return amount;
}

// Sends both sums with a change of 0, so the client learns the totals without a gain or loss.
void cPlayerPurse::Announce(std::uint8_t ownType, cMoneyNotices& notices) const
{
    notices.Notice(MsgMoneyNotice{{NM_PLAYER, NM_PLAYER_MONEY}, mMoney, ownType, 0});
    notices.Notice(MsgMoneyNotice{{NM_PLAYER, NM_PLAYER_WAREHOUSE_MONEY}, mWarehouseMoney, ownType, 0});
}

std::int64_t cPlayerPurse::Change(std::uint32_t& sum, std::uint8_t protocol, std::uint32_t characterIdx,
                                  const MoneyCounterpart& who, std::int64_t amount, cSQLPort* record,
                                  cMoneyNotices& notices)
{
    // A debit is never cut down: 500 from a sum of 300 moves nothing and returns 0.
    if (amount < 0 && -amount > std::int64_t{sum})
        return 0;
    // A credit is trimmed to the room left: 250 with 100 to go moves 100, and callers must go by
    // the returned amount. The inner min keeps the room at 0 when the sum already exceeds the cap.
    if (amount > 0)
        amount = std::min<std::int64_t>(amount, std::int64_t{MONEY_CAP} - std::min(sum, MONEY_CAP));
    if (amount == 0)
        return 0;
    const std::uint32_t before = sum;
    sum = static_cast<std::uint32_t>(std::int64_t{sum} + amount);
    // Without a port the change is made and announced but not recorded.
    if (record)
    {
        // Memory never runs ahead of a change the database was not asked for.
        if (!record->Post<SQL_GAME_PROCESS_CHARACTER_MONEY>(MoneyRecord(characterIdx, who, amount, before, sum)))
        {
            sum = before;
            return 0;
        }
    }
    notices.Notice(MsgMoneyNotice{{NM_PLAYER, protocol}, sum, who.type, static_cast<std::int32_t>(amount)});
    return amount;
}

// The amount is signed, and GiveBack with the same amount undoes it: Hold(-500) turns 2000 into
// 1500, GiveBack(-500) restores 2000.
bool cPlayerPurse::Hold(std::int64_t amount)
{
    if ((amount < 0 && IsBusy()) || !Fits(mMoney, amount))
        return false;
    mMoney = static_cast<std::uint32_t>(std::int64_t{mMoney} + amount);
    return true;
}

void cPlayerPurse::GiveBack(std::int64_t amount)
{
    // The purse may have changed since Hold, so the result is kept between 0 and the cap instead
    // of being refused.
    const std::int64_t back = std::clamp<std::int64_t>(std::int64_t{mMoney} - amount, 0, MONEY_CAP);
    mMoney = static_cast<std::uint32_t>(back);
}

// Does not ask IsBusy, since it books sums the database has already answered for, as in
// PostWritten.
bool cPlayerPurse::Settle(std::int64_t amount)
{
    if (!Fits(mMoney, amount))
        return false;
    mMoney = static_cast<std::uint32_t>(std::int64_t{mMoney} + amount);
    return true;
}

eWarehouseMoneyResult cPlayerPurse::Deposit(std::uint32_t characterIdx, const MoneyCounterpart& who,
                                            std::uint32_t amount, cSQLPort& posts)
{
    // A busy purse and a record that could not be posted give the same result.
    if (IsBusy())
        return eWarehouseMoneyResult::NotAtWarehouse;
    if (amount == 0 || amount > mMoney || amount > MONEY_HANDOVER_CAP)
        return eWarehouseMoneyResult::Amount;
    if (!Fits(mWarehouseMoney, amount))
        return eWarehouseMoneyResult::ReceiverFull;
    return PostTransfer(characterIdx, who, amount, mMoney, mWarehouseMoney, posts);
}

eWarehouseMoneyResult cPlayerPurse::Withdraw(std::uint32_t characterIdx, const MoneyCounterpart& who,
                                             std::uint32_t amount, cSQLPort& posts)
{
    if (IsBusy())
        return eWarehouseMoneyResult::NotAtWarehouse;
    if (amount == 0 || amount > mWarehouseMoney || amount > MONEY_HANDOVER_CAP)
        return eWarehouseMoneyResult::Amount;
    if (!CanAddMoney(amount))
        return eWarehouseMoneyResult::ReceiverFull;
    // Widened before the sign is changed: negating 500 in 32 unsigned bits would give 4294966796,
    // a huge deposit.
    return PostTransfer(characterIdx, who, -std::int64_t{amount}, mMoney, mWarehouseMoney, posts);
}
