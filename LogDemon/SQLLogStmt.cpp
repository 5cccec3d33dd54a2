/*
 * Turns one log record into stored-procedure calls on a single ODBC statement. Run picks the
 * operation by job code; the operation clears mParams, appends the record's fields in the
 * procedure's parameter order and hands over to Call, which binds, executes and reads the results
 * through. The two kinds with several entries instead prepare the call once, refill and execute it
 * for each entry, and close the cursor at the end. mParams and mExecutions are shared by the
 * operations, so a statement handles one record at a time.
 */
#include "LogDemon/SQLLogStmt.h"

#include <cstddef>
#include <type_traits>

#include "LogDemon/LogJobTable.h"
#include "LogDemon/LogLabels.h"
#include "common/db/SQLCatalogue.h"
#include "common/log/LogRecords.h"

// A fixed field of record type R, read from the record's own bytes.
#define LOG_FIELD(view, R, member) (view).Get<decltype(R::member)>(offsetof(R, member))
// Passes the size of the whole array as the limit, so member must be a char array in R; a pointer
// member would give the pointer's size instead.
#define LOG_TEXT(view, R, member) (view).Text(offsetof(R, member), sizeof(R::member))

namespace
{
// SQL_NO_DATA is not a success here, which is what ends the result loop in ExecutePrepared.
bool Succeeded(SQLRETURN ret) { return ret == SQL_SUCCESS || ret == SQL_SUCCESS_WITH_INFO; }

} // namespace

SQLRETURN cSQLLogStmt::Run(std::uint32_t job, const cLogRecordView& record)
{
    // Reset here because Call and ExecutePrepared only add to it. An operation called directly,
    // not through Run, would add to the previous record's count.
    mExecutions = 0;
    switch (job)
    {
    case eLOG_JOB_SERVER_EVENT: return ServerEvent(record);
    case eLOG_JOB_MEMBER_EVENT: return MemberEvent(record);
    case eLOG_JOB_CHARACTER_EVENT: return CharacterEvent(record);
    case eLOG_JOB_MONEY_EVENT: return MoneyEvent(record);
    case eLOG_JOB_DEPOSIT_EVENT: return DepositEvent(record);
    case eLOG_JOB_INVENTORY_EVENT: return InventoryEvent(record);
    case eLOG_JOB_CONCURRENT_EVENT: return ConcurrentEvent(record);
    case eLOG_JOB_QUEST_EVENT: return QuestEvent(record);
    case eLOG_JOB_GUILD_EVENT: return GuildEvent(record);
    case eLOG_JOB_DROPITEM_EVENT: return DropItemEvent(record);
    case eLOG_JOB_SKILL_EVENT: return SkillEvent(record);
    case eLOG_JOB_ITEM_BILL_EVENT: return ItemBillEvent(record);
    case eLOG_JOB_INFCASH_EVENT: return InfCashEvent(record);
    case eLOG_JOB_RESERVED_EVENT: return ReservedEvent(record);
    case eLOG_JOB_POST_EVENT: return PostEvent(record);
    // An unknown job fails without touching the statement, so mExecutions stays 0 and no new
    // diagnostic belongs to this result.
    default: return SQL_ERROR;
    }
}

// The number of markers comes from what the operation appended: ServerEvent appends four
// parameters, so its call is built for four. A parameter added to or left out of an operation
// therefore changes the call itself and must match the procedure in the database.
SQLRETURN cSQLLogStmt::Call(const char* procedure)
{
    SQLRETURN ret = mParams.Bind(GetHandle());
    if (!Succeeded(ret))
        return ret;
    // Counted before the outcome is known, so a refused call counts too, while a failed bind does
    // not.
    ++mExecutions;
    ret = mParams.Execute(GetHandle(), SQLCallText(procedure, static_cast<std::size_t>(mParams.Count())).c_str());
    if (Succeeded(ret))
        SetExecuted(); // stored: a connection lost after this must not run the record again
    return Drain(ret);
}

SQLRETURN cSQLLogStmt::Drain(SQLRETURN ret)
{
    // A failed call keeps its diagnostics for the failure log; the pool closes the cursor on release.
    if (!Succeeded(ret))
        return ret;
    // An error raised by a later result set is the call's result; its diagnostics stay readable.
    const SQLRETURN drained = DrainResults();
    // Anything but a plain success while draining replaces the call's own code; otherwise ret is
    // kept, so SQL_SUCCESS_WITH_INFO from the call itself still reaches the caller.
    return drained == SQL_SUCCESS ? ret : drained;
}

