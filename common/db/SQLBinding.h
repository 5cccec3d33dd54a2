#pragma once
// The one binding layer of every stored-procedure request. A handler is a short declaration in the record
// notation (offset, type, direction, width) of its parameters and row columns, and one or two calls:
//
//   // 0x1001 GP_SERVERDOWN: +0 i32 in server number; +4 i32 in channel number
//   using namespace sqlrec;
//   static constexpr SQLField kParams[] = {In(0, i32), In(4, i32)};
//   return RunProcedure(*this, "{call GP_SERVERDOWN(?, ?)}", buffer, kParams);
//
// Row sets: Rows(count offset, count type, first row offset, row size, columns). The layer binds every field in
// place in the request record, runs the call, reads the rows into the record, drains the results and only then
// completes the outputs. It handles the driver's known faults once, for every handler:
//  - timestamp and wide-text outputs (out, in-out) are bound as character data into scratch space and converted
//    into the record after the drain (the driver writes 40 bytes into a 16-byte timestamp and UTF-8 into wide
//    fields); inputs and row columns bind natively;
//  - an error that arrives from SQLMoreResults after a row set makes the call a failure;
//  - rows stop when the next one would not fit the request buffer or its count field; the statement records it
//    for the worker, which logs it;
//  - text inputs never read past their slot, even when the record's text lacks its NUL; text outputs and
//    columns always end in a NUL inside their slot (the driver leaves it out when it cuts a value);
//  - a text input that is not well-formed UTF-8 goes as a repaired copy (Utf8Text.h) instead of being refused;
//  - a call that fails keeps its diagnostics for the caller; the statement's Reset ends what it left open;
//  - long binary inputs and long texts are sent as data at execution;
//  - a long text runs from its offset to the record's length (or its first NUL); timestamps may keep their
//    milliseconds; fields may come from a scratch area the request computes, or from the entry being stored
//    when one call runs once per entry of the record;
//  - a field, count or column that would lie past the record's capacity is never bound, read or written: the
//    call fails (SQL_ERROR) without reaching the database.
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>

#include "common/db/SQLStatement.h"

enum eSQLFieldType : std::uint8_t
{
    SQL_FIELD_I8,
    SQL_FIELD_I16,
    SQL_FIELD_I32,
    SQL_FIELD_I64,
    SQL_FIELD_U8,
    SQL_FIELD_U16,
    SQL_FIELD_U32,
    SQL_FIELD_F32,
    SQL_FIELD_TIME,  // 16-byte TIMESTAMP_STRUCT
    SQL_FIELD_WTEXT, // width UTF-16 units + NUL: (width + 1) x 2 bytes
    SQL_FIELD_TEXT,  // width 8-bit characters + NUL: width + 1 bytes
    SQL_FIELD_BINARY, // width bytes
    SQL_FIELD_LONG_TEXT // input: from its offset to the record's length or its first NUL, sent at execution
};

enum eSQLFieldFlag : std::uint8_t
{
    SQL_FIELD_NULL_IF_EMPTY = 1,     // input text or wide text: an empty text goes as SQL NULL
    SQL_FIELD_NULL_IF_ZERO_TIME = 2, // input timestamp: SQL NULL when its first four bytes are 0
    SQL_FIELD_SIZED = 4,             // input binary: its byte count is read from sizeOffset (u16, clamped)
    SQL_FIELD_LOW_BITS = 8,          // integer column: read as 64 bits, its low bits stored in the field
    SQL_FIELD_MILLISECONDS = 16,     // timestamp: column size 23, three fraction digits kept
    SQL_FIELD_SCRATCH = 32,          // the offset is in the call's scratch area, not in the record
    SQL_FIELD_ENTRY = 64,            // the offset is in the entry being stored, not in the record
};

