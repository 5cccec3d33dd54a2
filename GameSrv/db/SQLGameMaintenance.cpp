// The offline maintenance operations of the game database: each opens its own environment, connection and
// statement, does its work and lets them go.
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "GameSrv/db/SQLGame.h"
#include "common/db/SQLConnection.h"
#include "common/db/SQLEnvironment.h"
#include "common/db/SQLStatement.h"

namespace
{
bool Succeeded(SQLRETURN result)
{
    return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO;
}

// One operation's own connection; members go in reverse order: statement, connection, environment.
struct MaintenanceLink
{
    cSQLEnvironment environment;
    cSQLConnection connection;
    cSQLStatement statement;

    bool Open(const char* dataSource, const char* user, const char* password)
    {
        return SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment.mHandle) == SQL_SUCCESS &&
               Succeeded(SQLSetEnvAttr(environment.mHandle, SQL_ATTR_ODBC_VERSION,
                                       reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) &&
               connection.AllocConnect(environment) && connection.Connect(dataSource, user, password) &&
               statement.AllocStmt(connection);
    }
    SQLRETURN Execute(const char* text)
    {
        return SQLExecDirect(statement.GetHandle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
    }
    // The first column of the current result set's next row.
    bool FetchInt(std::int32_t& value)
    {
        SQLLEN indicator = 0;
        return Succeeded(SQLFetch(statement.GetHandle())) &&
               Succeeded(SQLGetData(statement.GetHandle(), 1, SQL_C_SLONG, &value, 0, &indicator)) &&
               indicator != SQL_NULL_DATA;
    }
    bool Count(const char* query, std::int32_t& value)
    {
        value = 0;
        const bool counted = Succeeded(Execute(query)) && FetchInt(value);
        statement.DrainResults();
        return counted;
    }
};

// One member due to leave, as the guild clean-up's list keeps it.
#pragma pack(push, 1)
struct GuildAutoOutEntry
{
    std::int32_t column1; // guild
    std::int32_t column2; // character
    std::int8_t column3;  // grade
    std::uint8_t unused[3];
};
#pragma pack(pop)
static_assert(sizeof(GuildAutoOutEntry) == 12);

// The list the select announces: at most `announced` rows are kept, the rest are passed over.
bool ReadAutoOutList(MaintenanceLink& link, std::vector<GuildAutoOutEntry>& entries, SQLRETURN& result)
{
    result = link.Execute("{call GP_GUILDUSER_AUTO_OUT_SELECT}");
    if (!Succeeded(result))
        return false;
    std::int32_t announced = 0;
    link.FetchInt(announced);
    SQLHSTMT statement = link.statement.GetHandle();
    if (Succeeded(SQLMoreResults(statement)))
    {
        entries.reserve(static_cast<std::size_t>(std::max(announced, 0)));
        while (static_cast<std::int32_t>(entries.size()) < announced && Succeeded(SQLFetch(statement)))
        {
            GuildAutoOutEntry entry{};
            SQLLEN indicator = 0;
            SQLGetData(statement, 1, SQL_C_SLONG, &entry.column1, 0, &indicator);
            SQLGetData(statement, 2, SQL_C_SLONG, &entry.column2, 0, &indicator);
            SQLGetData(statement, 3, SQL_C_STINYINT, &entry.column3, 0, &indicator);
            entries.push_back(entry);
        }
    }
    link.statement.DrainResults();
    return true;
}
} // namespace

bool cSQLGame::RunProcedure(const char* procedure, const char* dataSource, const char* user, const char* password)
{
    MaintenanceLink link;
    if (!link.Open(dataSource, user, password))
        return false;
    const std::string call = std::string("{call ") + procedure + "}";
    if (!Succeeded(link.Execute(call.c_str())))
        return false;
    // An error raised after a result set arrives only while the results are drained.
    return link.statement.DrainResults() == SQL_SUCCESS;
}

bool cSQLGame::CountRows(const char* totalQuery, const char* markedQuery, std::int32_t& total, std::int32_t& marked,
                         const char* dataSource, const char* user, const char* password)
{
    total = marked = 0;
    MaintenanceLink link;
    if (!link.Open(dataSource, user, password))
        return false;
    const bool counted = link.Count(totalQuery, total);
    return link.Count(markedQuery, marked) && counted;
}

bool cSQLGame::GuildAutoOut(const char* dataSource, const char* user, const char* password)
{
    MaintenanceLink link;
    if (!link.Open(dataSource, user, password))
        return false;
    std::vector<GuildAutoOutEntry> entries;
    SQLRETURN result = SQL_ERROR;
    if (!ReadAutoOutList(link, entries, result) || entries.empty())
        return result == SQL_SUCCESS;
    SQLHSTMT statement = link.statement.GetHandle();
    for (GuildAutoOutEntry& entry : entries)
    {
        SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &entry.column2, 0, nullptr);
        SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &entry.column1, 0, nullptr);
        result = link.Execute("{call GP_GUILDUSER_AUTO_OUT(?, ?)}");
        if (Succeeded(result))
        {
            const SQLRETURN drained = link.statement.DrainResults();
            if (drained != SQL_SUCCESS)
                result = drained;
        }
        if (!Succeeded(result))
            break;
    }
    return result == SQL_SUCCESS;
}

