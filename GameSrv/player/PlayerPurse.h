#pragma once
// The character's two sums of money: the purse and the warehouse money, each between 0 and 3,000,000,000. Every
// change of either comes through here: the limits are applied and the character is told the new sum (NM_PLAYER 68
// or 69). A purse change is recorded in the database, whose answer writes the money log; a warehouse transfer is one
// record moving both sums (WarehouseTransfer.h). Amounts are 64 bits wide, so nothing wraps. A debit is refused
// while any item request of the character is in flight (its answer may still move the purse) or the ledger holds it.
#include <cstdint>

#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/protocol/PlayerProtocol.h"

inline constexpr std::uint32_t MONEY_CAP = 3'000'000'000u;
// The most money one step hands over (a warehouse transfer, an offer, a stall sale, a mail).
inline constexpr std::uint32_t MONEY_HANDOVER_CAP = 1'000'000'000u;

// Whoever pays or is paid: its object key and, for a monster or an NPC, its class index (0 when not known).
struct MoneyCounterpart
{
    std::uint8_t type;
    std::uint32_t id;
    std::uint32_t classIdx = 0;
};

// Where the character is told of its sums: NM_PLAYER 68 or 69.
class cMoneyNotices
{
public:
    virtual ~cMoneyNotices() = default;
    virtual void Notice(const MsgMoneyNotice& notice) = 0;
};

// The warehouse keeper's answers to a deposit or a withdrawal (NM_NPC 12 and 14).
enum class eWarehouseMoneyResult : std::uint32_t
{
    Done = 0,
    NotAtWarehouse = 1, // not at a warehouse keeper nor a summoned warehouse; an item request in flight; not written
    NpcRefused = 2,
    ReceiverFull = 3, // the receiving sum would pass 3,000,000,000
    Amount = 4,       // 0, more than the paying sum, or more than 1,000,000,000
    ItemLocked = 5,
};

class cPlayerPurse
{
public:
    cPlayerPurse(std::uint32_t& money, std::uint32_t& warehouseMoney, const cItemLedger& ledger,
                 const std::uint32_t& pendingRequests)
        : mMoney(money), mWarehouseMoney(warehouseMoney), mLedger(ledger), mPending(pendingRequests)
    {
    }

    std::uint32_t Money() const { return mMoney; }
    std::uint32_t WarehouseMoney() const { return mWarehouseMoney; }

    // A debit (amount 0 or less) passes when its magnitude does not exceed the purse; a credit when the purse
    // stays at or below the cap.
    bool CanAddMoney(std::int64_t amount) const { return Fits(mMoney, amount); }
    // An item request of the character is in flight, or the purse is pending in the ledger: no debit now.
    bool IsBusy() const { return mPending != 0 || mLedger.IsPursePending(); }

    // Changes the purse and answers the amount applied: a credit is cut at the cap, a debit the purse does not
    // hold (or taken while busy) and an amount of 0 change nothing and answer 0. The change is recorded through
    // `record` (CHARACTER_MONEY), unless none is given; a record that does not go changes nothing.
    std::int64_t AddMoney(std::uint32_t characterIdx, const MoneyCounterpart& who, std::int64_t amount,
                          cSQLPort* record, cMoneyNotices& notices);
    // The warehouse money follows a transfer the database made: memory and notice only; the amount applied.
    std::int64_t AddDepositMoney(std::uint32_t characterIdx, const MoneyCounterpart& who, std::int64_t amount,
                                 cMoneyNotices& notices);

    // A change that rides on an item request's transaction: memory at once, no record of its own (the request
    // carries it) and no notice before the request's answer. False, nothing changed, when the purse cannot take
    // it (a debit is also refused while busy).
    bool Hold(std::int64_t amount);
    // Both sums as they stand, told as a change of nothing by the character itself (`ownType`): a character
    // entering a map learns its purse and its warehouse money from them.
    void Announce(std::uint8_t ownType, cMoneyNotices& notices) const;

    // A held change undone after its request failed.
    void GiveBack(std::int64_t amount);
    // A change the database already made in an answered request's transaction: memory follows. False, nothing
    // changed, when the purse cannot take it in full (memory and database disagree).
    bool Settle(std::int64_t amount);

    // The warehouse keeper's transfers, once the caller has checked where the character stands: one record
    // (CHARACTER_DEPOSIT) asks the database to move the amount from the purse to the warehouse money or back; nothing
    // moves yet.
    eWarehouseMoneyResult Deposit(std::uint32_t characterIdx, const MoneyCounterpart& who, std::uint32_t amount,
                                  cSQLPort& posts);
    eWarehouseMoneyResult Withdraw(std::uint32_t characterIdx, const MoneyCounterpart& who, std::uint32_t amount,
                                   cSQLPort& posts);

    // Whether `sum` + `amount` stays between 0 and the cap.
    static bool Fits(std::uint32_t sum, std::int64_t amount)
    {
        const std::int64_t after = std::int64_t{sum} + amount;
        return after >= 0 && after <= MONEY_CAP;
    }

private:
    std::int64_t Change(std::uint32_t& sum, std::uint8_t protocol, std::uint32_t characterIdx,
                        const MoneyCounterpart& who, std::int64_t amount, cSQLPort* record, cMoneyNotices& notices);

    std::uint32_t& mMoney;
    std::uint32_t& mWarehouseMoney;
    const cItemLedger& mLedger;
    const std::uint32_t& mPending;
};
