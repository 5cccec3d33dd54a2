#pragma once
// A character's stall: as owner, up to 10 bag records on sale at a unit price and up to 10 visitors; as visitor,
// the stall it visits and the purchase it has in flight. A purchase checks both sides in memory, then the buyer's
// new record (in its first empty bag slot) and the seller's reduced record are written through each one's item
// ledger, the buyer's purse holds the price, and one request moves units and money in one transaction. Its answer
// stores the buyer's record and, only when it succeeded, pays the seller and tells the visitors; a failed answer
// puts both sides back. Prices are 64 bits wide.
#include <cstdint>
#include <span>
#include <vector>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/db/StallRecords.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/player/PlayerPurse.h"
#include "GameSrv/protocol/StallProtocol.h"

// The buyer's stall purchase in flight.
inline constexpr std::uint32_t INVENTORY_PENDING_STALL = 1u << 20;
// The mark of a bag record listed on a stall.
inline constexpr std::int8_t STALL_MARK = 3;

struct StallEntry
{
    std::uint32_t state = STALL_ENTRY_FREE;
    std::uint16_t slot = 0;
    std::uint32_t price = 0;
};

// What the visitors are told of an entry (NM_ITEM 56, 59 or 62); protocol 0: nothing.
struct StallChange
{
    std::uint8_t protocol = 0;
    ItemWireRecord item{};
    std::uint32_t price = 0;
};

// The buyer's side of an answer: dropped (nothing in flight), applied with the new record and the price paid, or
// a fault that closes the buyer's connection (record and purse put back first).
struct StallBought
{
    bool applied = false;
    PlayerResult fault;
    TB_INVENTORY record{};
    std::int64_t paid = 0;
};

// The seller's side of an answer: `found` false when this stall has no such sale in flight (the seller left, or a
// new character took the memory); else the record after the sale, the amount the purse took and the visitors'
// notice.
struct StallSold
{
    bool found = false;
    bool succeeded = false;
    TB_INVENTORY record{};
    std::int64_t paid = 0;
    StallChange change;
};

class cPlayerStall
{
public:
    cPlayerStall(cPlayerInventory& inventory, cItemLedger& ledger, std::uint32_t& pending, cPlayerPurse& purse)
        : mInventory(inventory), mLedger(ledger), mPending(pending), mPurse(purse)
    {
    }

    // ---- Owner ----
    bool IsOpen() const { return mOpen; }
    void Open() { mOpen = true; }
    // Closed: every entry freed and its record unmarked; the visitors that were listed.
    std::vector<std::uint32_t> Close();
    std::span<const StallEntry> Entries() const { return {mEntries, mEntryCount}; }
    // The entries as NM_ITEM 65 lists them.
    std::vector<StallEntryWire> Contents() const;
    // NM_ITEM 54: a record put on sale, or an entry on hold back on sale at a new price.
    eStallResult Put(std::uint16_t slot, std::uint32_t price, bool tradeable, StallChange& change);
    // NM_ITEM 57 and 60.
    eStallResult Take(std::uint16_t slot, StallChange& change);
    eStallResult Hold(std::uint16_t slot, StallChange& change);
    eStallResult AddVisitor(std::uint32_t id);
    bool RemoveVisitor(std::uint32_t id);
    std::span<const std::uint32_t> Visitors() const { return {mVisitors, mVisitorCount}; }

    // ---- Visitor ----
    std::uint32_t Visited() const { return mVisited; }
    void SetVisited(std::uint32_t ownerId) { mVisited = ownerId; }

    // The buyer's purchase of `count` units from the seller's `slot`; posted when Done, with the buyer's bit set.
    eStallResult Buy(std::int32_t buyerIdx, cPlayerStall& seller, std::int32_t sellerIdx, std::uint16_t slot,
                     std::uint16_t count, cSQLPort& posts);
    StallBought Bought(const sStallSellGetRecord& record, std::uint32_t requestResult);
    // The seller's side; `posts` tell the seller its purse (no record: the transaction wrote it).
    StallSold Sold(const sStallSellGetRecord& record, bool succeeded, cMoneyNotices& notices);

    // A new character: no stall, no visit, nothing in flight.
    void Forget();

private:
    // A sale of this stall in flight, by buyer and slot, and its price.
    struct Reserved
    {
        std::int32_t buyerIdx;
        std::uint16_t slot;
        std::int64_t price;
    };

    StallEntry* Find(std::uint16_t slot);
    void RemoveEntry(StallEntry* entry);
    // The bag record of an entry: in the bag, holding units, marked; none otherwise.
    TB_INVENTORY* Listed(std::uint16_t slot);
    StallChange Change(std::uint8_t protocol, const TB_INVENTORY& record, std::uint32_t price) const;
    // The seller's listing of a purchase: the entry's record and the price in 64 bits, or the refusal.
    eStallResult Offer(std::uint16_t slot, std::uint16_t count, TB_INVENTORY& record, std::int64_t& price);

    cPlayerInventory& mInventory;
    cItemLedger& mLedger;
    std::uint32_t& mPending;
    cPlayerPurse& mPurse;

    bool mOpen = false;
    StallEntry mEntries[STALL_ENTRIES]{};
    std::uint32_t mEntryCount = 0;
    std::uint32_t mVisitors[STALL_VISITORS]{};
    std::uint32_t mVisitorCount = 0;
    std::vector<Reserved> mReserved;
    std::int64_t mIncoming = 0; // the prices of the sales in flight, which the purse must still be able to take

    std::uint32_t mVisited = 0;
    std::uint16_t mBuySlot = 0; // the buyer's new record's slot while its purchase is in flight
    std::int64_t mBuyHeld = 0;
};
