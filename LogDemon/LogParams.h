#pragma once
// The parameters of one log procedure call, bound in order onto a statement, and the call itself. Texts point
// into the record and are bound with their length, so none needs a NUL; a text that is not well-formed UTF-8
// is bound as a repaired copy. Timestamps keep their milliseconds
// (column size 23, 3 decimal digits). The message is long text supplied at execution time.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/log/LogRecords.h"

class cLogParams
{
public:
    static constexpr int MAX_PARAMS = 23;

    void Clear() { mCount = 0; }
    void Timestamp(const LogTimestamp& time);
    void Text(std::string_view text, SQLULEN columnSize);
    void Int(std::uint32_t value); // the 32 bits as they came
    void SmallInt(std::uint16_t value);
    void TinyInt(std::uint8_t value);
    void LongText(std::string_view text);

    // Binds every parameter (after resetting the statement's earlier ones); the first failing code, else 0.
    SQLRETURN Bind(SQLHSTMT statement);
    // Runs the statement (the call text directly, or the prepared statement when `call` is null), supplies the
    // long texts the driver asks for, and returns the code of the execution or of its final data step.
    SQLRETURN Execute(SQLHSTMT statement, const char* call);

    int Count() const { return mCount; }

private:
    struct sParam
    {
        SQLSMALLINT cType;
        SQLSMALLINT sqlType;
        SQLULEN columnSize;
        SQLSMALLINT digits;
        const void* data;
        SQLLEN bufferLength;
        SQLLEN indicator;
        std::string repaired; // the text's well-formed copy, when the record's is not
        union
        {
            SQL_TIMESTAMP_STRUCT time;
            SQLINTEGER integer;
            SQLSMALLINT small;
            SQLCHAR tiny;
        } value;
    };
    sParam& Next();
    // Points the parameter at `text`, or at a repaired copy of it.
    static void SetText(sParam& param, std::string_view text);

    sParam mParams[MAX_PARAMS];
    int mCount = 0;
};
