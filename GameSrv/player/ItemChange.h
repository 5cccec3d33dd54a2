#pragma once
// A change item (a box) opened from the bag (NM_ITEM 24): one unit is used, its change row gives an amount of money
// and a random choice of its items. The choice is made, and every unit placed in the bag, before anything changes:
// a choice that does not fit whole is refused (6) instead of losing the units without a place. The bag's outcome is
// written through the item ledger, the money held in the purse, and one request posted whose records and purse gain
// the database stores in one transaction. A post that does not go puts bag and purse back; a failed or mismatching
// answer puts them back and closes the connection.
#include <cstdint>
#include <span>
#include <vector>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/db/ItemChangeRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/player/PlayerPurse.h"
#include "GameSrv/protocol/ItemChangeProtocol.h"

struct ItemChangeRow;

// The item change in flight.
inline constexpr std::uint32_t INVENTORY_PENDING_ITEM_CHANGE = 1u << 12;

// The chances of a change: the million table's draw, the 15-bit generator for the money and the shuffle, and the
// drop windows of limited items.
class cItemChangeChance
{
public:
    virtual ~cItemChangeChance() = default;
    // The next value of the million table, in [0, 1).
    virtual double NextMillion() = 0;
    // 0 to 32,767.
    virtual std::uint32_t Rand15() = 0;
    // The drop window's check of a limited item: false holds it back now; `chance` may be scaled by the hour.
    virtual bool SelectDropItemKind(std::uint32_t itemId, std::uint32_t& chance) = 0;
    // A limited item given: its window moves on.
    virtual void ItemGiven(std::uint32_t itemId) = 0;
};

// The entries of a change row that may be given for the roll `r` (per million), in row order: a non-zero item and
// count, r within the entry's chance, a define, and a drop window that lets it go now.
std::vector<std::uint32_t> ItemChangeCandidates(const ItemChangeRow& row, std::uint32_t r, cItemChangeChance& chance);
// The money of a change row: the lowest when the highest is not above it, else lowest + 1 + g mod the gap.
std::int64_t ItemChangeMoney(const ItemChangeRow& row, std::uint32_t g);

// What an answer came to: dropped (nothing in flight), applied with the records as stored (the used box first) and
// the money gained, or a fault that closes the connection (bag and purse put back first).
struct ItemChangeAnswer
{
    bool applied = false;
    PlayerResult fault;
    std::vector<TB_INVENTORY> records;
    std::vector<bool> added;
    std::int64_t money = 0;
};

// Built on the character's parts for each request and answer: what is in flight lives in the ledger's pending slots
// (which hold the outcome), the pending word and the request record itself.
class cItemChange
{
public:
    cItemChange(cPlayerInventory& inventory, cItemLedger& ledger, std::uint32_t& pending, cPlayerPurse& purse)
        : mInventory(inventory), mLedger(ledger), mPending(pending), mPurse(purse)
    {
    }

    eItemChangeResult Open(const ItemRequester& requester, std::uint16_t slot, cItemChangeChance& chance,
                           cSQLPort& posts);
    ItemChangeAnswer Changed(const sInventoryChangeRecord& record, std::uint32_t requestResult);

private:
    // A failed answer: the request's pending slots and the purse put back.
    ItemChangeAnswer Fail(const sInventoryChangeRecord& record, const ResultFault& fault);

    cPlayerInventory& mInventory;
    cItemLedger& mLedger;
    std::uint32_t& mPending;
    cPlayerPurse& mPurse;
};
