#pragma once
// Disjoining at an NPC (NM_ITEMEXT 0 to 7): a start checks the item and the fee and begins a 3 s wait while the
// character talks to the NPC; the wait's end holds the fee in the purse, writes the used unit through the item ledger
// and posts one request that charges the fee and uses the unit in one transaction. Its answer draws up to six
// results from the item's disjoin row into a list, which waits until the character takes it into the bag (a second
// request, its stacks written through the ledger). A failed post or answer puts bag, purse and list back; a failed
// answer closes the connection. A new disjoin is refused while results wait, so none is ever replaced; results still
// waiting when the character leaves are kept in its cash box.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/DisjoinRecords.h"
#include "GameSrv/db/ItemGetRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/player/PlayerPurse.h"
#include "GameSrv/protocol/ItemDisjoinProtocol.h"
#include "GameSrv/services/ResultFault.h"

class cPlayer;

// The disjoin's fee and unit in flight, and the take of its results in flight.
inline constexpr std::uint32_t INVENTORY_PENDING_DISJOINT = 1u << 10;
inline constexpr std::uint32_t INVENTORY_PENDING_DISJOINT_GET = 1u << 16;

// The results waiting to be taken: entries in use first, in the order they were drawn.
class cDisjoinResults
{
public:
    // The next value of the million table, in [0, 1).
    using Draw = std::function<double()>;

    // One pair of a disjoin row (its list by id, and the list itself): r = 1 + the first draw per million yields when below the chance; then the list
    // entry whose running weight first passes s = 1 + the second draw per million is added (its count joins an
    // entry of the same item). Nothing is added with six entries in use, nor without a list.
    void DrawPair(std::uint32_t listId, const DisjointList* list, std::uint32_t chance, const Draw& next);
    // `n` units off the first entry of the item holding at least that many; an entry at 0 goes.
    void Remove(std::uint32_t itemId, std::uint16_t n);
    // Units given back (a take that failed): onto the item's entry, or a new one.
    void Add(std::uint32_t itemId, std::uint16_t n);
    void Clear() { mCount = 0; }

    std::span<const DisjoinEntry> Entries() const { return {mEntries.data(), mCount}; }
    bool Empty() const { return mCount == 0; }

private:
    std::array<DisjoinEntry, DISJOINT_RESULTS> mEntries{};
    std::size_t mCount = 0;
};

// What the disjoin's answer came to: dropped (nothing in flight), applied with the item as stored and the results
// drawn, or a fault that closes the connection (bag and purse put back first).
struct DisjoinAnswer
{
    bool applied = false;
    PlayerResult fault;
    TB_INVENTORY item{};
    bool removed = false; // the last unit went with the row
    std::int32_t money = 0;
};

// What the take's answer came to, as DisjoinAnswer: the stacks as stored and which of them are new rows.
struct DisjoinGetAnswer
{
    bool applied = false;
    PlayerResult fault;
    std::vector<TB_INVENTORY> records;
    std::vector<bool> added;
};

class cPlayerDisjoin
{
public:
    static constexpr std::uint32_t WAIT_MS = 3'000;

    cPlayerDisjoin(cPlayerInventory& inventory, cItemLedger& ledger, std::uint32_t& pending, cPlayerPurse& purse)
        : mInventory(inventory), mLedger(ledger), mPending(pending), mPurse(purse)
    {
    }

    // A new character: no wait, nothing in flight, no results.
    void Reset();

    // NM_ITEMEXT 0, after the NPC check: the wait of the bag slot's item begins.
    eDisjoinStartResult Start(const ItemRequester& requester, std::uint16_t slot, std::uint32_t now);
    // The frame while the character talks to the NPC: the end is due once the wait ran out and no item request is
    // in flight.
    bool IsDue(std::uint32_t now) const;
    // The wait's end: the fee held, the unit written and the request posted. The wait is over either way.
    eDisjoinEndResult End(const ItemRequester& requester, cSQLPort& posts);
    // NM_ITEMEXT 2: the wait ends; whether the disjoin's answer is still to come.
    bool Cancel();
    DisjoinAnswer Disjoined(const sInventoryDisjointRecord& record, std::uint32_t requestResult,
                            const cDisjoinResults::Draw& next);

    // NM_ITEMEXT 5, after the NPC check: the waiting results of the item (DISJOINT_GET_ALL: all) placed in the bag's
    // stacks and empty slots and posted; what finds no room keeps waiting.
    eDisjoinGetResult Get(const ItemRequester& requester, std::uint32_t itemId, cSQLPort& posts);
    DisjoinGetAnswer Got(const sItemGetRecord& record, std::uint32_t requestResult);

    // The character leaves: the results still waiting go to the database to be kept in its cash box, and the list
    // empties once the request is posted. False when the post failed; the list stays for the next try.
    bool KeepResults(std::int32_t characterIdx, cSQLPort& posts);

    const cDisjoinResults& Results() const { return mResults; }
    bool IsWaiting() const { return mSlot != NO_SLOT; }

private:
    static constexpr std::uint16_t NO_SLOT = 0xFFFF;

    // The checks the start and the end share: the item of the slot, its row and its fee.
    bool Disjoinable(const ItemRequester& requester, std::uint16_t slot, const ItemDisjointRow** row) const;
    DisjoinGetAnswer FailGet(const ResultFault& fault);

    cPlayerInventory& mInventory;
    cItemLedger& mLedger;
    std::uint32_t& mPending;
    cPlayerPurse& mPurse;
    std::uint32_t mEndTime = 0;
    std::uint16_t mSlot = NO_SLOT;
    // The fee held and the slot used while the disjoin is in flight.
    std::int32_t mHeld = 0;
    std::uint16_t mUsedSlot = NO_SLOT;
    cDisjoinResults mResults;
    // The take in flight: its slots and the units it took off the list.
    std::vector<cItemLedger::SlotContent> mGetChanges;
    std::vector<DisjoinEntry> mTaken;
};

// The frame's step while the character talks to an NPC: a due wait ends, and a refused end is told (NM_ITEMEXT 4).
void StepDisjoin(cPlayer& player, std::uint32_t now);
