#pragma once
// A character's side of an item exchange with another character: its state, its partner, the bag records it offers
// (marked 2, so no other request moves or destroys them) and its money offer. The confirm of the side that confirms
// second moves both sides' records and money through each side's item ledger and purse (the slots and the sums
// stay held) and posts one request that the database runs in one transaction; each side's answer then keeps what
// the trade wrote, or puts its bag and purse back when the request failed.
#include <cstdint>
#include <vector>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/db/ExchangeRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/player/PlayerPurse.h"
#include "GameSrv/protocol/ExchangeProtocol.h"

// The exchange's request in flight.
inline constexpr std::uint32_t INVENTORY_PENDING_EXCHANGE = 1u << 19;
// The mark of an offered bag record.
inline constexpr std::int8_t EXCHANGE_OFFER_MARK = 2;

enum eExchangeState : std::uint32_t
{
    EXCHANGE_NONE = 0,
    EXCHANGE_ASKED = 1, // asked or asking
    EXCHANGE_OPEN = 2,
    EXCHANGE_LOCKED = 3,
    EXCHANGE_CONFIRMED = 4,
};

// What a side's answer came to: dropped (nothing in flight), applied with the records it received and its money
// steps (what it paid, what it received), or a fault that closes the connection (bag and purse put back first).
struct ExchangeAnswer
{
    bool applied = false;
    PlayerResult fault;
    std::vector<TB_INVENTORY> received;
    std::int64_t paid = 0;
    std::int64_t gained = 0;
};

class cItemExchange
{
public:
    // `state` is the owner's, EXCHANGE_NONE at first (the owner reads it every frame without reaching the
    // exchange).
    cItemExchange(cPlayerInventory& inventory, cItemLedger& ledger, std::uint32_t& pending, cPlayerPurse& purse,
                  std::uint32_t& state)
        : mInventory(inventory), mLedger(ledger), mPending(pending), mPurse(purse), mState(state)
    {
    }

    std::uint32_t State() const { return mState; }
    const ObjectKey& Partner() const { return mPartner; }
    std::uint32_t OfferedCount() const { return mOfferedCount; }
    std::uint32_t OfferedMoney() const { return mOfferedMoney; }
    // The trade was posted and its answer is awaited: only the answer ends it.
    bool IsPosted() const { return (mPending & INVENTORY_PENDING_EXCHANGE) != 0; }

    // An ask passed: both sides wait for the answer with the other's key. An accepted answer opens both.
    void Ask(const ObjectKey& partner)
    {
        mState = EXCHANGE_ASKED;
        mPartner = partner;
    }
    void Open() { mState = EXCHANGE_OPEN; }
    // Back to no exchange: the offers' marks cleared, nothing offered, no partner.
    void Reset();

    // An offer while open: a bag record (its record for the partner's notice in `offered`), or a sum that
    // replaces the one offered before.
    eExchangeAddResult OfferItem(std::uint16_t slot, TB_INVENTORY& offered);
    eExchangeAddResult OfferMoney(std::uint32_t sum);
    // An offered record taken back (its record for the partner's notice in `taken`).
    eExchangeStepResult TakeBack(std::uint16_t slot, TB_INVENTORY& taken);
    eExchangeStepResult Lock();
    // Both sides open again: each must lock anew.
    eExchangeStepResult Unlock(cItemExchange& partner);

    // `self` confirms (locked). When the partner has confirmed too, the trade runs: both bags and purses change
    // now, held until the answer, and the request goes. Nothing moves unless every check passes and the post goes.
    static eExchangeConfirmResult Confirm(cItemExchange& self, std::int32_t selfIdx, cItemExchange& partner,
                                          std::int32_t partnerIdx, cSQLPort& posts);
    // The answer for this side (its half of the request).
    ExchangeAnswer Received(const ExchangeHalf& half, std::uint32_t requestResult);

    // A new character: no exchange, nothing in flight.
    void Forget();

private:
    // The offered records in bag order; false when they do not match the count or one is held by another request.
    bool OfferedSlots(std::vector<std::uint16_t>& slots) const;
    std::uint32_t EmptyBagSlots() const;
    // What this side's bag and half become: its offered slots emptied, the received records in the first empty
    // slots. False when they do not fit.
    bool Layout(const std::vector<std::uint16_t>& given, const std::vector<TB_INVENTORY>& received,
                std::vector<cItemLedger::SlotContent>& changes, ExchangeHalf& half) const;

    cPlayerInventory& mInventory;
    cItemLedger& mLedger;
    std::uint32_t& mPending;
    cPlayerPurse& mPurse;
    std::uint32_t& mState;
    ObjectKey mPartner{};
    std::uint32_t mOfferedCount = 0;
    std::uint32_t mOfferedMoney = 0;
    // The trade in flight: the slots it wrote, the purse's held change and its two steps, the records received.
    std::vector<std::uint16_t> mSlots;
    std::int64_t mHeld = 0;
    std::int64_t mPaid = 0;
    std::int64_t mGained = 0;
    std::vector<TB_INVENTORY> mReceived;
};
