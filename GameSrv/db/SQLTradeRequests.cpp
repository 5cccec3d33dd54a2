// The NPC shop's sale and purchase, the exchange between two characters and the stall purchase. Each runs its
// inventory records (one call per record) and the purses' changes through GP_CHARACTER_MONEY (a shop price in
// points through GP_ITEM_SHOP_POINTS), all in one transaction: a purse or balance that cannot pay or a record that
// does not match rolls every row, purse and balance back.
#include <string>
#include <utility>

#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/db/ExchangeRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLMoneyStep.h"
#include "GameSrv/db/ShopRecords.h"
#include "GameSrv/db/StallRecords.h"

namespace
{
using Sell = sItemSellRecord;
using Buy = sItemBuyRecord;

// A shop price in money or points as a step of the request's transaction; token prices are the records.
SQLRETURN PayShopPrice(SQLJob& job, std::int32_t characterIdx, std::uint32_t currency, std::int64_t amount)
{
    if (currency == SHOP_CURRENCY_MONEY)
        return PayCharacterMoney(job, characterIdx, amount);
    using Points = sShopPointsRecord;
    static const std::string kPoints = SQLCallText("GP_ITEM_SHOP_POINTS", 4);
    static constexpr SQLField kPointsParams[] = {SQL_IN(Points, characterIdx), SQL_IN(Points, currency),
                                                 SQL_IN(Points, amount), SQL_OUT(Points, result)};
    Points points{characterIdx, currency, amount, -1};
    job.statement.ClearBindings();
    const SQLRETURN paid =
        RunProcedure(job.statement, kPoints.c_str(), reinterpret_cast<char*>(&points), kPointsParams);
    return SQL_SUCCEEDED(paid) && points.result != 0 ? SQL_ERROR : paid;
}

bool IsPaidInValue(std::uint32_t currency)
{
    return currency == SHOP_CURRENCY_MONEY || currency == SHOP_CURRENCY_FORCE || currency == SHOP_CURRENCY_TAROT;
}

// The records first, then the price the NPC pays.
SQLRETURN ItemSell(const SQLRequest& request, SQLJob& job)
{
    const SQLRETURN items = RunDeclared(request, job);
    const auto& record = *reinterpret_cast<const Sell*>(job.record);
    if (!SQL_SUCCEEDED(items) || !IsPaidInValue(record.currency) || record.price == 0)
        return items;
    return PayShopPrice(job, record.characterIdx, record.currency, record.price);
}

// The price first (a purse or balance that cannot pay stops the purchase), then the records.
SQLRETURN ItemBuy(const SQLRequest& request, SQLJob& job)
{
    const auto& record = *reinterpret_cast<const Buy*>(job.record);
    if (IsPaidInValue(record.currency) && record.price != 0)
    {
        const SQLRETURN paid = PayShopPrice(job, record.characterIdx, record.currency, record.price);
        if (!SQL_SUCCEEDED(paid))
            return paid;
        job.statement.ClearBindings();
    }
    return RunDeclared(request, job);
}
// Each half in turn: the receiver's purse change, then the records it receives. The declaration's fields are the
// half's.
SQLRETURN ItemExchange(const SQLRequest& request, SQLJob& job)
{
    auto& record = *reinterpret_cast<sItemExchangeRecord*>(job.record);
    SQLRETURN result = SQL_SUCCESS;
    for (ExchangeHalf& half : record.half)
    {
        if (half.moneyChange != 0)
        {
            result = PayCharacterMoney(job, half.characterIdx, half.moneyChange);
            if (!SQL_SUCCEEDED(result))
                return result;
            job.statement.ClearBindings();
        }
        std::uint32_t length = sizeof(half);
        SQLJob halfJob{job.statement, reinterpret_cast<char*>(&half), length};
        result = RunDeclared(request, halfJob);
        if (!SQL_SUCCEEDED(result))
            return result;
        job.statement.ClearBindings();
    }
    return result;
}

// The seller is paid, the buyer pays (a purse that cannot stops the sale), then the units move.
SQLRETURN StallSellGet(const SQLRequest& request, SQLJob& job)
{
    const auto& record = *reinterpret_cast<const sStallSellGetRecord*>(job.record);
    // Copied out of the packed record.
    const std::int32_t sellerIdx = record.sellerIdx, buyerIdx = record.buyerIdx;
    const std::int64_t price = record.price, buyerMoney = record.buyerMoney;
    for (const auto& [characterIdx, amount] : {std::pair{sellerIdx, price}, std::pair{buyerIdx, buyerMoney}})
    {
        const SQLRETURN paid = PayCharacterMoney(job, characterIdx, amount);
        if (!SQL_SUCCEEDED(paid))
            return paid;
        job.statement.ClearBindings();
    }
    return RunDeclared(request, job);
}
} // namespace

