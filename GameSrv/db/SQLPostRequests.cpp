// The mailbox's requests. A written mail runs GP_POST_INSERT, which takes the attached rows and the money out of
// the sender, and the postage through GP_CHARACTER_MONEY in one transaction; a download runs GP_POST_UPDATE and
// the money it took into the receiver's purse in one transaction. Lists complete every attached item with the
// inventory look-up.
#include <string>

#include "GameSrv/db/ItemSummonRecords.h"
#include "GameSrv/db/PostRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLGameStmt.h"
#include "GameSrv/db/SQLMoneyStep.h"
#include "GameSrv/db/SQLItemCalls.h"

namespace
{
// Builds the catalogue entries of the mailbox and supplies the handlers for those that need more
// than one call. PostRequests ties each code to a procedure, its parameters and, where rows come
// back, a row set. A handler runs that declared call first and then goes on with the same
// statement; what the call wrote into the posted record (result, money, rows) decides and feeds
// the next step. The columns below are matched by position with the result set, and of an attached
// item only idx is read there.
constexpr SQLField kPostColumns[] = {
    SQL_COL(PostRow, postIdx),    SQL_COL(PostRow, sentAt),    SQL_COL(PostRow, value20),
    SQL_COL(PostRow, kind),       SQL_COL(PostRow, status),    SQL_COL(PostRow, senderIdx),
    SQL_COL(PostRow, sender),     SQL_COL(PostRow, title),     SQL_COL(PostRow, body),
    SQL_COL(PostRow, value428),   SQL_COL(PostRow, value432),  SQL_COL(PostRow, item1.idx),
    SQL_COL(PostRow, value484),   SQL_COL(PostRow, item2.idx), SQL_COL(PostRow, item3.idx),
    SQL_COL(PostRow, item4.idx),  SQL_COL(PostRow, money),     SQL_COL(PostRow, status2),
};

// Fills in the four item records of each mail, of which the list call has read only idx. It works
// on the job's statement, so the list has to be fetched before it starts.
void LookUpRows(SQLJob& job, PostRow* rows, std::uint32_t count)
{
    // The second bound keeps the walk inside the page whatever count says; three mails make twelve
    // look-ups.
    for (std::uint32_t i = 0; i < count && i < POST_PAGE_MAILS; ++i)
        for (TB_INVENTORY* item : {&rows[i].item1, &rows[i].item2, &rows[i].item3, &rows[i].item4})
            cSQLGameStmt::ItemAgentSelectInventory(job, *item);
}

// R is the posted record and must have count and rows, so the mailbox opened directly and the one
// summoned by item share this body.
template <class R>
SQLRETURN PostSelect(const SQLRequest& request, SQLJob& job)
{
    const SQLRETURN result = RunDeclared(request, job);
    auto& record = *reinterpret_cast<R*>(job.record);
    // count and rows describe a page only after the call has succeeded.
    if (SQL_SUCCEEDED(result))
        LookUpRows(job, record.rows, record.count);
    return result;
}

// The mailbox summoned by item: its first page, then the item's unit used.
SQLRETURN SummonPost(const SQLRequest& request, SQLJob& job)
{
    // Cleared before the call, so the posted value is not taken for a number of rows read.
    reinterpret_cast<sItemSummonPostRecord*>(job.record)->count = 0;
    return ListThenUse<sItemSummonPostRecord>(PostSelect<sItemSummonPostRecord>(request, job), job);
}

// The mail, then the postage the sender pays; a refused mail pays nothing.
SQLRETURN PostInsert(const SQLRequest& request, SQLJob& job)
{
    const SQLRETURN result = RunDeclared(request, job);
    const auto& record = *reinterpret_cast<const sPostInsertRecord*>(job.record);
    // A refusal is a call that succeeded with a result other than 0, so both are tested. A mail
    // without a fee ends here too.
    if (!SQL_SUCCEEDED(result) || record.result != 0 || record.fee <= 0)
        return result;
    job.statement.ClearBindings();
    // The fee is widened to 64 bits before its sign is turned: a fee of 500 is passed as -500,
    // which takes it from the sender.
    return PayCharacterMoney(job, record.senderIdx, -std::int64_t{record.fee});
}

// The attachments, then the money they carried into the purse.
SQLRETURN PostUpdate(const SQLRequest& request, SQLJob& job)
{
    static const std::string kMoney = SQLCallText("GP_CHARACTER_MONEY", 3);
    static constexpr SQLField kMoneyParams[] = {SQL_IN(sPostUpdateRecord, characterIdx),
                                                SQL_IN(sPostUpdateRecord, money),
                                                SQL_OUT(sPostUpdateRecord, result)};
    const SQLRETURN result = RunDeclared(request, job);
    const auto& record = *reinterpret_cast<const sPostUpdateRecord*>(job.record);
    // money goes in and comes back, so the amount tested is the one GP_POST_UPDATE left in the
    // record. Below 1 there is nothing to add to the purse.
    if (!SQL_SUCCEEDED(result) || record.result != 0 || record.money < 1)
        return result;
    job.statement.ClearBindings();
    // This call has the same result member as its output, so its answer takes the place of the 0
    // from the first call.
    return RunProcedure(job.statement, kMoney.c_str(), job.record, kMoneyParams);
}

// One execution of GP_POST_DELETE.
struct DeleteOne
{
    // The delete entry's parameters are offsets into this struct and not into the posted record,
    // so the handler must give each execution a job of its own.
    std::int32_t characterIdx;
    std::int32_t postIdx;
    // Starts at -1, so an execution that writes no answer counts as a refusal.
    std::int32_t result;
};

// Each mail in turn until the first 0, a failure or a refusal; after a complete walk the list again.
SQLRETURN PostDelete(const SQLRequest& request, SQLJob& job)
{
    using D = sPostDeleteRecord;
    static constexpr SQLField kListParams[] = {SQL_IN(D, characterIdx), SQL_INOUT(D, page), SQL_INOUT(D, pages),
                                               SQL_INOUT(D, total)};
    static const std::string kList = SQLCallText("GP_POST_SELECT", 4);
    static constexpr SQLRowSet kRows =
        SQL_ROWS(D, count, offsetof(D, rows), PostRow, std::span<const SQLField>(kPostColumns), POST_PAGE_MAILS);
    auto& record = *reinterpret_cast<D*>(job.record);
    SQLRETURN result = SQL_SUCCESS;
    // A 0 ends the array early: 7, 9, 0, 4 deletes 7 and 9 and leaves 4 alone. With 0 in first
    // place nothing is deleted and only the list is read.
    for (std::int32_t post : record.posts)
    {
        if (post == 0)
            break;
        DeleteOne one{record.characterIdx, post, -1};
        std::uint32_t length = sizeof(one);
        SQLJob oneJob{job.statement, reinterpret_cast<char*>(&one), length};
        job.statement.ClearBindings();
        result = RunDeclared(request, oneJob);
        // Copied before the test, so that a refusal reaches the posted record as well.
        record.result = one.result;
        if (!SQL_SUCCEEDED(result) || one.result != 0)
            return result;
    }
    job.statement.ClearBindings();
    if (SQL_SUCCEEDED(RunProcedure(job.statement, kList.c_str(), job.record, kListParams, kRows, job.offset)))
        LookUpRows(job, record.rows, record.count);
    // The answer is that of the last deletion; a list that fails after it does not turn it into a
    // failure.
    return result;
}
} // namespace

