#pragma once
// An item sealed with seal papers opened from the bag (NM_ITEMEXT 15). Checked against memory, the opened record is
// written through the item ledger and posted; a post that does not go leaves memory as it was, a failed or
// mismatching answer puts it back and closes the connection.
#include <cstdint>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/db/ItemSealRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/protocol/ItemSealProtocol.h"

// An opening in flight.
inline constexpr std::uint32_t INVENTORY_PENDING_SEAL = 1u << 21;

// What an answer came to: dropped, applied with the record as stored, or a fault that closes the connection.
struct ItemSealAnswer
{
    bool applied = false;
    PlayerResult fault;
    TB_INVENTORY item{};
};

// Built on the character's parts for each request and answer: what is in flight lives in the ledger's pending slot
// and the pending word.
class cItemSeal
{
public:
    cItemSeal(cPlayerInventory& inventory, cItemLedger& ledger, std::uint32_t& pending)
        : mInventory(inventory), mLedger(ledger), mPending(pending)
    {
    }

    eSealOffResult Open(std::uint32_t characterIdx, std::uint16_t slot, cSQLPort& posts);
    ItemSealAnswer Opened(const sInventorySealOffRecord& record, std::uint32_t requestResult);

private:
    cPlayerInventory& mInventory;
    cItemLedger& mLedger;
    std::uint32_t& mPending;
};