struct SQLField
{
    std::uint32_t offset = 0;
    eSQLFieldType type = SQL_FIELD_I32;
    SQLSMALLINT direction = SQL_PARAM_INPUT; // rows: unused
    std::uint16_t width = 0;                 // text and wide text: characters; binary: bytes
    std::uint8_t flags = 0;
    SQLSMALLINT sqlType = 0; // 0: the type's usual SQL type
    std::uint32_t sizeOffset = 0;

    // Bytes the field takes in the record.
    constexpr std::uint32_t Size() const
    {
        switch (type)
        {
        case SQL_FIELD_I8:
        case SQL_FIELD_U8: return 1;
        case SQL_FIELD_I16:
        case SQL_FIELD_U16: return 2;
        case SQL_FIELD_I32:
        case SQL_FIELD_U32:
        case SQL_FIELD_F32: return 4;
        case SQL_FIELD_I64: return 8;
        case SQL_FIELD_TIME: return 16;
        case SQL_FIELD_WTEXT: return (width + 1u) * 2u;
        case SQL_FIELD_TEXT: return width + 1u;
        case SQL_FIELD_BINARY: return width;
        case SQL_FIELD_LONG_TEXT: return 0;
        }
        return 0;
    }
    constexpr SQLField NullIfEmpty() const { return With(SQL_FIELD_NULL_IF_EMPTY); }
    constexpr SQLField NullIfZeroTime() const { return With(SQL_FIELD_NULL_IF_ZERO_TIME); }
    // A column wider than its field: the field keeps the value's low bits instead of a conversion error.
    constexpr SQLField LowBits() const { return With(SQL_FIELD_LOW_BITS); }
    constexpr SQLField Milliseconds() const { return With(SQL_FIELD_MILLISECONDS); }
    constexpr SQLField FromScratch() const { return With(SQL_FIELD_SCRATCH); }
    constexpr SQLField FromEntry() const { return With(SQL_FIELD_ENTRY); }
    // An unsigned field whose bits go as they are to a signed parameter of the same width.
    constexpr SQLField AsSigned() const
    {
        SQLField field = *this;
        if (type == SQL_FIELD_U8)
            field.type = SQL_FIELD_I8;
        else if (type == SQL_FIELD_U16)
            field.type = SQL_FIELD_I16;
        else if (type == SQL_FIELD_U32)
            field.type = SQL_FIELD_I32;
        return field;
    }
    // Another SQL type than the usual one (for example an unsigned field bound as SQL_SMALLINT).
    constexpr SQLField As(SQLSMALLINT otherSqlType) const
    {
        SQLField field = *this;
        field.sqlType = otherSqlType;
        return field;
    }
    // A binary input whose byte count is the u16 at sizeAt.
    constexpr SQLField SizedBy(std::uint32_t sizeAt) const
    {
        SQLField field = With(SQL_FIELD_SIZED);
        field.sizeOffset = sizeAt;
        return field;
    }

private:
    constexpr SQLField With(std::uint8_t flag) const
    {
        SQLField field = *this;
        field.flags |= flag;
        return field;
    }
};

// A row set: a count of countType at countOffset, then rows of rowSize bytes from firstRow. Rows are read until
// the result set ends or maxRows are read; a row that would not fit the request buffer or the count field stops
// the reading, and the statement records it (RowsStopped) for the worker to report.
struct SQLRowSet
{
    std::uint32_t countOffset;
    eSQLFieldType countType; // SQL_FIELD_U8, SQL_FIELD_U16 or SQL_FIELD_U32 (or their signed forms)
    std::uint32_t firstRow;
    std::uint32_t rowSize;
    std::span<const SQLField> columns;
    std::uint32_t maxRows = UINT32_MAX;
};

// Entries behind a record, one call each: a signed or unsigned count at countOffset, entries of entrySize bytes
// from firstEntry. Only the entries that both the count and the record's length hold are stored.
struct SQLEntrySet
{
    std::uint32_t countOffset = 0;
    eSQLFieldType countType = SQL_FIELD_I32;
    std::uint32_t firstEntry = 0;
    std::uint32_t entrySize = 0;
};