SQLRETURN cSQLLogStmt::Close(SQLRETURN ret)
{
    // Skipped after a failure because another ODBC call on the handle would clear the diagnostics
    // the failure log needs.
    if (Succeeded(ret))
        SQLFreeStmt(GetHandle(), SQL_CLOSE);
    return ret;
}

// The call text is fixed before any parameter is appended, so count cannot be taken from mParams
// as in Call. It must equal the number of parameters the entry loop appends: 9 for drop items, 23
// for paid influence.
SQLRETURN cSQLLogStmt::Prepare(const char* procedure, int count)
{
    // SQLPrepare fails while a cursor is open on the statement; with none open this does nothing.
    SQLFreeStmt(GetHandle(), SQL_CLOSE);
    const std::string call = SQLCallText(procedure, static_cast<std::size_t>(count));
    return SQLPrepare(GetHandle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(call.c_str())), SQL_NTS);
}

// Runs the prepared call for the entry now in mParams. Binding is repeated for each entry because
// the loop clears and refills the parameters, and the null text below stands for the call already
// prepared.
SQLRETURN cSQLLogStmt::ExecutePrepared()
{
    SQLRETURN ret = mParams.Bind(GetHandle());
    if (!Succeeded(ret))
        return ret;
    ++mExecutions;
    ret = mParams.Execute(GetHandle(), nullptr);
    if (!Succeeded(ret))
        return ret;
    // Set before the results are read, as in Call, so an error in a later result set still finds
    // the record marked as executed.
    SetExecuted();
    SQLRETURN more;
    // Pending results must be read to the end, or the next entry's execution would meet an open
    // cursor. SQL_NO_DATA is the normal end; any other code that stops the loop is an error and
    // becomes the result.
    while (Succeeded(more = SQLMoreResults(GetHandle())))
    {
    }
    return more == SQL_NO_DATA ? ret : more;
}

// GP_SERVER_EVENT: timestamp, service name, message, host.
SQLRETURN cSQLLogStmt::ServerEvent(const cLogRecordView& r)
{
    using R = LogServerRecord;
    mParams.Clear();
    mParams.Timestamp(LOG_FIELD(r, R, time));
    mParams.Text(LOG_TEXT(r, R, serviceName), SERVICE_NAME_SIZE);
    // The message is the part of the record behind its fixed fields, hence the start at sizeof(R).
    mParams.LongText(r.Message(sizeof(R)));
    mParams.Text(LOG_TEXT(r, R, hostName), HOST_NAME_SIZE);
    return Call("GP_SERVER_EVENT");
}

// GP_MEMBER_EVENT: timestamp, audit label, service name, event label, member index, message, host.
SQLRETURN cSQLLogStmt::MemberEvent(const cLogRecordView& r)
{
    using R = LogMemberRecord;
    mParams.Clear();
    mParams.Timestamp(LOG_FIELD(r, R, time));
    // The audit and event codes are stored as label text, not as numbers.
    mParams.Text(AuditLabel(LOG_FIELD(r, R, audit)), LABEL_SIZE);
    mParams.Text(LOG_TEXT(r, R, serviceName), SERVICE_NAME_SIZE);
    mParams.Text(MemberEventLabel(LOG_FIELD(r, R, event)), LABEL_SIZE);
    mParams.Int(LOG_FIELD(r, R, memberIdx));
    mParams.LongText(r.Message(sizeof(R)));
    mParams.Text(LOG_TEXT(r, R, hostName), HOST_NAME_SIZE);
    return Call("GP_MEMBER_EVENT");
}

// GP_CHARACTER_EVENT: timestamp, service name, event label, u32 x3, u8, u32, u8, u32 x2, message, host.
SQLRETURN cSQLLogStmt::CharacterEvent(const cLogRecordView& r)
{
    using R = LogCharacterRecord;
    mParams.Clear();
    mParams.Timestamp(LOG_FIELD(r, R, time));
    mParams.Text(LOG_TEXT(r, R, serviceName), SERVICE_NAME_SIZE);
    mParams.Text(CharacterEventLabel(LOG_FIELD(r, R, event)), LABEL_SIZE);
    // The server number sits between value1 and value2. Six of these eight numbers share one type,
    // so swapping two of them would raise no error and just fill the wrong parameters.
    mParams.Int(LOG_FIELD(r, R, value1));
    mParams.Int(LOG_FIELD(r, R, serverNo));
    mParams.Int(LOG_FIELD(r, R, value2));
    mParams.TinyInt(LOG_FIELD(r, R, byte1));
    mParams.Int(LOG_FIELD(r, R, value3));
    mParams.TinyInt(LOG_FIELD(r, R, byte2));
    mParams.Int(LOG_FIELD(r, R, value4));
    mParams.Int(LOG_FIELD(r, R, value5));
    mParams.LongText(r.Message(sizeof(R)));
    mParams.Text(LOG_TEXT(r, R, hostName), HOST_NAME_SIZE);
    return Call("GP_CHARACTER_EVENT");
}