std::vector<SQLRequest> TradeRequests()
{
    // Per record: the character, the row (0x7FFFFFFF: a new one) and its count as stored, the item, the slot and
    // the seal byte.
    static constexpr SQLField kSellParams[] = {
        SQL_IN(Sell, characterIdx),           SQL_INOUT(TB_INVENTORY, idx).FromEntry(),
        SQL_IN(TB_INVENTORY, itemId).FromEntry(), SQL_INOUT(TB_INVENTORY, count).FromEntry(),
        SQL_IN(TB_INVENTORY, slot).FromEntry(),   SQL_IN(TB_INVENTORY, value41).FromEntry()};
    static constexpr SQLField kBuyParams[] = {
        SQL_IN(Buy, characterIdx),            SQL_INOUT(TB_INVENTORY, idx).FromEntry(),
        SQL_IN(TB_INVENTORY, itemId).FromEntry(), SQL_INOUT(TB_INVENTORY, count).FromEntry(),
        SQL_IN(TB_INVENTORY, slot).FromEntry(),   SQL_IN(TB_INVENTORY, value41).FromEntry()};
    static constexpr SQLField kExchangeParams[] = {
        SQL_IN(ExchangeHalf, characterIdx), SQL_IN(ExchangeHalf, otherIdx), SQL_IN(TB_INVENTORY, idx).FromEntry(),
        SQL_IN(TB_INVENTORY, slot).FromEntry()};
    using Stall = sStallSellGetRecord;
    static constexpr SQLField kStallParams[] = {SQL_IN(Stall, sold.idx),     SQL_IN(Stall, buyerIdx),
                                                SQL_INOUT(Stall, bought.idx), SQL_IN(Stall, bought.slot),
                                                SQL_IN(Stall, bought.count), SQL_OUT(Stall, result)};
    static constexpr SQLField kStallColumns[] = {SQL_COL(Stall, sold.count), SQL_COL(Stall, sold.useMark)};
    return {
        {SQL_GAME_PROCESS_ITEM_SELL, "GP_ITEM_SELL", kSellParams, SQL_TRANSACTION, {}, {}, ItemSell, {},
         SQLEntrySet{offsetof(Sell, count), SQL_FIELD_U32, offsetof(Sell, items), sizeof(TB_INVENTORY)}},
        {SQL_GAME_PROCESS_ITEM_BUY, "GP_ITEM_BUY", kBuyParams, SQL_TRANSACTION, {}, {}, ItemBuy, {},
         SQLEntrySet{offsetof(Buy, count), SQL_FIELD_U32, offsetof(Buy, items), sizeof(TB_INVENTORY)}},
        {SQL_GAME_PROCESS_ITEM_EXCHANGE, "GP_ITEM_EXCHANGE", kExchangeParams, SQL_TRANSACTION, {}, {}, ItemExchange, {},
         SQLEntrySet{offsetof(ExchangeHalf, count), SQL_FIELD_U32, offsetof(ExchangeHalf, items),
                     sizeof(TB_INVENTORY)}},
        {SQL_GAME_PROCESS_STALL_SELL_GET, "GP_STALL_SELL_GET", kStallParams, SQL_TRANSACTION, {}, kStallColumns,
         StallSellGet},
    };
}
