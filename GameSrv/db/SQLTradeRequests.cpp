// The NPC shop's sale and purchase and the exchange between two characters. Each runs its inventory records (one
// call per record) and the purses' changes through GP_CHARACTER_MONEY, all in one transaction: a purse that cannot
// pay or a record that does not match rolls every row and purse back.
#include <string>

#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/db/ExchangeRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/ShopRecords.h"

SQLRETURN PayMoney(SQLJob& job, std::int32_t characterIdx, std::int64_t amount)
{
    static const std::string kMoney = SQLCallText("GP_CHARACTER_MONEY", 3);
    static constexpr SQLField kMoneyParams[] = {SQL_IN(sCharacterMoneyRecord, characterIdx),
                                                SQL_IN(sCharacterMoneyRecord, amount),
                                                SQL_OUT(sCharacterMoneyRecord, result)};
    sCharacterMoneyRecord money{};
    money.characterIdx = characterIdx;
    money.amount = amount;
    money.result = -1;
    job.statement.ClearBindings();
    const SQLRETURN paid =
        RunProcedure(job.statement, kMoney.c_str(), reinterpret_cast<char*>(&money), kMoneyParams);
    return SQL_SUCCEEDED(paid) && money.result != 0 ? SQL_ERROR : paid;
}

namespace
{
using Sell = sItemSellRecord;
using Buy = sItemBuyRecord;

// The records first, then the price the NPC pays.
SQLRETURN ItemSell(const SQLRequest& request, SQLJob& job)
{
    const SQLRETURN items = RunDeclared(request, job);
    const auto& record = *reinterpret_cast<const Sell*>(job.record);
    if (!SQL_SUCCEEDED(items) || record.currency != SHOP_CURRENCY_MONEY || record.price == 0)
        return items;
    return PayMoney(job, record.characterIdx, record.price);
}

// The price first (a purse that cannot pay stops the purchase), then the records.
SQLRETURN ItemBuy(const SQLRequest& request, SQLJob& job)
{
    const auto& record = *reinterpret_cast<const Buy*>(job.record);
    if (record.currency == SHOP_CURRENCY_MONEY && record.price != 0)
    {
        const SQLRETURN paid = PayMoney(job, record.characterIdx, record.price);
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
            result = PayMoney(job, half.characterIdx, half.moneyChange);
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
    return {
        {SQL_GAME_PROCESS_ITEM_SELL, "GP_ITEM_SELL", kSellParams, SQL_TRANSACTION, {}, {}, ItemSell, {},
         SQLEntrySet{offsetof(Sell, count), SQL_FIELD_U32, offsetof(Sell, items), sizeof(TB_INVENTORY)}},
        {SQL_GAME_PROCESS_ITEM_BUY, "GP_ITEM_BUY", kBuyParams, SQL_TRANSACTION, {}, {}, ItemBuy, {},
         SQLEntrySet{offsetof(Buy, count), SQL_FIELD_U32, offsetof(Buy, items), sizeof(TB_INVENTORY)}},
        {SQL_GAME_PROCESS_ITEM_EXCHANGE, "GP_ITEM_EXCHANGE", kExchangeParams, SQL_TRANSACTION, {}, {}, ItemExchange, {},
         SQLEntrySet{offsetof(ExchangeHalf, count), SQL_FIELD_U32, offsetof(ExchangeHalf, items),
                     sizeof(TB_INVENTORY)}},
    };
}