// The record notation.
namespace sqlrec
{
struct Type
{
    eSQLFieldType type;
    std::uint16_t width;
};
inline constexpr Type i8{SQL_FIELD_I8, 0};
inline constexpr Type i16{SQL_FIELD_I16, 0};
inline constexpr Type i32{SQL_FIELD_I32, 0};
inline constexpr Type i64{SQL_FIELD_I64, 0};
inline constexpr Type u8{SQL_FIELD_U8, 0};
inline constexpr Type u16{SQL_FIELD_U16, 0};
inline constexpr Type u32{SQL_FIELD_U32, 0};
inline constexpr Type f32{SQL_FIELD_F32, 0};
inline constexpr Type timestamp{SQL_FIELD_TIME, 0}; // the notation's "time"
constexpr Type wtext(std::uint16_t characters) { return {SQL_FIELD_WTEXT, characters}; }
constexpr Type text(std::uint16_t characters) { return {SQL_FIELD_TEXT, characters}; }
constexpr Type binary(std::uint16_t bytes) { return {SQL_FIELD_BINARY, bytes}; }
inline constexpr Type longText{SQL_FIELD_LONG_TEXT, 0};

constexpr SQLField Field(std::uint32_t offset, Type t, SQLSMALLINT direction)
{
    SQLField field;
    field.offset = offset;
    field.type = t.type;
    field.width = t.width;
    field.direction = direction;
    return field;
}
constexpr SQLField In(std::uint32_t offset, Type t) { return Field(offset, t, SQL_PARAM_INPUT); }
constexpr SQLField Out(std::uint32_t offset, Type t) { return Field(offset, t, SQL_PARAM_OUTPUT); }
constexpr SQLField InOut(std::uint32_t offset, Type t) { return Field(offset, t, SQL_PARAM_INPUT_OUTPUT); }
// A result column read into offset of the row.
constexpr SQLField Col(std::uint32_t offset, Type t) { return Field(offset, t, SQL_PARAM_OUTPUT); }
constexpr SQLRowSet Rows(std::uint32_t countOffset, Type countType, std::uint32_t firstRow, std::uint32_t rowSize,
                         std::span<const SQLField> columns, std::uint32_t maxRows = UINT32_MAX)
{
    return {countOffset, countType.type, firstRow, rowSize, columns, maxRows};
}
} // namespace sqlrec

// One procedure call on a statement: parameters bound in place, executed once or (prepared) many times.
// Lives on the handler's stack until the last drain.
class cSQLCall
{
public:
    // record: the request buffer (its capacity is the statement's record capacity).
    cSQLCall(cSQLStatement& statement, char* record);
    // Wipes the repaired copies of text inputs: they may hold a password.
    ~cSQLCall();
    cSQLCall(const cSQLCall&) = delete;
    cSQLCall& operator=(const cSQLCall&) = delete;

    // The computed values that fields flagged FromScratch are bound to, and the length of the record's bytes
    // (a long text ends there; the record's capacity by default).
    void UseScratch(char* scratch, std::uint32_t size);
    void SetRecordLength(std::uint32_t length) { mRecordLength = length; }
    // The entry that fields flagged FromEntry are bound to by the next Bind.
    void SetEntry(char* entry) { mEntry = entry; }
    // Binds params and runs callText (prepared first when prepare is set): the execute's result.
    SQLRETURN Start(const char* callText, std::span<const SQLField> params, bool prepare);

    // Binds params as parameters firstNumber, firstNumber + 1, ... on the fields at base (default: the record).
    // Binding again replaces earlier bindings of the same numbers (per-row executions). A base inside the record
    // keeps its fields inside the record's capacity; a base elsewhere is the caller's own variable. SQL_ERROR when
    // a field does not fit or the driver refuses a binding: the call then fails without running.
    SQLRETURN Bind(std::span<const SQLField> params, char* base = nullptr, SQLUSMALLINT firstNumber = 1);