// GP_MONEY_EVENT: timestamp, u32 x4, message, host.
SQLRETURN cSQLLogStmt::MoneyEvent(const cLogRecordView& r)
{
    return MoneyLayout(r, "GP_MONEY_EVENT");
}

// GP_DEPOSIT_EVENT: the money record's layout and parameters.
SQLRETURN cSQLLogStmt::DepositEvent(const cLogRecordView& r)
{
    return MoneyLayout(r, "GP_DEPOSIT_EVENT");
}

// Builds the seven parameters for both money procedures, so a change here alters both calls and
// both procedures have to follow it.
SQLRETURN cSQLLogStmt::MoneyLayout(const cLogRecordView& r, const char* procedure)
{
    using R = LogMoneyRecord;
    mParams.Clear();
    mParams.Timestamp(LOG_FIELD(r, R, time));
    mParams.Int(LOG_FIELD(r, R, serverNo));
    mParams.Int(LOG_FIELD(r, R, characterIdx));
    mParams.Int(LOG_FIELD(r, R, value));
    mParams.Int(LOG_FIELD(r, R, moneyAfter));
    mParams.LongText(r.Message(sizeof(R)));
    mParams.Text(LOG_TEXT(r, R, hostName), HOST_NAME_SIZE);
    return Call(procedure);
}

// GP_INVENTORY_EVENT: timestamp, server, reason label, u32 x3, u16 count, u8, low byte of the u32 at 39,
// message, host.
SQLRETURN cSQLLogStmt::InventoryEvent(const cLogRecordView& r)
{
    using R = LogInventoryRecord;
    mParams.Clear();
    mParams.Timestamp(LOG_FIELD(r, R, time));
    mParams.Int(LOG_FIELD(r, R, serverNo));
    mParams.Text(InventoryReasonLabel(LOG_FIELD(r, R, reason)), LABEL_SIZE);
    mParams.Int(LOG_FIELD(r, R, recordIdx));
    mParams.Int(LOG_FIELD(r, R, value));
    mParams.Int(LOG_FIELD(r, R, item8));
    mParams.SmallInt(LOG_FIELD(r, R, count));
    mParams.TinyInt(LOG_FIELD(r, R, item16));
    // LOG_FIELD would read the whole u32; this takes the single byte at its offset, the low one on
    // a little-endian machine. A value of 261 (0x105) is passed as 5.
    mParams.TinyInt(r.Get<std::uint8_t>(offsetof(R, item17)));
    mParams.LongText(r.Message(sizeof(R)));
    mParams.Text(LOG_TEXT(r, R, hostName), HOST_NAME_SIZE);
    return Call("GP_INVENTORY_EVENT");
}

// GP_CONCURRENT_EVENT: timestamp, u32 x3, message, host.
SQLRETURN cSQLLogStmt::ConcurrentEvent(const cLogRecordView& r)
{
    using R = LogConcurrentRecord;
    mParams.Clear();
    mParams.Timestamp(LOG_FIELD(r, R, time));
    mParams.Int(LOG_FIELD(r, R, serverNo));
    mParams.Int(LOG_FIELD(r, R, minUsers));
    mParams.Int(LOG_FIELD(r, R, maxUsers));
    mParams.LongText(r.Message(sizeof(R)));
    mParams.Text(LOG_TEXT(r, R, hostName), HOST_NAME_SIZE);
    return Call("GP_CONCURRENT_EVENT");
}

// GP_QUEST_EVENT: timestamp, server, event label, u32 x2, message, host.
SQLRETURN cSQLLogStmt::QuestEvent(const cLogRecordView& r)
{
    using R = LogQuestRecord;
    mParams.Clear();
    mParams.Timestamp(LOG_FIELD(r, R, time));
    mParams.Int(LOG_FIELD(r, R, serverNo));
    mParams.Text(QuestEventLabel(LOG_FIELD(r, R, event)), LABEL_SIZE);
    mParams.Int(LOG_FIELD(r, R, value1));
    mParams.Int(LOG_FIELD(r, R, value2));
    mParams.LongText(r.Message(sizeof(R)));
    mParams.Text(LOG_TEXT(r, R, hostName), HOST_NAME_SIZE);
    return Call("GP_QUEST_EVENT");
}