namespace
{
// One parameter's storage while its row is bound.
struct BoundValue
{
    std::int8_t i8 = 0;
    std::int16_t i16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    float f32 = 0.0f;
    char text[ROW_NAME_LIMIT + 1] = {};
    SQLLEN indicator = 0;
};

void Bind(SQLHSTMT statement, SQLUSMALLINT number, const RowValue& value, BoundValue& slot)
{
    switch (value.kind)
    {
    case eRowColumn::I8:
        slot.i8 = static_cast<std::int8_t>(value.integer);
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_STINYINT, SQL_TINYINT, 0, 0, &slot.i8, 0, nullptr);
        break;
    case eRowColumn::I16:
        slot.i16 = static_cast<std::int16_t>(value.integer);
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &slot.i16, 0, nullptr);
        break;
    case eRowColumn::U32:
        slot.u32 = static_cast<std::uint32_t>(value.integer);
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_ULONG, SQL_INTEGER, 0, 0, &slot.u32, 0, nullptr);
        break;
    case eRowColumn::F32:
        slot.f32 = value.real;
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_FLOAT, SQL_REAL, 0, 0, &slot.f32, 0, nullptr);
        break;
    case eRowColumn::NAME:
    case eRowColumn::CHAR:
    {
        const bool name = value.kind == eRowColumn::NAME;
        std::memcpy(slot.text, value.text.data(), std::min(value.text.size(), ROW_NAME_LIMIT));
        slot.indicator = value.text.empty() ? SQL_NULL_DATA : SQL_NTS;
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_CHAR, name ? SQL_VARCHAR : SQL_CHAR,
                         name ? ROW_NAME_LIMIT : 2, 0, slot.text, name ? sizeof(slot.text) : 2, &slot.indicator);
        break;
    }
    default:
        slot.i32 = static_cast<std::int32_t>(value.integer);
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &slot.i32, 0, nullptr);
        break;
    }
}

// One row's call: exactly success, and the procedure's result 0.
bool InsertRow(MaintenanceLink& link, const RowFileFormat& format, const RowValues& row)
{
    SQLHSTMT statement = link.statement.GetHandle();
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
    std::vector<BoundValue> slots(row.size());
    for (std::size_t i = 0; i < row.size(); ++i)
        Bind(statement, static_cast<SQLUSMALLINT>(i + 1), row[i], slots[i]);
    std::int32_t result = -1;
    SQLLEN resultIndicator = 0;
    SQLBindParameter(statement, static_cast<SQLUSMALLINT>(row.size() + 1), SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER,
                     0, 0, &result, 0, &resultIndicator);
    if (link.Execute(format.call) != SQL_SUCCESS)
        return false;
    return link.statement.DrainResults() == SQL_SUCCESS && resultIndicator != SQL_NULL_DATA && result == 0;
}
} // namespace

bool cSQLGame::UploadItemRows(const RowFileFormat& format, const char* dataSource, const char* user,
                              const char* password)
{
    std::vector<RowValues> rows;
    std::string reason;
    if (!ReadRowFile(format, rows, reason))
        return false;
    MaintenanceLink link;
    if (!link.Open(dataSource, user, password))
        return false;
    const std::string truncate = std::string("TRUNCATE TABLE ") + format.table;
    if (link.Execute(truncate.c_str()) != SQL_SUCCESS || link.statement.DrainResults() != SQL_SUCCESS)
        return false;
    for (const RowValues& row : rows)
        if (!InsertRow(link, format, row))
            return false;
    return true;
}