    // Runs callText once; prepared and executed, since a refused one-round-trip execution leaves the connection
    // out of step.
    SQLRETURN ExecDirect(const char* callText);
    SQLRETURN Prepare(const char* callText);
    SQLRETURN Execute();

    // Reads the current result set into the row set, adding to its count, and adds the rows' size to offset.
    // SQL_SUCCESS, or the error of a fetch that failed.
    SQLRETURN FetchRows(const SQLRowSet& rows, std::uint32_t& offset);
    // Reads the first row of the current result set, if one comes, into the columns at row. SQL_SUCCESS when a
    // row was read (SQL_SUCCESS_WITH_INFO when a value was cut to its slot), SQL_NO_DATA when none came, else the
    // error.
    SQLRETURN FetchRow(std::span<const SQLField> columns, char* row);
    // Moves on to the call's next result set: SQL_SUCCESS when one of `columns` columns follows, SQL_NO_DATA when
    // none does (a procedure's closing status or its output parameters' row are none), else the error.
    SQLRETURN NextResult(std::size_t columns);
    // Discards what is left of the results and closes the cursor, then completes the outputs. Answers result,
    // or the error that a later result set raised.
    SQLRETURN Drain(SQLRETURN result);

private:
    struct Bound
    {
        SQLField field{};
        char* data = nullptr;            // the field in the record
        SQLLEN indicator = 0;            // length/indicator of the binding
        std::unique_ptr<char[]> scratch; // character form of a converted output
        SQLLEN scratchSize = 0;
        bool atExec = false;             // a long binary input or long text sent with SQLPutData
        const char* execData = nullptr;  // what SQLPutData sends
        std::unique_ptr<char[]> repaired; // a text input's well-formed copy, bound instead of the field
        std::size_t repairedSize = 0;
        bool boundToRepaired = false;
    };

    SQLRETURN Run(SQLRETURN result);
    // False when a parameter could not be bound again.
    bool PrepareInputs();
    // Binds a text input to its field, or to a repaired copy when its `length` bytes are not well-formed UTF-8.
    bool BindTextInput(SQLUSMALLINT number, Bound& bound, std::size_t length);
    // Points a long text at its bytes in the record, or at a repaired copy of them.
    void PrepareLongText(Bound& bound);
    // Whether the field lies inside the scratch area, the entry or the record it is bound to; sets bound.data.
    bool Place(Bound& bound, char* base) const;
    void CompleteOutputs();
    SQLRETURN ReadColumns(std::span<const SQLField> columns, char* row);
    // Whether size bytes at base + offset lie inside the record's capacity; a base outside the record is the
    // caller's own variable and is taken as it is.
    bool FitsRecord(const char* base, std::uint64_t offset, std::uint64_t size) const;

    cSQLStatement& mStatement;
    SQLHSTMT mHandle;
    char* mRecord;
    std::uint32_t mRecordLength;
    char* mScratch = nullptr;
    std::uint32_t mScratchSize = 0;
    char* mEntry = nullptr;
    std::deque<Bound> mBound; // by parameter number - 1; a deque, so bound indicators never move
    bool mBindFailed = false;
};

// Style 1: bind, run ({call ...} directly, or prepared and executed), drain.
SQLRETURN RunProcedure(cSQLStatement& statement, const char* callText, char* record, std::span<const SQLField> params,
                       bool prepare = false);
// Style 1 with the first result row, if one comes, read into the columns (record offsets) before the drain.
SQLRETURN RunProcedureRow(cSQLStatement& statement, const char* callText, char* record,
                          std::span<const SQLField> params, std::span<const SQLField> columns, bool prepare = false);
// Style 2: the same with one row set read before the drain.
SQLRETURN RunProcedure(cSQLStatement& statement, const char* callText, char* record, std::span<const SQLField> params,
                       const SQLRowSet& rows, std::uint32_t& offset, bool prepare = false);
