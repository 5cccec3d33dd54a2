#pragma once
// The album's collection (NM_ITEM 88 and 111). The album is read as pages of 27 slots from 258: 22 card positions,
// then 5 collection positions. A collection item (define type 7, its sub-type naming the page) goes from the bag into
// a collection position of its page, replacing what lay there; a page whose card positions are all filled is
// exchanged for its reward at one unit of each card. Each checks against memory, writes its outcome through the
// item ledger and posts one request stored in one transaction; a post that does not go leaves memory as it was, a
// failed or mismatching answer puts it back and closes the connection.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/db/ItemCollectRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/protocol/ItemCollectProtocol.h"

// The collection in flight (both requests).
inline constexpr std::uint32_t INVENTORY_PENDING_COLLECT = 1u << 18;

namespace album
{
inline constexpr std::uint16_t PAGE_SLOTS = 27;
inline constexpr std::uint16_t COLLECTION_POSITIONS = 5;
inline constexpr std::uint32_t PAGES = 3;
inline constexpr std::uint32_t REWARD_FIRST = 808026; // the reward item of page 0; page p gives this + p

inline std::uint16_t FirstCard(std::uint32_t page)
{
    return static_cast<std::uint16_t>(inventory::TAROT_FIRST + PAGE_SLOTS * page);
}
inline std::uint16_t FirstCollectionPosition(std::uint32_t page)
{
    return static_cast<std::uint16_t>(FirstCard(page) + ALBUM_PAGE_CARDS);
}
} // namespace album

// What an answer came to: dropped, applied with the records as stored, or a fault that closes the connection.
struct ItemCollectAnswer
{
    bool applied = false;
    PlayerResult fault;
    // A placement: the bag record and the album record; an exchange: the reward, then the cards.
    std::vector<TB_INVENTORY> records;
    // Per record: a new row (a placement's album unit, a new reward stack).
    std::vector<bool> added;
    // A placement's replaced album item, when there was one.
    std::optional<TB_INVENTORY> replaced;
};

// Built on the character's parts for each request and answer: what is in flight lives in the ledger's pending slots
// (which hold the outcome), the pending word and the request record itself.
class cItemCollect
{
public:
    cItemCollect(cPlayerInventory& inventory, cItemLedger& ledger, std::uint32_t& pending)
        : mInventory(inventory), mLedger(ledger), mPending(pending)
    {
    }

    eItemCollectResult Collect(const ItemRequester& requester, std::uint16_t bagSlot, std::uint16_t albumSlot,
                               cSQLPort& posts);
    ItemCollectAnswer Collected(const sItemCollectRecord& record, std::uint32_t requestResult);

    eCollectChangeResult Exchange(const ItemRequester& requester, std::int8_t page, cSQLPort& posts);
    ItemCollectAnswer Exchanged(const sItemCollectChangeRecord& record, std::uint32_t requestResult);

private:
    // Takes the in-flight bit; false for an answer with nothing in flight.
    bool Take();
    // A failed answer: the named slots that are still pending put back.
    ItemCollectAnswer Fail(std::initializer_list<std::int16_t> slots, const ResultFault& fault);
    ItemCollectAnswer Fail(const sItemCollectChangeRecord& record, const ResultFault& fault);
    // The slot a returned row names, when the ledger holds it pending; null otherwise.
    const TB_INVENTORY* Pending(std::int16_t slot) const;

    cPlayerInventory& mInventory;
    cItemLedger& mLedger;
    std::uint32_t& mPending;
};
