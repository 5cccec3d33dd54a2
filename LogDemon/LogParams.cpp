/*
 * Collects the arguments of one procedure call in a fixed array, then binds and runs them through
 * ODBC. The adding methods take the next slot in call order, which becomes the parameter's
 * position; Bind registers the slots' addresses and Execute lets the driver read them. This object
 * and the record its texts point into must therefore stay alive and unchanged until Execute has
 * returned.
 */
#include "LogDemon/LogParams.h"

#include <cstring>
#include <stdexcept>

#include "common/db/Utf8Text.h"

cLogParams::sParam& cLogParams::Next()
{
    if (mCount >= MAX_PARAMS)
        throw std::logic_error("cLogParams: too many parameters");
    sParam& param = mParams[mCount++];
    // Slots are reused after Clear, so the reset removes the digits, indicator and repaired text
    // of an earlier call.
    param = sParam{};
    return param;
}

void cLogParams::Timestamp(const LogTimestamp& time)
{
    sParam& param = Next();
    static_assert(sizeof(SQL_TIMESTAMP_STRUCT) == sizeof(LogTimestamp));
    // The bytes are copied as they are, so both structures need the same field layout; the
    // assertion above checks only their size.
    std::memcpy(&param.value.time, &time, sizeof(time));
    param.cType = SQL_C_TYPE_TIMESTAMP;
    param.sqlType = SQL_TYPE_TIMESTAMP;
    param.columnSize = 23; // "yyyy-mm-dd hh:mm:ss.fff"
    param.digits = 3;
    param.data = &param.value.time;
    param.bufferLength = sizeof(SQL_TIMESTAMP_STRUCT);
}

void cLogParams::Text(std::string_view text, SQLULEN columnSize)
{
    sParam& param = Next();
    param.cType = SQL_C_CHAR;
    param.sqlType = SQL_VARCHAR;
    param.columnSize = columnSize;
    SetText(param, text);
    param.indicator = param.bufferLength;
}

// A repaired copy is kept in the slot itself, so the view taken of it stays valid until Next
// reuses that slot. The length is set after the repair because the copy may differ in size.
void cLogParams::SetText(sParam& param, std::string_view text)
{
    if (!IsValidUtf8(text))
    {
        param.repaired = ReplaceInvalidUtf8(text);
        text = param.repaired;
    }
    param.data = text.empty() ? "" : text.data(); // never a null pointer, which would read as NULL
    param.bufferLength = static_cast<SQLLEN>(text.size());
}

void cLogParams::Int(std::uint32_t value)
{
    sParam& param = Next();
    // Copying the bits avoids a numeric conversion: 4294967295 arrives in the signed column as -1.
    std::memcpy(&param.value.integer, &value, sizeof(value));
    param.cType = SQL_C_SLONG;
    param.sqlType = SQL_INTEGER;
    param.data = &param.value.integer;
}

void cLogParams::SmallInt(std::uint16_t value)
{
    sParam& param = Next();
    std::memcpy(&param.value.small, &value, sizeof(value));
    param.cType = SQL_C_SSHORT;
    param.sqlType = SQL_SMALLINT;
    param.data = &param.value.small;
}

void cLogParams::TinyInt(std::uint8_t value)
{
    sParam& param = Next();
    param.value.tiny = value;
    param.cType = SQL_C_UTINYINT;
    param.sqlType = SQL_TINYINT;
    param.data = &param.value.tiny;
}

void cLogParams::LongText(std::string_view text)
{
    sParam& param = Next();
    param.cType = SQL_C_CHAR;
    param.sqlType = SQL_LONGVARCHAR;
    SetText(param, text);
    param.columnSize = static_cast<SQLULEN>(param.bufferLength);
    // This encoding tells the driver that the data follows during execution and how long it is: 5
    // bytes give -105.
    param.indicator = SQL_LEN_DATA_AT_EXEC(param.bufferLength);
}

SQLRETURN cLogParams::Bind(SQLHSTMT statement)
{
    SQLRETURN ret = SQLFreeStmt(statement, SQL_RESET_PARAMS);
    if (!SQL_SUCCEEDED(ret))
        return ret;
    for (int i = 0; i < mCount; ++i)
    {
        sParam& param = mParams[i];
        // A data-at-execution parameter carries its own address as the token the driver hands back.
        const bool atExecution = param.sqlType == SQL_LONGVARCHAR;
        SQLPOINTER value = atExecution ? static_cast<SQLPOINTER>(&param) : const_cast<void*>(param.data);
        // ODBC numbers parameters from 1. Fixed-size values pass no indicator, which marks them as
        // not NULL; texts need theirs for the length, as they have no terminating NUL.
        ret = SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, param.cType,
                               param.sqlType, param.columnSize, param.digits, value, param.bufferLength,
                               param.cType == SQL_C_CHAR || atExecution ? &param.indicator : nullptr);
        if (!SQL_SUCCEEDED(ret))
            return ret;
    }
    return SQL_SUCCESS;
}

SQLRETURN cLogParams::Execute(SQLHSTMT statement, const char* call)
{
    SQLRETURN ret = call ? SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(call)), SQL_NTS)
                         : SQLExecute(statement);
    if (ret != SQL_NEED_DATA)
        return ret;
    SQLPOINTER token = nullptr;
    // Each SQLParamData call closes the previous parameter and names the next one through its
    // token. When none is left, it returns the result of the execution itself, which is why ret is
    // returned after the loop.
    while ((ret = SQLParamData(statement, &token)) == SQL_NEED_DATA)
    {
        const sParam* param = static_cast<const sParam*>(token);
        const SQLRETURN put = SQLPutData(statement, const_cast<void*>(param->data), param->bufferLength);
        // The call stays open with its diagnostics for the failure log; the pool's reset of the statement ends it.
        if (!SQL_SUCCEEDED(put))
            return put;
    }
    return ret;
}
