#pragma once
// Cards in an item's five card positions: a card put into a position whose kind takes it (NM_ITEM 22), the next
// position opened with a slot tool (NM_ITEMEXT 8), a card placed freely with a placement tool (NM_ITEMEXT 11). Each
// is checked against memory, writes what it expects through the item ledger (the item's card word, the units used)
// and posts one request; the answer writes the rows as stored. A post that does not go leaves memory as it was, a
// failed or mismatching answer puts it back and closes the connection.
#include <cstdint>
#include <span>
#include <vector>

#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/db/CardRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/protocol/ItemCardProtocol.h"
#include "GameSrv/services/ResultFault.h"

// A card request in flight.
inline constexpr std::uint32_t INVENTORY_PENDING_CARD = 1u << 11;

// Whether a card of the sub-type fits a position of the kind (their masks share a bit).
bool CardFits(std::int8_t cardSubType, std::int8_t kind);

// What an answer came to: dropped (nothing in flight), applied with the rows as stored (use mark 1: the row went),
// or a fault that closes the connection (memory put back first).
struct CardAnswer
{
    bool applied = false;
    PlayerResult fault;
    std::vector<TB_INVENTORY> rows;
};

// Built on the character's parts for each request and answer: what is in flight lives in the ledger's pending
// slots and the pending word.
class cItemCards
{
public:
    cItemCards(cPlayerInventory& inventory, cItemLedger& ledger, std::uint32_t& pending)
        : mInventory(inventory), mLedger(ledger), mPending(pending)
    {
    }

    ePutCardResult Put(const ItemRequester& requester, std::uint16_t itemSlot, std::uint8_t position,
                       std::uint16_t cardSlot, cSQLPort& posts);
    eAddCardSlotResult AddSlot(const ItemRequester& requester, std::uint16_t toolSlot, std::uint16_t itemSlot,
                               cSQLPort& posts);
    eFreePutCardResult FreePut(const ItemRequester& requester, std::uint16_t toolSlot, std::uint16_t itemSlot,
                               std::uint16_t cardSlot, std::uint8_t position, cSQLPort& posts);

    // The answer of any of the three: the rows of the records named by `indexes` (their inventory idx).
    CardAnswer Stored(std::span<const TB_INVENTORY> rows, std::uint32_t count, std::span<const std::int32_t> indexes,
                      std::uint32_t requestResult);

private:
    // A usable bag slot that holds an item no request is changing.
    const TB_INVENTORY* BagItem(std::uint16_t slot) const;
    // The change written and posted: the item's card word, and one unit of each used slot.
    bool Post(std::uint16_t itemSlot, std::uint8_t position, std::int32_t word, std::span<const std::uint16_t> used,
              const cItemLedger::Post& post);

    cPlayerInventory& mInventory;
    cItemLedger& mLedger;
    std::uint32_t& mPending;
};
