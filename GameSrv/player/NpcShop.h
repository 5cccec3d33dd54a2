#pragma once
// The NPC shop of a character: selling a bag stack (NM_NPC 7) and buying a store's item (NM_NPC 9) for money,
// force points, tarot points or token items (a purchase's tokens are its price at the tab's percentage, checked and
// taken as one amount; a sale's tokens top up the bag's stacks, then fill empty slots). Each checks the request
// against memory, writes the bag's outcome through the item ledger (the slots stay pending), holds the price in the
// purse or the points and posts one request whose records and purse or points change the database runs in one
// transaction. Points a sale earns are paid with the answer. A post that does not go puts bag, purse and points back
// and answers the refusal; a failed or mismatching answer puts them back and closes the connection. Prices are 64
// bits wide.
#include <cstdint>
#include <vector>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/db/ShopRecords.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/player/PlayerPurse.h"

struct ItemDefineRow;
struct NpcStoreTab;

// The shop's requests in flight (a sale, a purchase).
inline constexpr std::uint32_t INVENTORY_PENDING_SELL = 1u << 13;
inline constexpr std::uint32_t INVENTORY_PENDING_BUY = 1u << 14;

// The force points (in the packed progress record, read and written by value) and the tarot points a price may be
// paid in; neither balance passes SHOP_POINT_CAP.
struct ShopPointBalances
{
    PlayerProgress& progress;
    std::uint32_t& tarot;
};
inline constexpr std::uint32_t SHOP_POINT_CAP = 4'294'967'294u;

// The refusals of a sale (NM_NPC 8).
enum class eShopSellResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // dead, bad slot or count, unknown item, no price, tokens past 16 bits or without room, post failed
    Pending = 2,
    NpcRefused = 3,
    PurseFull = 4, // the purse or the points would pass their cap
    Sealed = 5, // sealed, not for sale or an internet-cafe item
    ItemLocked = 6,
    Enhanced = 7,
};

// The refusals of a purchase (NM_NPC 10).
enum class eShopBuyResult : std::uint32_t
{
    Done = 0,
    NoMoney = 1, // also: no such NPC, no price
    NoForce = 2, // too few force points
    NoTarot = 3, // too few tarot points
    Refused = 4, // dead, count 0, unknown item, too few tokens, no room, post failed
    Pending = 5,
    NotOnTab = 6, // also: the NPC check refused, no store
    OverLimit = 7, // past the item's possession limit
    ItemLocked = 8,
};

// What an answer came to: dropped (nothing in flight), applied with the records as stored and the purse's change,
// or a fault that closes the connection (bag and purse put back first).
struct ShopAnswer
{
    bool applied = false;
    PlayerResult fault;
    // The request's records as the database stored them (count 0: the row went), and which of them are new rows.
    std::vector<TB_INVENTORY> records;
    std::vector<bool> added;
    std::int64_t money = 0;
    // The points the transaction moved (the currency, the change and the balance after); no change: none.
    std::uint32_t pointCurrency = 0;
    std::int64_t points = 0;
    std::uint32_t pointBalance = 0;
};

class cNpcShop
{
public:
    cNpcShop(cPlayerInventory& inventory, cItemLedger& ledger, std::uint32_t& pending, cPlayerPurse& purse,
             ShopPointBalances points)
        : mInventory(inventory), mLedger(ledger), mPending(pending), mPurse(purse), mPoints(points)
    {
    }

    eShopSellResult Sell(const ItemRequester& requester, std::uint32_t npcId, std::uint16_t slot, std::uint16_t count,
                         cSQLPort& posts);
    // `tab`: the store's tab that lists the item (the caller found it).
    eShopBuyResult Buy(const ItemRequester& requester, std::uint32_t npcId, const NpcStoreTab& tab,
                       std::uint32_t itemId, std::uint16_t count, cSQLPort& posts);

    ShopAnswer Sold(const sItemSellRecord& record, std::uint32_t requestResult);
    ShopAnswer Bought(const sItemBuyRecord& record, std::uint32_t requestResult);

    // A new character: nothing in flight.
    void Forget()
    {
        mSlots.clear();
        mExpected.clear();
        mAdded.clear();
        mHeld = 0;
        mPointCurrency = 0;
        mPointChange = 0;
    }

private:
    // Where `count` units of the define go: its stacks topped up first, then new stacks in empty slots, passing
    // over slots already in `changes`; false when they do not all fit.
    bool Place(const ItemDefineRow& define, std::int32_t count, std::vector<cItemLedger::SlotContent>& changes) const;
    // The bag's units of a token item that may pay, and the stacks that pay `units` of them (first slots first,
    // each with the count it keeps).
    std::int64_t TokenUnits(const ItemDefineRow& token) const;
    void TakeTokens(const ItemDefineRow& token, std::int32_t units,
                    std::vector<cItemLedger::SlotContent>& changes) const;
    // The balance of a points currency (force or tarot points), and its change.
    std::uint32_t Balance(std::uint32_t currency) const;
    void SetBalance(std::uint32_t currency, std::uint32_t balance);
    // Writes the changes through the ledger with the purse's hold, and posts; the bit is set when it went. Points
    // spent are taken when it went; points earned wait for the answer.
    bool Post(std::uint32_t bit, const std::vector<cItemLedger::SlotContent>& changes, std::int64_t money,
              const cItemLedger::Post& post, std::uint32_t currency = 0, std::int64_t points = 0);
    // The answer's records against what the request left in memory; the fault when one does not match.
    ShopAnswer Answered(std::uint32_t bit, const TB_INVENTORY* records, std::uint32_t count,
                        std::uint32_t requestResult);

    cPlayerInventory& mInventory;
    cItemLedger& mLedger;
    std::uint32_t& mPending;
    cPlayerPurse& mPurse;
    ShopPointBalances mPoints;
    // The slots of the request in flight, the counts their rows must be stored with, which are new rows, and the
    // purse's hold.
    std::vector<std::uint16_t> mSlots;
    std::vector<std::int16_t> mExpected;
    std::vector<bool> mAdded;
    std::int64_t mHeld = 0;
    // The points of the request in flight: taken (negative) or due with the answer (positive).
    std::uint32_t mPointCurrency = 0;
    std::int64_t mPointChange = 0;
};