// GP_GUILD_EVENT: timestamp, u32 x3, u8, message, host.
SQLRETURN cSQLLogStmt::GuildEvent(const cLogRecordView& r)
{
    using R = LogGuildRecord;
    mParams.Clear();
    mParams.Timestamp(LOG_FIELD(r, R, time));
    mParams.Int(LOG_FIELD(r, R, serverNo));
    mParams.Int(LOG_FIELD(r, R, value1));
    mParams.Int(LOG_FIELD(r, R, value2));
    mParams.TinyInt(LOG_FIELD(r, R, byte1));
    mParams.LongText(r.Message(sizeof(R)));
    mParams.Text(LOG_TEXT(r, R, hostName), HOST_NAME_SIZE);
    return Call("GP_GUILD_EVENT");
}

// GP_DROPITEM_EVENT, once per entry: entry u32 x5, entry u8, server, channel, host.
SQLRETURN cSQLLogStmt::DropItemEvent(const cLogRecordView& r)
{
    using R = LogDropItemRecord;
    using E = LogDropItemEntry;
    const std::uint32_t count = r.EntryCount(LOG_FIELD(r, R, count), sizeof(R), sizeof(E));
    // Prepared even for a count of 0; the loop is then skipped, nothing is executed and the result
    // of the prepare is returned.
    SQLRETURN ret = Prepare("GP_DROPITEM_EVENT", 9);
    // Stops at the first entry that fails. If entry 2 fails, entries 0 and 1 have been executed
    // already, and nothing here takes them back: that is up to the transaction around the
    // operation.
    for (std::uint32_t i = 0; i < count && Succeeded(ret); ++i)
    {
        // Entries lie back to back after the fixed part, so entry 2 starts at sizeof(R) + 2 *
        // sizeof(E). The view covers that one entry, which makes the offsets within E count from
        // its start.
        const cLogRecordView entry(r.Data() + sizeof(R) + i * sizeof(E), sizeof(E));
        mParams.Clear();
        mParams.Int(LOG_FIELD(entry, E, dropKey));
        mParams.Int(LOG_FIELD(entry, E, value1));
        mParams.Int(LOG_FIELD(entry, E, value2));
        mParams.Int(LOG_FIELD(entry, E, itemIndex));
        mParams.Int(LOG_FIELD(entry, E, itemCount));
        mParams.TinyInt(LOG_FIELD(entry, E, list));
        // Server, channel and host come from the record and repeat for each of its entries.
        mParams.Int(LOG_FIELD(r, R, serverNo));
        mParams.Int(LOG_FIELD(r, R, channelNo));
        mParams.Text(LOG_TEXT(r, R, hostName), HOST_NAME_SIZE);
        ret = ExecutePrepared();
    }
    return Close(ret);
}

// GP_SKILL_EVENT: timestamp, character, u8 event, skill, u8 value, server, host.
SQLRETURN cSQLLogStmt::SkillEvent(const cLogRecordView& r)
{
    using R = LogSkillRecord;
    mParams.Clear();
    mParams.Timestamp(LOG_FIELD(r, R, time));
    mParams.Int(LOG_FIELD(r, R, characterIdx));
    // Passed as its number, unlike the event of the member, character and quest records, which
    // becomes a label.
    mParams.TinyInt(LOG_FIELD(r, R, event));
    mParams.Int(LOG_FIELD(r, R, skill));
    mParams.TinyInt(LOG_FIELD(r, R, value));
    mParams.Int(LOG_FIELD(r, R, serverNo));
    mParams.Text(LOG_TEXT(r, R, hostName), HOST_NAME_SIZE);
    return Call("GP_SKILL_EVENT");
}

// GP_ITEM_BILL_EVENT: timestamp, u32 x5, host.
SQLRETURN cSQLLogStmt::ItemBillEvent(const cLogRecordView& r)
{
    using R = LogItemBillRecord;
    mParams.Clear();
    mParams.Timestamp(LOG_FIELD(r, R, time));
    mParams.Int(LOG_FIELD(r, R, serverNo));
    mParams.Int(LOG_FIELD(r, R, value1));
    mParams.Int(LOG_FIELD(r, R, value2));
    mParams.Int(LOG_FIELD(r, R, value3));
    mParams.Int(LOG_FIELD(r, R, value4));
    mParams.Text(LOG_TEXT(r, R, hostName), HOST_NAME_SIZE);
    return Call("GP_ITEM_BILL_EVENT");
}

