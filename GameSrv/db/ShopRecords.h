#pragma once
// The NPC shop's requests: a sale (0x206C GP_ITEM_SELL) and a purchase (0x206D GP_ITEM_BUY), each one transaction
// of its inventory records and, when the price is money, the purse's change. Shared by the catalogue, the shop,
// its answers and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLRecordOf.h"

// Every bag slot, the special bag's included: no request changes more records.
inline constexpr std::uint32_t SHOP_MAX_RECORDS = 125;

// The currencies of an item's shop price; any other value is the item id of a token item paid as items.
enum eShopCurrency : std::uint32_t
{
    SHOP_CURRENCY_NONE = 0,
    SHOP_CURRENCY_MONEY = 1,
    SHOP_CURRENCY_FORCE = 2,
    SHOP_CURRENCY_TAROT = 3,
};

#pragma pack(push, 1)

// 0x206C: the sold stack first, its count the units sold as a negative number, then the token stacks the sale
// fills (whole counts; idx 0x7FFFFFFF for a new stack). The procedure answers each record's idx and count as
// stored (count 0: the row went).
struct sItemSellRecord
{
    std::int32_t characterIdx;
    std::uint32_t npcId;
    std::uint32_t currency;
    std::uint32_t price; // money, force or tarot points the sale pays; 0 for tokens
    std::uint32_t count;
    TB_INVENTORY items[SHOP_MAX_RECORDS];
};
static_assert(offsetof(sItemSellRecord, items) == 20);

// 0x206D: the stacks the purchase fills (whole counts), then for a token payment the token stacks it takes
// (their counts after the payment). Answered as the sale is.
struct sItemBuyRecord
{
    std::int32_t characterIdx;
    std::uint32_t npcId;
    std::uint32_t currency;
    std::int32_t price; // minus the price
    std::uint8_t tabMark;
    std::uint8_t unused17[3];
    std::uint32_t count;
    TB_INVENTORY items[SHOP_MAX_RECORDS];
};
static_assert(offsetof(sItemBuyRecord, items) == 24);

// GP_ITEM_SHOP_POINTS: a price in force or tarot points, a step of the sale's or purchase's transaction.
struct sShopPointsRecord
{
    std::int32_t characterIdx;
    std::uint32_t currency;
    std::int64_t amount; // earned (positive) or spent (negative)
    std::int32_t result; // 0 changed, 1 the balance cannot take it
};
static_assert(sizeof(sShopPointsRecord) == 20 && offsetof(sShopPointsRecord, amount) == 8);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_ITEM_SELL, sItemSellRecord);
SQL_RECORD(SQL_GAME_PROCESS_ITEM_BUY, sItemBuyRecord);
