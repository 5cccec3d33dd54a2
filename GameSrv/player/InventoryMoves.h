#pragma once
// The character's own item requests on the bag and the equipment: move, exchange, merge (NM_ITEM 2), split a stack
// (5) and destroy (9). Each checks the request against memory, writes its outcome through the item ledger (the
// slots stay pending until the database answers) and posts one request that the database runs in one transaction;
// a post that does not go leaves memory as it was and answers the refusal. The answers write the rows as stored, or
// put memory back and close the connection when the database failed or disagrees.
#include <cstdint>
#include <span>
#include <vector>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/db/InventoryRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/player/EquipPlacement.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/WarehouseProtocol.h"

// The character's item requests in flight, one bit each: another item request is refused while one is set.
enum eInventoryPending : std::uint32_t
{
    INVENTORY_PENDING_INSERT = 1u << 0,
    INVENTORY_PENDING_REMOVE = 1u << 1,
    INVENTORY_PENDING_SWAP = 1u << 3,
    INVENTORY_PENDING_MOVE = 1u << 4,
    INVENTORY_PENDING_EXCEPT = 1u << 5,
    INVENTORY_PENDING_MERGE = 1u << 6,
    INVENTORY_PENDING_DIVIDE = 1u << 7,
    INVENTORY_PENDING_MOVE2 = 1u << 8,
};

// What the checks read of the character besides its items.
struct ItemRequester
{
    ItemUser user;
    std::int32_t characterIdx = 0;
    bool dead = false;
    std::uint8_t state = 0;
    std::uint8_t stopState = 0;
    bool itemLocked = false; // the item password is on and not opened in this login
    bool overweight = false; // the carry limit is reached (cCarryWeight::Overweight)
};

// A game master's entry of items: `count` units of the item at the level, with the six words (the key and the five
// cards).
struct CheatItemEntry
{
    std::uint32_t itemId = 0;
    std::uint32_t count = 0;
    std::uint8_t enhanced = 0;
    std::int32_t words[6] = {};
};

// What an answer came to: dropped (nothing in flight), applied, or a fault that closes the connection (memory put
// back first).
struct ItemAnswer
{
    bool applied = false;
    PlayerResult fault;
    // The slots the answer wrote (an equipment slot among them changes what the character shows).
    std::vector<std::uint16_t> slots;
};

class cInventoryMoves
{
public:
    cInventoryMoves(cPlayerInventory& inventory, cItemLedger& ledger, std::uint32_t& pending)
        : mInventory(inventory), mLedger(ledger), mPending(pending)
    {
    }

    eItemMoveResult Move(const ItemRequester& requester, std::uint16_t from, std::uint16_t to, cSQLPort& posts);
    eItemMoveResult Divide(const ItemRequester& requester, std::uint16_t from, std::uint16_t to, std::uint32_t count,
                           cSQLPort& posts);
    eItemMoveResult Remove(const ItemRequester& requester, std::uint16_t slot, cSQLPort& posts);
    // Between the warehouse and another slot (the caller has checked that a warehouse is at hand): `count` units
    // of the stack (0: all of it); a merge, an exchange, a whole stack's move or a split.
    eWarehouseMoveResult WarehouseMove(const ItemRequester& requester, std::uint16_t from, std::uint16_t to,
                                       std::uint32_t count, cSQLPort& posts);

    ItemAnswer Removed(const sInventoryRemoveRecord& record, std::uint32_t requestResult);
    ItemAnswer Swapped(const sInventorySwapRecord& record, std::uint32_t requestResult);
    ItemAnswer Moved(const sInventoryMoveRecord& record, std::uint32_t requestResult);
    ItemAnswer Excepted(const sInventoryExceptRecord& record, std::uint32_t requestResult);
    // `rows`: the stacks the database answered, the target first; one marked 1 went.
    ItemAnswer Merged(const sInventoryMergeRecord& record, std::span<const TB_INVENTORY> rows,
                      std::uint32_t requestResult);
    ItemAnswer Divided(const sInventoryDivideRecord& record, std::uint32_t requestResult);
    ItemAnswer WarehouseMoved(const sInventoryMove2Record& record, std::uint32_t requestResult);

    // A game master's items: `count` units of the item into the bag's first empty slots (what finds no slot is not
    // made), with the level and the six words.
    eCheatItemResult Insert(const ItemRequester& requester, std::uint32_t itemId, std::uint32_t count,
                            std::uint8_t enhanced, const std::int32_t (&words)[6], cSQLPort& posts);
    // Several entries in order, each into the empty slots from the bag's start: an entry without a slot left, an
    // unknown item or a count of 0 ends the list; what was placed before it is made.
    eCheatItemResult Insert(const ItemRequester& requester, std::span<const CheatItemEntry> entries, cSQLPort& posts);
    // A game master's reset: every item of the bag destroyed.
    eCheatItemResult Reset(const ItemRequester& requester, cSQLPort& posts);
    ItemAnswer Inserted(const sInventoryInsertRecord& record, std::uint32_t requestResult);
    ItemAnswer WasReset(const sInventoryResetRecord& record, std::uint32_t requestResult);

    // A new character: nothing in flight.
    void Forget() { mSlots.clear(); }

private:
    // The checks a move's two slots pass before placement; Done when they pass.
    eItemMoveResult CheckSlots(const ItemRequester& requester, std::uint16_t from, std::uint16_t to) const;
    bool IsMerge(const TB_INVENTORY& source, const TB_INVENTORY& target) const;
    eItemMoveResult PostMerge(const TB_INVENTORY& source, const TB_INVENTORY& target, cSQLPort& posts);
    // The exchange of two stacks, each to the other's slot.
    bool PostSwap(const TB_INVENTORY& source, const TB_INVENTORY& target, cSQLPort& posts);
    // The two stacks of a split as stored: the source as it stands, the new one with the row the database made.
    ItemAnswer SplitStored(ItemAnswer answer, std::int32_t sourceIdx, const TB_INVENTORY& created);
    // Writes the changes through the ledger and posts; the bit is set when the post went.
    bool Post(std::uint32_t bit, std::vector<cItemLedger::SlotContent> changes, const cItemLedger::Post& post);
    // The answer's frame: dropped when the bit is clear; a failed request puts memory back.
    bool Take(std::uint32_t bit, std::uint32_t requestResult, ItemAnswer& answer);
    // Memory back as before the request, and the fault that closes the connection.
    void Fail(ItemAnswer& answer, const ResultFault& fault);
    // The pending slots as they stand, stored.
    void Confirm(ItemAnswer& answer);

    cPlayerInventory& mInventory;
    cItemLedger& mLedger;
    std::uint32_t& mPending;
    // The slots of the request in flight.
    std::vector<std::uint16_t> mSlots;
};