// GP_INFCASH_EVENT, once per entry: server, character, action label, the entry's fields from +4 on, host.
SQLRETURN cSQLLogStmt::InfCashEvent(const cLogRecordView& r)
{
    using R = LogInfCashRecord;
    using E = LogInfCashEntry;
    const std::uint32_t count = r.EntryCount(LOG_FIELD(r, R, count), sizeof(R), sizeof(E));
    SQLRETURN ret = Prepare("GP_INFCASH_EVENT", 23);
    for (std::uint32_t i = 0; i < count && Succeeded(ret); ++i)
    {
        const cLogRecordView entry(r.Data() + sizeof(R) + i * sizeof(E), sizeof(E));
        mParams.Clear();
        mParams.Int(LOG_FIELD(r, R, serverNo));
        mParams.Int(LOG_FIELD(r, R, characterIdx));
        mParams.Text(InfCashActionLabel(LOG_FIELD(r, R, action)), LABEL_SIZE);
        mParams.Int(LOG_FIELD(entry, E, value04));
        mParams.Int(LOG_FIELD(entry, E, value08));
        mParams.Int(LOG_FIELD(entry, E, value12));
        mParams.Int(LOG_FIELD(entry, E, value16));
        mParams.TinyInt(LOG_FIELD(entry, E, byte20));
        mParams.Int(LOG_FIELD(entry, E, value21));
        // The entry's own time; the record contributes only server, character, action and host.
        mParams.Timestamp(LOG_FIELD(entry, E, time));
        mParams.Int(LOG_FIELD(entry, E, value41));
        mParams.Int(LOG_FIELD(entry, E, value45));
        mParams.Int(LOG_FIELD(entry, E, value49));
        mParams.Int(LOG_FIELD(entry, E, value53));
        // Goes as Int, where byte20, byte58, byte71 and byte74 go as TinyInt, so these lines are
        // not interchangeable.
        mParams.Int(LOG_FIELD(entry, E, byte57));
        mParams.TinyInt(LOG_FIELD(entry, E, byte58));
        mParams.Int(LOG_FIELD(entry, E, value59));
        mParams.Int(LOG_FIELD(entry, E, value63));
        mParams.Int(LOG_FIELD(entry, E, value67));
        mParams.TinyInt(LOG_FIELD(entry, E, byte71));
        mParams.SmallInt(LOG_FIELD(entry, E, value72));
        mParams.TinyInt(LOG_FIELD(entry, E, byte74));
        mParams.Text(LOG_TEXT(r, R, hostName), HOST_NAME_SIZE);
        ret = ExecutePrepared();
    }
    return Close(ret);
}

// GP_RESERVED_EVENT: timestamp, server, u16 event, u32 x2, host.
SQLRETURN cSQLLogStmt::ReservedEvent(const cLogRecordView& r)
{
    using R = LogReservedRecord;
    mParams.Clear();
    mParams.Timestamp(LOG_FIELD(r, R, time));
    mParams.Int(LOG_FIELD(r, R, serverNo));
    mParams.SmallInt(LOG_FIELD(r, R, event));
    mParams.Int(LOG_FIELD(r, R, value1));
    mParams.Int(LOG_FIELD(r, R, value2));
    mParams.Text(LOG_TEXT(r, R, hostName), HOST_NAME_SIZE);
    return Call("GP_RESERVED_EVENT");
}

// GP_POST_EVENT: timestamp, server, u32 x6, host.
SQLRETURN cSQLLogStmt::PostEvent(const cLogRecordView& r)
{
    using R = LogPostRecord;
    mParams.Clear();
    mParams.Timestamp(LOG_FIELD(r, R, time));
    mParams.Int(LOG_FIELD(r, R, serverNo));
    // Reads the array element by element, as LOG_FIELD would fetch it whole: the first at the
    // field's offset, the sixth 20 bytes further. The loop follows the declared length, so a
    // longer array also adds parameters to the call.
    for (std::size_t i = 0; i < std::extent_v<decltype(R::value)>; ++i)
        mParams.Int(r.Get<std::uint32_t>(offsetof(R, value) + i * sizeof(std::uint32_t)));
    mParams.Text(LOG_TEXT(r, R, hostName), HOST_NAME_SIZE);
    return Call("GP_POST_EVENT");
}

// Judges by the diagnostics still on the statement, so ask before another call on the handle
// replaces them.
bool cSQLLogStmt::IsCommunicationError() const
{
    return IsConnectionLost(ReadDiagnostic());
}
