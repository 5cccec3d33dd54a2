// The consignment agent's requests. Consigning runs GP_ITEM_AGENT_INSERT, which takes the stack out of the bag,
// and the fee through GP_CHARACTER_MONEY in one transaction; a purchase runs GP_ITEM_AGENT_UPDATE, which mails the
// stack to the buyer and the price to the seller, and the buyer's payment through GP_CHARACTER_MONEY in one
// transaction. Each change then reads the list the client shows again; every listed item is completed by the
// inventory look-up.
#include <string>

#include "GameSrv/db/ConsignRecords.h"
#include "GameSrv/db/ItemSummonRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLGameStmt.h"
#include "GameSrv/db/SQLMoneyStep.h"
#include "GameSrv/db/SQLItemCalls.h"

namespace
{
// The fee of a consignment: 500 for each day.
constexpr std::int64_t FEE_PER_DAY = 500;

// The columns stand in the order the list procedure returns them. Of the item only its idx comes
// with the row; LookUpRows fills in the rest, so item.idx has to stay in this list.
constexpr SQLField kOwnerColumns[] = {SQL_COL(ConsignOwnerRow, agentIdx), SQL_COL(ConsignOwnerRow, unitPrice),
                                      SQL_COL(ConsignOwnerRow, timeLeft), SQL_COL(ConsignOwnerRow, item.idx)};
// As the owner's columns, with the seller as the second one; the two lists can't stand in for each
// other.
constexpr SQLField kMarketColumns[] = {SQL_COL(ConsignMarketRow, agentIdx), SQL_COL(ConsignMarketRow, seller),
                                       SQL_COL(ConsignMarketRow, unitPrice), SQL_COL(ConsignMarketRow, timeLeft),
                                       SQL_COL(ConsignMarketRow, item.idx)};

// Runs further calls on the job's statement, so the list must have been read to its end before.
// The outcome of a look-up is not examined: one that fails does not stop those after it.
template <class Row>
void LookUpRows(SQLJob& job, Row* rows, std::uint32_t count)
{
    // Both bounds matter: a count above CONSIGN_PAGE_ENTRIES would otherwise walk past the rows a
    // page can hold.
    for (std::uint32_t i = 0; i < count && i < CONSIGN_PAGE_ENTRIES; ++i)
        cSQLGameStmt::ItemAgentSelectInventory(job, rows[i].item);
}

// The owner's list of a record R whose character, paging values, count and rows carry the owner list's names.
template <class R>
void OwnerList(SQLJob& job)
{
    // Built once for each record type R. The 3 is the number of parameters and must match the
    // fields of kParams.
    static const std::string kList = SQLCallText("GP_ITEM_AGENT_SELECT_BY_OWNER", 3);
    // The page goes both ways: the procedure may answer with another page than the one asked for.
    static constexpr SQLField kParams[] = {SQL_IN(R, characterIdx), SQL_INOUT(R, page), SQL_OUT(R, pages)};
    static constexpr SQLRowSet kRows = SQL_ROWS(R, count, offsetof(R, rows), ConsignOwnerRow,
                                                std::span<const SQLField>(kOwnerColumns), CONSIGN_PAGE_ENTRIES);
    auto& record = *reinterpret_cast<R*>(job.record);
    // A list that fails leaves a count of 0, not the number the record held before.
    record.count = 0;
    // ODBC bindings outlast the execution they were made for, so those of the change that ran
    // before on this statement have to go first.
    job.statement.ClearBindings();
    if (SQL_SUCCEEDED(RunProcedure(job.statement, kList.c_str(), job.record, kParams, kRows, job.offset)))
        LookUpRows(job, record.rows, record.count);
}

// The market search of a purchase, as 0x207F runs it.
void MarketSearch(SQLJob& job)
{
    using U = sItemAgentUpdateRecord;
    static const std::string kSearch = SQLCallText("GP_ITEM_AGENT_SELECT_BY_ALL", 10);
    // These ten fields repeat, in the same order, those of the GP_ITEM_AGENT_SELECT_BY_ALL entry
    // in ConsignRequests. A new parameter has to be added in both places and to the count in
    // kSearch.
    static constexpr SQLField kParams[] = {
        SQL_INOUT(U, search.page),      SQL_OUT(U, search.pages),      SQL_IN(U, search.kind),
        SQL_IN(U, search.name).NullIfEmpty(), SQL_IN(U, search.sort), SQL_IN(U, search.level),
        SQL_IN(U, search.filters[0]),   SQL_IN(U, search.filters[1]),  SQL_IN(U, search.filters[2]),
        SQL_IN(U, search.filters[3])};
    static constexpr SQLRowSet kRows = SQL_ROWS(U, count, offsetof(U, rows), ConsignMarketRow,
                                                std::span<const SQLField>(kMarketColumns), CONSIGN_PAGE_ENTRIES);
    auto& record = *reinterpret_cast<U*>(job.record);
    record.count = 0;
    job.statement.ClearBindings();
    if (SQL_SUCCEEDED(RunProcedure(job.statement, kSearch.c_str(), job.record, kParams, kRows, job.offset)))
        LookUpRows(job, record.rows, record.count);
}

// The entry, then its fee; a refused entry pays nothing. The owner's list follows a stored one.
SQLRETURN Insert(const SQLRequest& request, SQLJob& job)
{
    auto& record = *reinterpret_cast<sItemAgentInsertRecord*>(job.record);
    SQLRETURN result = RunDeclared(request, job);
    // Two kinds of failure: the call itself, or a refusal the procedure reports in the record. A
    // refusal returns the successful outcome of the call, and the requester finds the reason in
    // record.result.
    if (!SQL_SUCCEEDED(result) || record.result != 0)
        return result;
    // The amount is negative because it is taken from the character. Whole days count: 72 hours
    // give 3 days and -1500, while 30 hours give 1 day and -500.
    result = PayCharacterMoney(job, record.characterIdx, -FEE_PER_DAY * (record.hours / 24));
    // The entry is already written at this point, so a failed payment has to be returned as the
    // request's outcome for the transaction to cover both.
    if (!SQL_SUCCEEDED(result))
        return result;
    cSQLGameStmt::ItemAgentSelectInventory(job, record.item);
    OwnerList<sItemAgentInsertRecord>(job);
    // This is the payment's outcome. A failed list does not turn a stored and paid entry into a
    // failure.
    return result;
}

// The entry back into the bag with its row read back, then the owner's list.
SQLRETURN Delete(const SQLRequest& request, SQLJob& job)
{
    auto& record = *reinterpret_cast<sItemAgentDeleteRecord*>(job.record);
    // Cleared first, because the procedure may bring no row and the record would then keep the
    // item the requester wrote.
    record.item = TB_INVENTORY{};
    SQLRETURN result = SQL_ERROR;
    {
        // The block ends the call object before OwnerList runs its own procedure on the same
        // statement.
        cSQLCall call(job.statement, job.record);
        result = call.Start(request.callText, request.params, false);
        if (!SQL_SUCCEEDED(result))
            return result;
        const SQLRETURN row = call.FetchRow(cSQLGameStmt::InventoryRowColumns(), reinterpret_cast<char*>(&record.item));
        // No row is accepted here; the procedure's result, checked below, tells whether the entry
        // was taken back.
        if (!SQL_SUCCEEDED(row) && row != SQL_NO_DATA)
            return row;
        // The remaining results are read before record.result is looked at, since an ODBC driver
        // may fill output parameters only after the last result set.
        result = call.Drain(result);
    }
    if (!SQL_SUCCEEDED(result) || record.result != 0)
        return result;
    OwnerList<sItemAgentDeleteRecord>(job);
    return result;
}

// The purchase, then the buyer's payment; the search follows a stored one, and the two records are completed
// whatever the search's outcome.
SQLRETURN Update(const SQLRequest& request, SQLJob& job)
{
    auto& record = *reinterpret_cast<sItemAgentUpdateRecord*>(job.record);
    SQLRETURN result = RunDeclared(request, job);
    if (!SQL_SUCCEEDED(result) || record.result != 0)
        return result;
    // The price is widened to 64 bits before the sign is turned, so the negation can't overflow or
    // wrap in a narrower type. A price of 2000 is paid as -2000.
    result = PayCharacterMoney(job, record.characterIdx, -std::int64_t{record.price});
    if (!SQL_SUCCEEDED(result))
        return result;
    MarketSearch(job);
    // The idx of both records comes from the output parameters of GP_ITEM_AGENT_UPDATE, so these
    // look-ups can only follow a stored purchase.
    cSQLGameStmt::ItemAgentSelectInventory(job, record.sold);
    cSQLGameStmt::ItemAgentSelectInventory(job, record.bought);
    return result;
}

// A list: its rows, each item completed.
template <class R>
SQLRETURN ListSelect(const SQLRequest& request, SQLJob& job)
{
    auto& record = *reinterpret_cast<R*>(job.record);
    // RunDeclared may fail before it reads a row; the count then has to say that the page is
    // empty.
    record.count = 0;
    const SQLRETURN result = RunDeclared(request, job);
    if (SQL_SUCCEEDED(result))
        LookUpRows(job, record.rows, record.count);
    return result;
}

// The agent summoned by item: the owner's first page, then the item's unit used.
SQLRETURN SummonAgent(const SQLRequest& request, SQLJob& job)
{
    // The list runs first, as the argument, and its outcome is handed to ListThenUse along with
    // the job.
    return ListThenUse<sItemSummonAgentRecord>(ListSelect<sItemSummonAgentRecord>(request, job), job);
}
} // namespace

