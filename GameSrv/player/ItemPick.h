#pragma once
// A character's pick of a ground item and the takes from it into the bag (NM_ITEM 72 to 80). The pick holds the
// picked item's id; a take writes the bag's outcome through the item ledger (the slots stay pending) and posts one
// request whose stacks the database fills in one transaction. Units are taken off the ground only once the request
// went, and units that found no room stay there. A failed or mismatching answer puts the bag back, puts the taken
// units back on the ground item when it is still there, and closes the connection.
#include <cstdint>
#include <vector>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/db/ItemGetRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/protocol/ItemPickProtocol.h"

class cItem;
class cPlayer;
class cPlayerInventory;

// The take in flight (bit 1.7 of the item requests).
inline constexpr std::uint32_t INVENTORY_PENDING_ITEM_GET = 1u << 15;

// What an answer came to: dropped (nothing in flight), applied with the stacks as stored, or a fault that closes the
// connection (bag put back first).
struct ItemGetAnswer
{
    bool applied = false;
    PlayerResult fault;
    eItemGetResult result = eItemGetResult::Done;
    // The stacks as the slots now hold them, and which of them are new rows.
    std::vector<TB_INVENTORY> records;
    std::vector<bool> added;
};

class cItemPick
{
public:
    cItemPick(cPlayer& player, cPlayerInventory& inventory, cItemLedger& ledger, std::uint32_t& pending)
        : mPlayer(player), mInventory(inventory), mLedger(ledger), mPending(pending)
    {
    }

    // NM_ITEM 72: locks the ground item for the character, who enters ITEMPICK; its contents go to him (73) and
    // the others in sight are told (74). Done, or the refusal.
    eItemPickResult ItemPickRequest(std::uint32_t itemObjectId);
    // NM_ITEM 75: the lock released and the pick ended.
    eItemGetResult ItemPickConfirm();
    // The pick ends: back to IDLE from ITEMPICK, 76 to the character and 77 to the others in sight.
    void ItemPickEnd();
    // NM_ITEM 78: the item (ITEM_GET_ALL: every content) into the bag; what stays on the ground goes to him (80).
    eItemGetResult ItemGet(std::uint32_t itemId, cSQLPort& posts);
    // NM_ITEM 103: the picked ground item's entry of the item handed over to a member of a party whose item rule
    // allows it; what the receiver's bag has no room for stays on the ground (80 to the giver).
    eItemGiveResult ItemGetPartyGive(std::uint32_t receiverIdx, std::uint32_t itemId, cSQLPort& posts);
    // Gathered loot: an entry of the gather list (the count recorded, cut to the stack limit; 0 when 30 are listed
    // or the item is unknown), and the list turned into a ground item at the character, his own, that he picks at
    // once (give 1; NM_ITEM 81). The list is emptied in any case.
    std::uint16_t ItemGetAutoPush(std::uint32_t itemId, std::uint16_t count);
    void ItemPickStart(std::uint8_t give);

    bool IsPicking() const { return mPicking; }
    std::uint32_t GetPickedId() const { return mPickedId; }
    void Start(std::uint32_t itemObjectId)
    {
        mPicking = true;
        mPickedId = itemObjectId;
    }
    void Stop()
    {
        mPicking = false;
        mPickedId = 0;
    }

    // Takes the item (ITEM_GET_ALL: every content) of the ground item the character picks: Refused when nothing
    // found room, the item is not among the contents, or the post did not go.
    eItemGetResult Take(std::int32_t characterIdx, cItem& ground, std::uint32_t itemId, cSQLPort& posts);
    ItemGetAnswer Got(const sItemGetRecord& record, std::uint32_t requestResult);
    // The receiver's side of a hand-over: `count` units of the item from the giver's ground item into this bag
    // (what found no room stays on the ground). Refused: no room at all, or the post did not go.
    eItemGetResult Receive(std::int32_t giverIdx, std::int32_t characterIdx, cItem& ground, std::uint32_t itemId,
                           std::uint16_t count, cSQLPort& posts);
    ItemGetAnswer Received(const sItemGetPartyGiveRecord& record, std::uint32_t requestResult);

    // A new character: nothing in flight, no pick.
    void Forget();

private:
    // A pick under way ends: its item's lock released, the pick's end told.
    void EndRunningPick();
    // Places the entries' units, writes the bag through the ledger and posts the stacks (filled into `items` and
    // `count`); the units that found room are taken off the ground once posted.
    template <std::uint32_t Code>
    eItemGetResult Place(const std::vector<ItemContent>& entries, cItem& ground, SQLRecord<Code>& request,
                         cSQLPort& posts);
    template <class Record>
    ItemGetAnswer Answered(const Record& record, std::uint32_t requestResult);
    // A failed answer: the bag back, and the units back on the ground item when it is still there.
    ItemGetAnswer Fail(const ResultFault& fault);

    cPlayer& mPlayer;
    cPlayerInventory& mInventory;
    cItemLedger& mLedger;
    std::uint32_t& mPending;
    bool mPicking = false;
    std::uint32_t mPickedId = 0;
    // The take in flight: its slots, the records they must be stored with, which are new, and the units it took
    // off which ground item.
    std::vector<cItemLedger::SlotContent> mChanges;
    std::vector<ItemContent> mTaken;
    std::uint32_t mTakenFrom = 0;
    std::vector<ItemContent> mGathered;
};
