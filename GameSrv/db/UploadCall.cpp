/*
 * Turns a row of typed values into bound ODBC parameters, executes the statement text and drains
 * its results. Call gives each value a slot of its own, which Bind fills and hands to the driver
 * by address, so the slots must live until execution is over. CallExactly reduces the outcome to a
 * yes or no, and OpenAndEmpty has to open the link before any call can use it.
 */
#include "GameSrv/db/UploadCall.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace maintenance
{
namespace
{
// One parameter's storage while its row is bound.
struct BoundValue
{
    std::int8_t i8 = 0;
    std::uint8_t u8 = 0;
    std::int64_t i64 = 0;
    std::int16_t i16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    float f32 = 0.0f;
    // The extra zero byte ends a name that fills all of ROW_NAME_LIMIT, which SQL_NTS relies on.
    char text[ROW_NAME_LIMIT + 1] = {};
    SQLLEN indicator = 0;
};

// The driver keeps the address of the slot's member and reads it at execution, so slot must
// neither move nor die before then. Numeric kinds pass no indicator and so are never sent as NULL.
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
    case eRowColumn::U8:
        slot.u8 = static_cast<std::uint8_t>(value.integer);
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_UTINYINT, SQL_TINYINT, 0, 0, &slot.u8, 0, nullptr);
        break;
    case eRowColumn::I64:
        slot.i64 = value.integer;
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &slot.i64, 0, nullptr);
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
        // Longer text is cut at ROW_NAME_LIMIT bytes, which keeps the final zero intact.
        std::memcpy(slot.text, value.text.data(), std::min(value.text.size(), ROW_NAME_LIMIT));
        // Empty text is sent as NULL, not as a string of length zero.
        slot.indicator = value.text.empty() ? SQL_NULL_DATA : SQL_NTS;
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_CHAR, name ? SQL_VARCHAR : SQL_CHAR,
                         name ? ROW_NAME_LIMIT : 2, 0, slot.text, name ? sizeof(slot.text) : 2, &slot.indicator);
        break;
    }
    // Kinds without a case above are narrowed to a signed 32-bit integer.
    default:
        slot.i32 = static_cast<std::int32_t>(value.integer);
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &slot.i32, 0, nullptr);
        break;
    }
}

} // namespace

SQLRETURN Call(Link& link, const char* text, const RowValues& values, std::int32_t* result)
{
    SQLHSTMT statement = link.statement.GetHandle();
    // Parameters left from an earlier call would still point into that call's slots, which were
    // freed when it returned.
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
    // Sized once, before any binding, because growing the vector later would move slots whose
    // addresses the driver holds.
    std::vector<BoundValue> slots(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        Bind(statement, static_cast<SQLUSMALLINT>(i + 1), values[i], slots[i]);
    SQLLEN resultIndicator = 0;
    // The output follows the inputs: with five values it is parameter 6. Starting at -1 keeps an
    // unwritten result from passing for 0.
    if (result)
    {
        *result = -1;
        SQLBindParameter(statement, static_cast<SQLUSMALLINT>(values.size() + 1), SQL_PARAM_OUTPUT, SQL_C_SLONG,
                         SQL_INTEGER, 0, 0, result, 0, &resultIndicator);
    }
    const SQLRETURN executed = link.Execute(text);
    if (!Succeeded(executed))
        return executed;
    // ODBC guarantees output parameters only once all results are consumed, so result is read
    // after the drain.
    const SQLRETURN drained = link.statement.DrainResults();
    if (result && resultIndicator == SQL_NULL_DATA)
        *result = -1;
    return drained == SQL_SUCCESS ? executed : drained;
}

bool OpenAndEmpty(Link& link, std::initializer_list<const char*> tables, const char* dataSource,
                  const char* user, const char* password)
{
    if (!link.Open(dataSource, user, password))
        return false;
    for (const char* table : tables)
    {
        // A table name cannot be a bound parameter, so it is joined into the text. The first
        // failure ends the loop and leaves the later tables untouched.
        const std::string truncate = std::string("TRUNCATE TABLE ") + table;
        if (link.Execute(truncate.c_str()) != SQL_SUCCESS || link.statement.DrainResults() != SQL_SUCCESS)
            return false;
    }
    return true;
}

bool CallExactly(Link& link, const char* text, const RowValues& values, bool withResult)
{
    // Zero lets a call without a result parameter pass the check below; with one, Call first
    // overwrites it with -1.
    std::int32_t result = 0;
    return Call(link, text, values, withResult ? &result : nullptr) == SQL_SUCCESS && result == 0;
}
} // namespace maintenance