std::vector<SQLRequest> ConsignRequests()
{
    using Check = sItemAgentCheckRecord;
    using Owner = sItemAgentOwnerRecord;
    using Ins = sItemAgentInsertRecord;
    using Del = sItemAgentDeleteRecord;
    using Upd = sItemAgentUpdateRecord;
    using Select = sItemAgentSelectRecord;
    using Name = sItemAgentByNameRecord;
    using Type = sItemAgentByTypeRecord;
    using All = sItemAgentByAllRecord;
    using Summon = sItemSummonAgentRecord;
    // Both spans view constant arrays of static lifetime, so the returned requests may keep them
    // after this function ends.
    const auto owner = std::span<const SQLField>(kOwnerColumns);
    const auto market = std::span<const SQLField>(kMarketColumns);
    // The check, the three changes and the summon are declared transactions; the plain lists pass
    // 0. Every list entry names ListSelect for its own record type, and the summon reaches it
    // through SummonAgent; without it the rows would carry only the idx of their items. The record
    // type in the fields, the row set and the function must be the same one, as the function casts
    // the job's record to it.
    return {
        {SQL_GAME_PROCESS_ITEM_AGENT_CHECK, "GP_ITEM_AGENT_CHECK",
         SQL_FIELDS(SQL_IN(Check, characterIdx), SQL_OUT(Check, returned), SQL_OUT(Check, nextMs),
                    SQL_OUT(Check, result)),
         SQL_TRANSACTION},
        {SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_OWNER, "GP_ITEM_AGENT_SELECT_BY_OWNER",
         SQL_FIELDS(SQL_IN(Owner, characterIdx), SQL_INOUT(Owner, page), SQL_OUT(Owner, pages)), 0,
         SQL_ROWS(Owner, count, offsetof(Owner, rows), ConsignOwnerRow, owner, CONSIGN_PAGE_ENTRIES), {},
         ListSelect<Owner>},
        {SQL_GAME_PROCESS_ITEM_AGENT_INSERT, "GP_ITEM_AGENT_INSERT",
         SQL_FIELDS(SQL_IN(Ins, characterIdx), SQL_IN(Ins, item.idx), SQL_IN(Ins, hours), SQL_OUT(Ins, nextMs),
                    SQL_IN(Ins, unitPrice), SQL_OUT(Ins, result)),
         SQL_TRANSACTION, {}, {}, Insert},
        {SQL_GAME_PROCESS_ITEM_AGENT_DELETE, "GP_ITEM_AGENT_DELETE",
         SQL_FIELDS(SQL_IN(Del, agentIdx), SQL_IN(Del, characterIdx), SQL_IN(Del, slot), SQL_OUT(Del, result)),
         SQL_TRANSACTION, {}, {}, Delete},
        {SQL_GAME_PROCESS_ITEM_AGENT_UPDATE, "GP_ITEM_AGENT_UPDATE",
         SQL_FIELDS(SQL_IN(Upd, characterIdx), SQL_IN(Upd, agentIdx), SQL_IN(Upd, slot), SQL_OUT(Upd, price),
                    SQL_OUT(Upd, result), SQL_OUT(Upd, sellerIdx), SQL_OUT(Upd, sold.idx), SQL_OUT(Upd, bought.idx)),
         SQL_TRANSACTION, {}, {}, Update},
        {SQL_GAME_PROCESS_ITEM_AGENT_SELECT, "GP_ITEM_AGENT_SELECT",
         SQL_FIELDS(SQL_INOUT(Select, page), SQL_OUT(Select, pages), SQL_IN(Select, filters[0]),
                    SQL_IN(Select, filters[1]), SQL_IN(Select, filters[2]), SQL_IN(Select, filters[3]),
                    SQL_IN(Select, filters[4])),
         0, SQL_ROWS(Select, count, offsetof(Select, rows), ConsignMarketRow, market, CONSIGN_PAGE_ENTRIES), {},
         ListSelect<Select>},
        {SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_NAME, "GP_ITEM_AGENT_SELECT_BY_NAME",
         SQL_FIELDS(SQL_INOUT(Name, page), SQL_OUT(Name, pages), SQL_IN(Name, kind), SQL_IN(Name, name).NullIfEmpty(),
                    SQL_IN(Name, filters[0]), SQL_IN(Name, filters[1]), SQL_IN(Name, filters[2]),
                    SQL_IN(Name, filters[3])),
         0, SQL_ROWS(Name, count, offsetof(Name, rows), ConsignMarketRow, market, CONSIGN_PAGE_ENTRIES), {},
         ListSelect<Name>},
        {SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_TYPE, "GP_ITEM_AGENT_SELECT_BY_TYPE",
         SQL_FIELDS(SQL_INOUT(Type, page), SQL_OUT(Type, pages), SQL_IN(Type, kind), SQL_IN(Type, grade),
                    SQL_IN(Type, level), SQL_IN(Type, filters[0]), SQL_IN(Type, filters[1]),
                    SQL_IN(Type, filters[2]), SQL_IN(Type, filters[3])),
         0, SQL_ROWS(Type, count, offsetof(Type, rows), ConsignMarketRow, market, CONSIGN_PAGE_ENTRIES), {},
         ListSelect<Type>},
        {SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_ALL, "GP_ITEM_AGENT_SELECT_BY_ALL",
         SQL_FIELDS(SQL_INOUT(All, search.page), SQL_OUT(All, search.pages), SQL_IN(All, search.kind),
                    SQL_IN(All, search.name).NullIfEmpty(), SQL_IN(All, search.sort), SQL_IN(All, search.level),
                    SQL_IN(All, search.filters[0]), SQL_IN(All, search.filters[1]), SQL_IN(All, search.filters[2]),
                    SQL_IN(All, search.filters[3])),
         0, SQL_ROWS(All, count, offsetof(All, rows), ConsignMarketRow, market, CONSIGN_PAGE_ENTRIES), {},
         ListSelect<All>},
        {SQL_GAME_PROCESS_ITEM_SUMMON_AGENT, "GP_ITEM_AGENT_SELECT_BY_OWNER",
         SQL_FIELDS(SQL_IN(Summon, characterIdx), SQL_INOUT(Summon, page), SQL_OUT(Summon, pages)), SQL_TRANSACTION,
         SQL_ROWS(Summon, count, offsetof(Summon, rows), ConsignOwnerRow, owner, CONSIGN_PAGE_ENTRIES), {},
         SummonAgent},
    };
}
