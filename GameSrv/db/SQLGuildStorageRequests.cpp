// The guild storage's requests: its list and log, moves inside it, the moves of items and money between a member
// and the guild, and the master's withdrawal from the finance. Each of the latter runs the move, the member's purse
// or bag row and the log line in one transaction: a refusal of the move changes nothing, and a failing later step rolls the move back.
#include "GameSrv/db/GuildStorageRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLGameStmt.h"
#include "GameSrv/db/SQLMoneyStep.h"

namespace
{
using Deposit = sGuildDepositRecord;
using Move2 = sGuildInvenMove2Record;

// GP_GUILDLOG_ADD of the record's log line: the guild, the character, the line's fields, its result; the line's
// time comes back as the first row.
template <class Record>
SQLRETURN AddLogLine(SQLJob& job)
{
    static const std::string kLog = SQLCallText("GP_GUILDLOG_ADD", 9);
    static constexpr SQLField kParams[] = {
        SQL_IN(Record, guildIdx),   SQL_IN(Record, characterIdx), SQL_IN(Record, log.name).NullIfEmpty(),
        SQL_IN(Record, log.kind),   SQL_IN(Record, log.value1),   SQL_IN(Record, log.value2),
        SQL_IN(Record, log.value3), SQL_IN(Record, log.value4),   SQL_OUT(Record, logResult)};
    static constexpr SQLField kTime[] = {SQL_COL(Record, log.time)};
    auto& record = *reinterpret_cast<Record*>(job.record);
    record.logResult = -1;
    job.statement.ClearBindings();
    return RunProcedureRow(job.statement, kLog.c_str(), job.record, kParams, kTime);
}

// The storage money first (its refusal ends the request unchanged), then the member's purse by minus the change,
// then the log line.
SQLRETURN GuildDeposit(const SQLRequest& request, SQLJob& job)
{
    auto& record = *reinterpret_cast<Deposit*>(job.record);
    record.result = -1;
    const SQLRETURN moved = RunDeclared(request, job);
    if (!SQL_SUCCEEDED(moved) || record.result != 0)
        return moved;
    const SQLRETURN paid = PayCharacterMoney(job, record.characterIdx, -std::int64_t{record.amount});
    if (!SQL_SUCCEEDED(paid))
        return paid;
    record.log.value1 = record.amount;
    return AddLogLine<Deposit>(job);
}

// The move with the moved item read back, then the log line with the item's id, count and enhancement byte.
SQLRETURN GuildInvenMove2(const SQLRequest& request, SQLJob& job)
{
    auto& record = *reinterpret_cast<Move2*>(job.record);
    record.result = -1;
    record.item = TB_INVENTORY{};
    SQLRETURN moved = SQL_ERROR;
    {
        cSQLCall call(job.statement, job.record);
        moved = call.Start(request.callText, request.params, false);
        if (!SQL_SUCCEEDED(moved))
            return moved;
        const SQLRETURN row = call.FetchRow(cSQLGameStmt::InventoryRowColumns(), reinterpret_cast<char*>(&record.item));
        if (!SQL_SUCCEEDED(row) && row != SQL_NO_DATA)
            return row;
        moved = call.Drain(moved);
    }
    if (!SQL_SUCCEEDED(moved) || record.result != 0)
        return moved;
    record.log.value1 = record.item.idx;
    record.log.value2 = record.item.itemId;
    record.log.value3 = record.item.count;
    record.log.value4 = record.item.value16;
    return AddLogLine<Move2>(job);
}
// The finance's change, then the master's purse paid what it gave.
SQLRETURN GuildFinanceGet(const SQLRequest& request, SQLJob& job)
{
    auto& record = *reinterpret_cast<sGuildFinanceGetRecord*>(job.record);
    record.result = -1;
    const SQLRETURN taken = RunDeclared(request, job);
    if (!SQL_SUCCEEDED(taken) || record.result != 0 || record.change >= 0)
        return taken;
    return PayCharacterMoney(job, record.characterIdx, -std::int64_t{record.change});
}
} // namespace

std::vector<SQLRequest> GuildStorageRequests()
{
    using List = sGuildListRecord;
    using Move = sGuildInvenMoveRecord;
    using Log = GuildLogEntry;
    using Finance = sGuildFinanceGetRecord;
    static constexpr SQLField kLogColumns[] = {SQL_COL(Log, time),   SQL_COL(Log, name),   SQL_COL(Log, kind),
                                               SQL_COL(Log, value1), SQL_COL(Log, value2), SQL_COL(Log, value3),
                                               SQL_COL(Log, value4)};
    return {
        {SQL_GAME_PROCESS_GUILD_DEPOSIT, "GP_GUILD_DEPOSIT",
         SQL_FIELDS(SQL_IN(Deposit, guildIdx), SQL_IN(Deposit, amount), SQL_OUT(Deposit, guildMoney),
                    SQL_OUT(Deposit, result)),
         SQL_TRANSACTION, {}, {}, GuildDeposit},
        {SQL_GAME_PROCESS_GUILDINVEN_SELECT, "GP_GUILDINVEN_SELECT", SQL_FIELDS(SQL_IN(List, guildIdx)), 0,
         SQL_ROWS(List, count, sizeof(List), TB_INVENTORY, cSQLGameStmt::InventoryRowColumns(), GUILD_INVEN_ROWS)},
        {SQL_GAME_PROCESS_GUILDINVEN_MOVE, "GP_GUILDINVEN_MOVE",
         SQL_FIELDS(SQL_IN(Move, guildIdx), SQL_IN(Move, from), SQL_IN(Move, to), SQL_IN(Move, value8),
                    SQL_IN(Move, value12), SQL_OUT(Move, result)),
         SQL_TRANSACTION,
         SQL_ROWS(Move, count, offsetof(Move, items), TB_INVENTORY, cSQLGameStmt::InventoryRowColumns(), 2)},
        {SQL_GAME_PROCESS_GUILDINVEN_MOVE2, "GP_GUILDINVEN_MOVE2",
         SQL_FIELDS(SQL_IN(Move2, guildIdx), SQL_IN(Move2, direction), SQL_IN(Move2, inventoryIdx),
                    SQL_IN(Move2, characterIdx), SQL_IN(Move2, from), SQL_IN(Move2, to), SQL_IN(Move2, count),
                    SQL_OUT(Move2, result)),
         SQL_TRANSACTION, {}, {}, GuildInvenMove2},
        {SQL_GAME_PROCESS_GUILD_FINANCE_GET, "GP_GUILD_FINANCE_ADD",
         SQL_FIELDS(SQL_IN(Finance, guildIdx), SQL_IN(Finance, change), SQL_OUT(Finance, result)), SQL_TRANSACTION, {},
         SQL_FIELDS(SQL_COL_LOW(Finance, finance)), GuildFinanceGet},
        {SQL_GAME_PROCESS_GUILDLOG_SELECT, "GP_GUILDLOG_SELECT", SQL_FIELDS(SQL_IN(List, guildIdx)), 0,
         SQL_ROWS(List, count, sizeof(List), Log, std::span<const SQLField>(kLogColumns), GUILD_LOG_ROWS)},
    };
}
