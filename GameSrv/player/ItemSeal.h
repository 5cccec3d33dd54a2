#pragma once
// Sealing from the bag: an item sold sealed opened (NM_ITEM 94; a timed item's bill starts), an item sealed with seal
// papers (NM_ITEMEXT 13; the papers taken from the bag's stacks in slot order), an item sealed with papers opened
// (NM_ITEMEXT 15). Each is checked against memory, writes what it expects through the item ledger and posts one
// request; the answer writes the records as stored. A post that does not go leaves memory as it was, a failed or
// mismatching answer puts it back and closes the connection.
#include <cstdint>
#include <vector>

#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/db/ItemSealRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/protocol/ItemSealProtocol.h"
#include "GameSrv/services/ResultFault.h"

// A sealing or an opening in flight.
inline constexpr std::uint32_t INVENTORY_PENDING_SEAL = 1u << 21;

// Seal paper sub-types (define type 12) and the seal count a paper of the first kind stops at.
inline constexpr std::int8_t SEAL_PAPER_TYPE = 12;
inline constexpr std::int8_t SEAL_PAPER_COMMON = 15;
inline constexpr std::int8_t SEAL_PAPER_FINE = 16;
inline constexpr std::int16_t SEAL_PAPER_COMMON_LIMIT = 5;

// What an opening's answer came to: dropped, applied with the record as stored, or a fault that closes the
// connection.
struct ItemSealAnswer
{
    bool applied = false;
    PlayerResult fault;
    TB_INVENTORY item{};
};

// What a sealing's answer came to: its records as stored, in the reply's order (the paper stacks used up with count
// 0, the stack used in part, the item last).
struct ItemSealOnAnswer
{
    bool applied = false;
    PlayerResult fault;
    std::vector<TB_INVENTORY> rows;
};

// Built on the character's parts for each request and answer: what is in flight lives in the ledger's pending slots
// and the pending word.
class cItemSeal
{
public:
    cItemSeal(cPlayerInventory& inventory, cItemLedger& ledger, std::uint32_t& pending)
        : mInventory(inventory), mLedger(ledger), mPending(pending)
    {
    }

    eSealOpenResult OpenSold(std::uint32_t characterIdx, std::uint16_t slot, cSQLPort& posts);
    ItemSealAnswer OpenedSold(const sInventorySealRecord& record, std::uint32_t requestResult);

    eSealOnResult SealOn(const ItemRequester& requester, std::uint16_t paperSlot, std::uint16_t itemSlot,
                         cSQLPort& posts);
    ItemSealOnAnswer SealedOn(const sInventorySealOnRecord& record, std::uint32_t requestResult);

    eSealOffResult Open(std::uint32_t characterIdx, std::uint16_t slot, cSQLPort& posts);
    ItemSealAnswer Opened(const sInventorySealOffRecord& record, std::uint32_t requestResult);

private:
    // A bag slot that holds an item no request is changing and no trade has engaged.
    const TB_INVENTORY* BagItem(std::uint16_t slot) const;
    // The opened record written and `post` run; false, with memory as it was, when it did not go.
    bool PostOpened(const TB_INVENTORY& opened, const cItemLedger::Post& post);
    // An opening's answer for the record posted as `posted`: stored as it is, or put back on a fault.
    ItemSealAnswer Answered(const TB_INVENTORY& posted, std::int32_t result, std::uint32_t requestResult);

    cPlayerInventory& mInventory;
    cItemLedger& mLedger;
    std::uint32_t& mPending;
};
