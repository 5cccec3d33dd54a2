// The tarot's spreads, results and payments and the fortune's load and save. A spread runs its procedure once per
// card; every call that succeeds (with information or not) counts, so all ten cards are read or the request fails.
// A payment moves both purses through GP_CHARACTER_MONEY and the reader's reading item in one transaction.
#include <cstring>
#include <string>
#include <utility>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLMoneyStep.h"
#include "GameSrv/db/TarotRecords.h"

namespace
{
using Spread = sTarotSpreadRecord;
using Call = TarotSpreadCall;
using Result = sTarotResultRecord;
using Fortune = sFortuneSelectRecord;
using FortuneUpdate = sFortuneUpdateRecord;
using Pay = sTarotPayRecord;

// Works on a local copy of the record and writes it back only after the last card. A failure at
// any card therefore leaves job.record as it was posted, with no partial total in it.
SQLRETURN SpreadValue(const SQLRequest&, SQLJob& job)
{
    static const std::string kCall = SQLCallText("GP_ITEM_SPREAD_VALUE", 4);
    static constexpr SQLField kCallParams[] = {SQL_IN(Call, spreadValue), SQL_IN(Call, position),
                                               SQL_IN(Call, orientation), SQL_INOUT(Call, value)};
    Spread spread;
    std::memcpy(&spread, job.record, sizeof(spread));
    // The posted total is discarded, since the sum is built from the returned values alone:
    // returns of 3, -1 and 4 would add up to 6.
    spread.total = 0;
    SQLRETURN result = SQL_SUCCESS;
    for (std::uint32_t n = 0; n < TAROT_SPREAD_CARDS; ++n)
    {
        TarotSpreadCard& card = spread.cards[n];
        // Positions count from 1, so cards[0] is sent as position 1 and cards[9] as position 10.
        // The card's value goes in through the same field that brings the procedure's value back.
        Call call{spread.spreadValue, static_cast<std::int32_t>(n + 1), static_cast<std::uint8_t>(card.orientation),
                  card.value};
        // The parameters are bound to this pass's call, a new local for each card, so the bindings
        // of the card before must go first.
        job.statement.ClearBindings();
        result = RunProcedure(job.statement, kCall.c_str(), reinterpret_cast<char*>(&call), kCallParams);
        if (!SQL_SUCCEEDED(result))
            return result;
        // The returned value replaces the posted one, so value and returned are equal in the
        // answer.
        card.value = call.value;
        card.returned = call.value;
        spread.total += call.value;
    }
    std::memcpy(job.record, &spread, sizeof(spread));
    // This is the last card's code; information reported by an earlier card is not carried over.
    return result;
}

// The reader is paid, the seeker pays, then the reading item's unit goes.
SQLRETURN TarotPay(const SQLRequest& request, SQLJob& job)
{
    const auto& record = *reinterpret_cast<const Pay*>(job.record);
    // Copied out of the packed record.
    const std::int32_t readerIdx = record.readerIdx, seekerIdx = record.seekerIdx;
    // Widened to a signed 64-bit value before it is negated below. Negating the record's unsigned
    // 32-bit price would wrap: 100 would become 4294967196 instead of -100.
    const std::int64_t price = record.price;
    // A free reading skips both purses but still runs the declared procedure, so the item step
    // happens at any price.
    if (price != 0)
        for (const auto& [characterIdx, amount] : {std::pair{readerIdx, price}, std::pair{seekerIdx, -price}})
        {
            const SQLRETURN paid = PayCharacterMoney(job, characterIdx, amount);
            if (!SQL_SUCCEEDED(paid))
                return paid;
            // Drops the purse call's parameters so that the next purse change, or the declared
            // call after the loop, binds to an empty statement.
            job.statement.ClearBindings();
        }
    return RunDeclared(request, job);
}

// Declares no parameters or columns, because SpreadValue binds its own for every card. The codes
// differ only in number and share one handler.
SQLRequest SpreadRequest(std::uint32_t code)
{
    SQLRequest request{code, "GP_ITEM_SPREAD_VALUE"};
    request.handler = SpreadValue;
    return request;
}

// Gives each of the three result codes the same declaration: two inputs, and one row whose three
// columns fill influences in order.
SQLRequest ResultRequest(std::uint32_t code)
{
    static constexpr SQLField kParams[] = {SQL_IN(Result, offeringIdx), SQL_IN(Result, value)};
    static constexpr SQLField kColumns[] = {SQL_COL(Result, influences[0]), SQL_COL(Result, influences[1]),
                                            SQL_COL(Result, influences[2])};
    return {code, "GP_ITEM_TAROT_RESULT", kParams, 0, {}, kColumns};
}
} // namespace

std::vector<SQLRequest> TarotRequests()
{
    static constexpr SQLField kFortuneParams[] = {SQL_IN(Fortune, characterIdx)};
    static constexpr SQLField kFortuneColumns[] = {
        SQL_COL(Fortune, times[0]), SQL_COL(Fortune, times[1]), SQL_COL(Fortune, times[2]),
        SQL_COL(Fortune, times[3]), SQL_COL(Fortune, times[4]), SQL_COL(Fortune, text),
        SQL_COL(Fortune, value112)};
    static constexpr SQLField kUpdateParams[] = {
        SQL_IN(FortuneUpdate, fortune.characterIdx), SQL_IN(FortuneUpdate, fortune.times[0]),
        SQL_IN(FortuneUpdate, fortune.times[1]),     SQL_IN(FortuneUpdate, fortune.times[2]),
        SQL_IN(FortuneUpdate, fortune.times[3]),     SQL_IN(FortuneUpdate, fortune.times[4]),
        SQL_IN(FortuneUpdate, fortune.text),         SQL_IN(FortuneUpdate, fortune.value112),
        SQL_OUT(FortuneUpdate, result)};
    // Neither the price nor the seeker is bound here, as TarotPay has already settled both through
    // the purse calls. The count is output only: the procedure reports the units left and is not
    // told the earlier number.
    static constexpr SQLField kPayParams[] = {SQL_IN(Pay, reading.idx), SQL_IN(Pay, readerIdx),
                                              SQL_OUT(Pay, reading.count), SQL_OUT(Pay, result)};
    // The payment is the one entry here marked SQL_TRANSACTION, since its handler can make three
    // calls that must stand or fall together.
    return {
        {SQL_GAME_PROCESS_TAROT_PAY, "GP_TAROT_PAY", kPayParams, SQL_TRANSACTION, {}, {}, TarotPay},
        SpreadRequest(SQL_GAME_PROCESS_ITEM_SPREAD_VALUE),
        SpreadRequest(SQL_GAME_PROCESS_ITEM_SPREAD_VALUE2),
        SpreadRequest(SQL_GAME_PROCESS_ITEM_SPREAD_VALUE3),
        ResultRequest(SQL_GAME_PROCESS_ITEM_TAROT_RESULT),
        ResultRequest(SQL_GAME_PROCESS_ITEM_TAROT_RESULT2),
        ResultRequest(SQL_GAME_PROCESS_ITEM_TAROT_RESULT3),
        {SQL_GAME_PROCESS_FORTUNE_SELECT, "GP_FORTUNE_SELECT", kFortuneParams, 0, {}, kFortuneColumns},
        {SQL_GAME_PROCESS_FORTUNE_UPDATE, "GP_FORTUNE_UPDATE", kUpdateParams},
    };
}