std::vector<SQLRequest> PostRequests()
{
    using Check = sPostCheckRecord;
    using Select = sPostSelectRecord;
    using Insert = sPostInsertRecord;
    using Status = sPostStatusRecord;
    using Update = sPostUpdateRecord;
    using Summon = sItemSummonPostRecord;
    // The order of the fields in an entry is the order of the procedure's parameters. The summoned
    // list is a transaction although it reads mails, because it also uses up an item.
    return {
        {SQL_GAME_PROCESS_POST_CHECK, "GP_POST_CHECK",
         SQL_FIELDS(SQL_IN(Check, characterIdx), SQL_OUT(Check, newMails))},
        {SQL_GAME_PROCESS_POST_SELECT, "GP_POST_SELECT",
         SQL_FIELDS(SQL_IN(Select, characterIdx), SQL_INOUT(Select, page), SQL_INOUT(Select, pages),
                    SQL_INOUT(Select, total)),
         0,
         SQL_ROWS(Select, count, offsetof(Select, rows), PostRow, std::span<const SQLField>(kPostColumns),
                  POST_PAGE_MAILS),
         {}, PostSelect<Select>},
        {SQL_GAME_PROCESS_ITEM_SUMMON_POST, "GP_POST_SELECT",
         SQL_FIELDS(SQL_IN(Summon, characterIdx), SQL_INOUT(Summon, page), SQL_INOUT(Summon, pages),
                    SQL_INOUT(Summon, total)),
         SQL_TRANSACTION,
         SQL_ROWS(Summon, count, offsetof(Summon, rows), PostRow, std::span<const SQLField>(kPostColumns),
                  POST_PAGE_MAILS),
         {}, SummonPost},
        {SQL_GAME_PROCESS_POST_INSERT, "GP_POST_INSERT",
         SQL_FIELDS(SQL_OUT(Insert, receiverIdx), SQL_IN(Insert, receiver).NullIfEmpty(), SQL_IN(Insert, kind),
                    SQL_IN(Insert, kind2), SQL_IN(Insert, senderIdx), SQL_IN(Insert, sender).NullIfEmpty(),
                    SQL_IN(Insert, title).NullIfEmpty(), SQL_IN(Insert, body).NullIfEmpty(),
                    SQL_IN(Insert, value444), SQL_IN(Insert, value448), SQL_IN(Insert, value452),
                    SQL_IN(Insert, value466), SQL_IN(Insert, items[0].idx), SQL_IN(Insert, items[1].idx),
                    SQL_IN(Insert, items[2].idx), SQL_IN(Insert, money), SQL_OUT(Insert, result)),
         SQL_TRANSACTION, {}, {}, PostInsert},
        {SQL_GAME_PROCESS_POST_UPDATE_STATUS, "GP_POST_UPDATE_STATUS",
         SQL_FIELDS(SQL_IN(Status, characterIdx), SQL_IN(Status, postIdx), SQL_IN(Status, status),
                    SQL_OUT(Status, result))},
        {SQL_GAME_PROCESS_POST_UPDATE, "GP_POST_UPDATE",
         SQL_FIELDS(SQL_IN(Update, postIdx), SQL_IN(Update, characterIdx), SQL_IN(Update, slots[0]),
                    SQL_IN(Update, slots[1]), SQL_IN(Update, slots[2]), SQL_INOUT(Update, money),
                    SQL_OUT(Update, result)),
         SQL_TRANSACTION,
         SQL_ROWS(Update, count, offsetof(Update, rows), TB_INVENTORY, cSQLGameStmt::InventoryRowColumns(),
                  POST_ATTACHMENTS),
         {}, PostUpdate},
        {SQL_GAME_PROCESS_POST_DELETE, "GP_POST_DELETE",
         SQL_FIELDS(SQL_IN(DeleteOne, characterIdx), SQL_IN(DeleteOne, postIdx), SQL_OUT(DeleteOne, result)),
         SQL_TRANSACTION, {}, {}, PostDelete},
    };
}
