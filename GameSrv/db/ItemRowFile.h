#pragma once
// The item row files of the table upload: tab-separated 8-bit text, one data row per line, each row becoming one
// procedure call whose parameters the file's column map names. A file is read whole before its table is touched.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class eRowColumn : std::uint8_t
{
    IGNORED, // read (it must be present), not stored
    I8,      // integers as atoi reads them, kept in the field's width (low bits)
    I16,
    I32,
    U32,
    F32,  // a real as atof reads it
    NAME, // text of at most 50 characters, NULL when empty
    CHAR, // the field's first character, NULL when empty
    U8,   // the data uploads' unsigned bytes and 64-bit values
    I64,
};

struct RowColumn
{
    eRowColumn kind;
    std::uint8_t parameter; // 1-based place in the call; 0 for an ignored column
};

struct RowFileFormat
{
    const char* file;  // relative to the working directory
    const char* table; // emptied before the rows go in
    const char* call;  // the row procedure, the result parameter last
    std::vector<RowColumn> columns;
};

// One parameter of a row: the integer, real or text its column gave.
struct RowValue
{
    eRowColumn kind;
    std::int64_t integer;
    float real;
    std::string text;
};
using RowValues = std::vector<RowValue>; // in parameter order

inline constexpr std::size_t ROW_LINE_LIMIT = 4095; // characters of one read; longer lines come in pieces
inline constexpr std::size_t ROW_NAME_LIMIT = 50;

// The next line as a 4,096-byte read takes it (at most 4,095 characters), a carriage return before its line
// feed dropped; false at the end of the file.
bool ReadRowLine(std::FILE* file, std::string& line);
// A line that the files pass over between rows: a comment, or an empty line.
bool IsSkippedRowLine(const std::string& line);
// The tab-separated fields of a line: runs of tabs are one separator, leading tabs are passed over, and the
// end-of-line characters stay with the last field.
std::vector<std::string> SplitRowFields(const std::string& line);
// The rows of a whole file; false (with the reason) when it cannot be opened or a data row lacks a column.
bool ReadRowFile(const RowFileFormat& format, std::vector<RowValues>& rows, std::string& reason);

// The ten item row files in their upload order.
const RowFileFormat& ItemDefineFormat();
const RowFileFormat& ItemAbilityFormat();
const RowFileFormat& ItemLimitFormat();
const RowFileFormat& ItemCardFormat();
const RowFileFormat& ItemCardSlotFormat();
const RowFileFormat& ItemTarotFormat();
const RowFileFormat& ItemTarotResultFormat();
const RowFileFormat& ItemSpreadFormat();
const RowFileFormat& ItemDisjointFormat();
const RowFileFormat& DefaultItemsFormat();
