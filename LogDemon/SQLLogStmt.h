#pragma once
// One operation per log procedure: each binds the record's fields as the procedure's parameters, runs the call
// and reads through its result sets, and returns the 16-bit ODBC code of the call.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>

#include "LogDemon/LogParams.h"
#include "LogDemon/LogRecordView.h"
#include "common/db/SQLStatement.h"

class cSQLLogStmt : public cSQLStatement
{
public:
    static constexpr SQLULEN LABEL_SIZE = 50;
    static constexpr SQLULEN SERVICE_NAME_SIZE = 50;
    static constexpr SQLULEN HOST_NAME_SIZE = 132;

    // The operation of the job code; SQL_ERROR for a job that is none of the fifteen.
    SQLRETURN Run(std::uint32_t job, const cLogRecordView& record);

    SQLRETURN ServerEvent(const cLogRecordView& record);
    SQLRETURN MemberEvent(const cLogRecordView& record);
    SQLRETURN CharacterEvent(const cLogRecordView& record);
    SQLRETURN MoneyEvent(const cLogRecordView& record);
    SQLRETURN DepositEvent(const cLogRecordView& record);
    SQLRETURN InventoryEvent(const cLogRecordView& record);
    SQLRETURN ConcurrentEvent(const cLogRecordView& record);
    SQLRETURN QuestEvent(const cLogRecordView& record);
    SQLRETURN GuildEvent(const cLogRecordView& record);
    SQLRETURN DropItemEvent(const cLogRecordView& record);
    SQLRETURN SkillEvent(const cLogRecordView& record);
    SQLRETURN ItemBillEvent(const cLogRecordView& record);
    SQLRETURN InfCashEvent(const cLogRecordView& record);
    SQLRETURN ReservedEvent(const cLogRecordView& record);
    SQLRETURN PostEvent(const cLogRecordView& record);

    // True when the latest failure says the connection to the server is gone: the job is to be tried again on
    // a fresh connection rather than counted as refused.
    bool IsCommunicationError() const;

    // Executions of the latest operation (one per entry for the drop-item and paid-influence kinds).
    std::uint32_t GetExecutions() const { return mExecutions; }

private:
    // Binds mParams, runs the call of `procedure` and reads its results through.
    SQLRETURN Call(const char* procedure);
    // Reads through every pending result set and closes the cursor; an error raised by a later set is returned.
    SQLRETURN Drain(SQLRETURN ret);
    // Closes the cursor after a successful call; a failed one keeps its diagnostics.
    SQLRETURN Close(SQLRETURN ret);
    // Prepares `procedure` with `count` markers, for one execution per entry.
    SQLRETURN Prepare(const char* procedure, int count);
    SQLRETURN ExecutePrepared();
    // The money and warehouse-money records share one layout.
    SQLRETURN MoneyLayout(const cLogRecordView& record, const char* procedure);

    cLogParams mParams;
    std::uint32_t mExecutions = 0;
};
