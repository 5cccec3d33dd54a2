/*
 * Runs stored procedures over ODBC with parameters and result columns that lie at fixed offsets in
 * a caller's record. Bind gives the driver the addresses of the fields or of converted copies,
 * PrepareInputs sets lengths, NULLs and text repairs from the record's present contents, and Run
 * executes and sends the long values in pieces. Rows are then fetched into the record, and Drain
 * consumes the remaining results before the outputs are converted back. The Bound entries carry
 * the state between these steps, so the cSQLCall and its record must outlive the execution and the
 * drain.
 */
#include "common/db/SQLBinding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/db/Utf8Text.h"

namespace
{
// Binary inputs longer than this go as data at execution, in pieces of the same size.
constexpr SQLLEN LONG_BINARY_BYTES = 4096;
constexpr SQLLEN TIMESTAMP_TEXT_BYTES = 48; // "YYYY-MM-DD HH:MM:SS.ffffff", NUL and room to spare

struct OdbcTypes
{
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
};

// Picks the C type of the field's bytes and the SQL type declared to the server. Unsigned integers
// are declared with the SQL type of the same width, and a non-zero sqlType in the field replaces
// the default SQL type but leaves the C type alone.
OdbcTypes NativeTypes(const SQLField& field)
{
    OdbcTypes types{};
    switch (field.type)
    {
    case SQL_FIELD_I8: types = {SQL_C_STINYINT, SQL_TINYINT}; break;
    case SQL_FIELD_I16: types = {SQL_C_SSHORT, SQL_SMALLINT}; break;
    case SQL_FIELD_I32: types = {SQL_C_SLONG, SQL_INTEGER}; break;
    case SQL_FIELD_I64: types = {SQL_C_SBIGINT, SQL_BIGINT}; break;
    case SQL_FIELD_U8: types = {SQL_C_UTINYINT, SQL_TINYINT}; break;
    case SQL_FIELD_U16: types = {SQL_C_USHORT, SQL_SMALLINT}; break;
    case SQL_FIELD_U32: types = {SQL_C_ULONG, SQL_INTEGER}; break;
    case SQL_FIELD_F32: types = {SQL_C_FLOAT, SQL_REAL}; break;
    case SQL_FIELD_TIME: types = {SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP}; break;
    case SQL_FIELD_WTEXT: types = {SQL_C_WCHAR, SQL_WVARCHAR}; break;
    case SQL_FIELD_TEXT: types = {SQL_C_CHAR, SQL_VARCHAR}; break;
    case SQL_FIELD_BINARY: types = {SQL_C_BINARY, SQL_VARBINARY}; break;
    case SQL_FIELD_LONG_TEXT: types = {SQL_C_CHAR, SQL_LONGVARCHAR}; break;
    }
    if (field.sqlType)
        types.sqlType = field.sqlType;
    return types;
}

SQLULEN ColumnSize(const SQLField& field)
{
    switch (field.type)
    {
    // The length of the timestamp as text: "YYYY-MM-DD HH:MM:SS" has 19 characters, and a point
    // with three fraction digits makes 23. DecimalDigits has to report the matching 3.
    case SQL_FIELD_TIME: return (field.flags & SQL_FIELD_MILLISECONDS) ? 23 : 19;
    case SQL_FIELD_WTEXT:
    case SQL_FIELD_TEXT:
    // A field of width 0 is still declared with size 1.
    case SQL_FIELD_BINARY: return std::max<SQLULEN>(field.width, 1);
    default: return 0;
    }
}

SQLSMALLINT DecimalDigits(const SQLField& field)
{
    return field.type == SQL_FIELD_TIME && (field.flags & SQL_FIELD_MILLISECONDS) ? 3 : 0;
}

// Times and wide texts that the driver writes, in/out parameters included, travel as narrow text
// through a scratch buffer. Pure inputs of these types are bound in their native form.
bool IsConvertedOutput(const SQLField& field)
{
    return field.direction != SQL_PARAM_INPUT && (field.type == SQL_FIELD_TIME || field.type == SQL_FIELD_WTEXT);
}

std::size_t WideLength(const char* data, std::size_t maxUnits)
{
    std::size_t units = 0;
    // A unit ends the text when both of its bytes are zero, since one zero byte is ordinary: 'A'
    // is 41 00. Text that fills the field without a NUL counts as maxUnits.
    while (units < maxUnits && (data[units * 2] != 0 || data[units * 2 + 1] != 0))
        ++units;
    return units;
}

char16_t WideAt(const char* data, std::size_t unit)
{
    // Building the unit from bytes works at an odd address too. Without the unsigned casts a byte
    // such as E9 would be sign-extended and spoil the upper half.
    return static_cast<char16_t>(static_cast<unsigned char>(data[unit * 2]) |
                                 (static_cast<unsigned char>(data[unit * 2 + 1]) << 8));
}

// UTF-16 (little-endian, at most maxUnits) to NUL-terminated UTF-8; out holds at least 3 x maxUnits + 1 bytes.
void WideToUtf8(const char* wide, std::size_t maxUnits, char* out)
{
    const std::size_t units = WideLength(wide, maxUnits);
    std::size_t o = 0;
    for (std::size_t i = 0; i < units; ++i)
    {
        std::uint32_t c = WideAt(wide, i);
        // A high and a low surrogate make one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The ++i consumes the second unit. A surrogate without its partner
        // becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && WideAt(wide, i + 1) >= 0xDC00 && WideAt(wide, i + 1) <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (WideAt(wide, ++i) - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80)
            out[o++] = static_cast<char>(c);
        else if (c < 0x800)
        {
            out[o++] = static_cast<char>(0xC0 | (c >> 6));
            out[o++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            // For example, U+20AC becomes E2 82 AC. Three bytes is the most that a single unit
            // needs; a surrogate pair takes four bytes for two units, so the limit of three per
            // unit holds.
            out[o++] = static_cast<char>(0xE0 | (c >> 12));
            out[o++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[o++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out[o++] = static_cast<char>(0xF0 | (c >> 18));
            out[o++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out[o++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[o++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out[o] = 0;
}

// The code point of the UTF-8 sequence at utf8[i] (length bytes in all), advancing i past it: U+FFFD for a
// malformed sequence (advancing one byte), 0 with i unchanged for a sequence that the end of the text cuts.
std::uint32_t NextCodePoint(const char* utf8, std::size_t length, std::size_t& i)
{
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80)
    {
        ++i;
        return lead;
    }
    // The lead byte tells how many continuation bytes follow: C3 one, E2 two, F0 three. Leads from
    // F8 up also come out as two here, which is why the next test names them separately.
    const std::size_t extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (extra == 0 || lead >= 0xF8)
    {
        ++i; // stray continuation byte or an impossible lead
        return 0xFFFD;
    }
    if (i + extra >= length)
        return 0; // a character cut by the driver's buffer
    // Keeps the payload bits of the lead: the mask is 1F, 0F or 07 for one, two or three
    // continuation bytes.
    std::uint32_t c = lead & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k)
    {
        const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
        if ((next & 0xC0) != 0x80)
        {
            // Steps over the lead alone, so that the byte which broke the sequence is decoded
            // again as a possible start of its own.
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    i += extra + 1;
    // A well-formed sequence whose value is a surrogate or above 10FFFF is replaced as a whole,
    // with i already past it.
    return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
}

// UTF-8 (length bytes) into a wide slot of maxUnits + 1 units: truncated at a whole character, NUL-terminated,
// the rest of the slot zeroed.
void Utf8ToWide(const char* utf8, std::size_t length, char* slot, std::size_t maxUnits)
{
    std::memset(slot, 0, (maxUnits + 1) * 2);
    auto put = [&](std::size_t unit, std::uint32_t value) {
        slot[unit * 2] = static_cast<char>(value & 0xFF);
        slot[unit * 2 + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < length)
    {
        const std::uint32_t c = NextCodePoint(utf8, length, i);
        // Besides a cut sequence, a NUL character in the text also decodes to 0 and ends the copy.
        if (c == 0)
            break;
        const std::size_t need = c >= 0x10000 ? 2 : 1;
        // Stops before a surrogate pair that would not fit whole: with maxUnits 4 and three units
        // written, a pair would need a fifth.
        if (units + need > maxUnits)
            break;
        if (need == 2)
        {
            // The reverse of the pairing in WideToUtf8: 0x1F600 less 0x10000 is 0xF600, which
            // splits into D83D and DE00.
            put(units++, 0xD800 + ((c - 0x10000) >> 10));
            put(units++, 0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            put(units++, c);
    }
}

void TimestampToText(const char* field, char* out)
{
    TIMESTAMP_STRUCT ts;
    // Copied because the field may lie unaligned in the packed record. The fraction is in
    // nanoseconds and is printed in microseconds, so 123456789 becomes .123456.
    std::memcpy(&ts, field, sizeof(ts));
    std::snprintf(out, TIMESTAMP_TEXT_BYTES, "%04d-%02u-%02u %02u:%02u:%02u.%06u", ts.year, ts.month, ts.day, ts.hour,
                  ts.minute, ts.second, static_cast<unsigned>(ts.fraction / 1000));
}

void TextToTimestamp(const char* text, char* field)
{
    TIMESTAMP_STRUCT ts{};
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int consumed = 0;
    // Three values are enough, so a date without a time is accepted with midnight. consumed is set
    // only when all six have been read, which keeps the fraction from being looked for after an
    // incomplete time. Text that yields fewer than three values leaves the field all zeros.
    if (std::sscanf(text, "%d-%u-%u %u:%u:%u%n", &year, &month, &day, &hour, &minute, &second, &consumed) >= 3)
    {
        ts.year = static_cast<SQLSMALLINT>(year);
        ts.month = static_cast<SQLUSMALLINT>(month);
        ts.day = static_cast<SQLUSMALLINT>(day);
        ts.hour = static_cast<SQLUSMALLINT>(hour);
        ts.minute = static_cast<SQLUSMALLINT>(minute);
        ts.second = static_cast<SQLUSMALLINT>(second);
        if (consumed > 0 && text[consumed] == '.')
        {
            // Fraction digits to nanoseconds: at most nine count.
            SQLUINTEGER fraction = 0;
            int digits = 0;
            for (const char* p = text + consumed + 1; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits)
                fraction = fraction * 10 + static_cast<SQLUINTEGER>(*p - '0');
            // Scales what was read to nanoseconds: ".25" gives 25 with two digits, and seven more
            // multiplications make 250000000.
            for (; digits < 9; ++digits)
                fraction *= 10;
            ts.fraction = fraction;
        }
    }
    std::memcpy(field, &ts, sizeof(ts));
}

// A value the driver wrote into its field, by its length/indicator: SQL NULL is all zeros; binary shorter than
// its field has the rest zeroed (longer, or of unknown length with SQL_NO_TOTAL, fills it); the driver fills a
// text slot to its end without a NUL when the value is cut, so the last unit is always NUL.
void CompleteValue(const SQLField& field, char* data, SQLLEN indicator)
{
    if (indicator == SQL_NULL_DATA)
    {
        std::memset(data, 0, field.Size());
        return;
    }
    if (field.type == SQL_FIELD_TEXT)
        data[field.width] = 0;
    else if (field.type == SQL_FIELD_WTEXT)
        data[field.width * 2] = data[field.width * 2 + 1] = 0;
    else if (field.type == SQL_FIELD_BINARY && indicator >= 0 && indicator < static_cast<SQLLEN>(field.Size()))
        std::memset(data + indicator, 0, field.Size() - static_cast<std::size_t>(indicator));
}

// Every column lies inside its row.
bool FitsRow(std::span<const SQLField> columns, std::uint32_t rowSize)
{
    return std::all_of(columns.begin(), columns.end(), [rowSize](const SQLField& column) {
        // The sum is taken in 64 bits so that a large offset cannot wrap around and appear to fit.
        return std::uint64_t{column.offset} + column.Size() <= rowSize;
    });
}

// Signed counts are read as unsigned. An 8-bit count holding -1 reads as 255, which is above its
// CountLimit of 127, so FetchRows adds no row to it.
std::uint32_t ReadCount(const char* at, eSQLFieldType type)
{
    switch (type)
    {
    case SQL_FIELD_I8:
    case SQL_FIELD_U8: return static_cast<unsigned char>(*at);
    case SQL_FIELD_I16:
    case SQL_FIELD_U16:
    {
        std::uint16_t value;
        std::memcpy(&value, at, sizeof(value));
        return value;
    }
    default:
    {
        std::uint32_t value;
        std::memcpy(&value, at, sizeof(value));
        return value;
    }
    }
}

// Narrows without a check; FetchRows keeps the counts it adds within CountLimit.
void WriteCount(char* at, eSQLFieldType type, std::uint32_t count)
{
    switch (type)
    {
    case SQL_FIELD_I8:
    case SQL_FIELD_U8: *at = static_cast<char>(count); break;
    case SQL_FIELD_I16:
    case SQL_FIELD_U16:
    {
        const auto value = static_cast<std::uint16_t>(count);
        std::memcpy(at, &value, sizeof(value));
        break;
    }
    default: std::memcpy(at, &count, sizeof(count)); break;
    }
}

// The largest count a count field of this type holds.
std::uint32_t CountLimit(eSQLFieldType type)
{
    switch (type)
    {
    case SQL_FIELD_I8: return INT8_MAX;
    case SQL_FIELD_U8: return UINT8_MAX;
    case SQL_FIELD_I16: return INT16_MAX;
    case SQL_FIELD_U16: return UINT16_MAX;
    case SQL_FIELD_I32: return INT32_MAX;
    default: return UINT32_MAX;
    }
}
} // namespace

cSQLCall::cSQLCall(cSQLStatement& statement, char* record)
    : mStatement(statement), mHandle(statement.GetHandle()), mRecord(record),
      mRecordLength(statement.GetRecordCapacity())
{
}

// Has to come before the Bind of fields with SQL_FIELD_SCRATCH, because Place takes the address
// then. The buffer stays the caller's and must live until the outputs have been completed.
void cSQLCall::UseScratch(char* scratch, std::uint32_t size)
{
    mScratch = scratch;
    mScratchSize = size;
}

cSQLCall::~cSQLCall()
{
    // Repaired copies hold text from the request. They are wiped with explicit_bzero because the
    // compiler may drop an ordinary memset just before the memory is freed.
    for (Bound& bound : mBound)
        if (bound.repaired)
            explicit_bzero(bound.repaired.get(), bound.repairedSize);
}

bool cSQLCall::FitsRecord(const char* base, std::uint64_t offset, std::uint64_t size) const
{
    const std::uint64_t capacity = mStatement.GetRecordCapacity();
    const auto at = reinterpret_cast<std::uintptr_t>(base);
    const auto record = reinterpret_cast<std::uintptr_t>(mRecord);
    // A base outside the record has an extent unknown to this class, so it is not measured here
    // and the caller must give it enough room. Inside the record the end is checked: with a
    // capacity of 100, a base at 40, offset 50 and size 20 end at 110 and fail.
    if (at < record || at > record + capacity)
        return true;
    return (at - record) + offset + size <= capacity;
}

// Chooses the field's buffer, with scratch taking precedence over entry and entry over the base
// passed in, and sets bound.data only if the field fits there. The 16-bit length of a sized field
// is looked up in the record itself, whichever buffer holds the value.
bool cSQLCall::Place(Bound& bound, char* base) const
{
    const SQLField& field = bound.field;
    if (field.flags & SQL_FIELD_SCRATCH)
        base = mScratch;
    else if (field.flags & SQL_FIELD_ENTRY)
        base = mEntry;
    const bool sizeFits =
        !(field.flags & SQL_FIELD_SIZED) || FitsRecord(mRecord, field.sizeOffset, sizeof(std::uint16_t));
    const bool fits = (field.flags & SQL_FIELD_SCRATCH)
                          ? std::uint64_t{field.offset} + field.Size() <= mScratchSize
                          : FitsRecord(base, field.offset, field.Size());
    // A long text is read from the record only, and never written.
    const bool longTextFits =
        field.type != SQL_FIELD_LONG_TEXT || (field.direction == SQL_PARAM_INPUT && !(field.flags & SQL_FIELD_SCRATCH));
    if (!base || !fits || !sizeFits || !longTextFits)
        return false;
    bound.data = base + field.offset;
    return true;
}

// Binds params to consecutive parameter numbers starting at firstNumber, so several calls can
// build up one list. The driver reads and writes through the stored addresses later, at execution:
// the buffers, the Bound entries and their indicators must stay where they are until then.
SQLRETURN cSQLCall::Bind(std::span<const SQLField> params, char* base, SQLUSMALLINT firstNumber)
{
    if (!base)
        base = mRecord;
    for (std::size_t i = 0; i < params.size(); ++i)
    {
        const SQLField& field = params[i];
        const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(firstNumber + i);
        if (mBound.size() < number)
            mBound.resize(number);
        Bound& bound = mBound[number - 1];
        bound.field = field;
        bound.data = nullptr;
        bound.indicator = 0;
        bound.scratch.reset();
        bound.atExec = false;
        bound.boundToRepaired = false;
        if (!Place(bound, base))
        {
            // The remaining parameters are still bound, but the flag stays set and makes Execute
            // and ExecDirect return SQL_ERROR before anything is sent.
            mBindFailed = true;
            continue;
        }
        bound.execData = bound.data;
        OdbcTypes types = NativeTypes(field);
        SQLPOINTER value = bound.data;
        SQLLEN bufferLength = static_cast<SQLLEN>(field.Size());
        SQLULEN columnSize = ColumnSize(field);
        if (IsConvertedOutput(field))
        {
            // A UTF-16 unit takes at most three UTF-8 bytes and the text needs a NUL: width 10
            // gives 34 bytes, of which at most 31 are used.
            bound.scratchSize = field.type == SQL_FIELD_TIME ? TIMESTAMP_TEXT_BYTES : field.width * 3 + 4;
            bound.scratch = std::make_unique<char[]>(static_cast<std::size_t>(bound.scratchSize));
            types.cType = SQL_C_CHAR;
            value = bound.scratch.get();
            bufferLength = bound.scratchSize;
        }
        else if (field.type == SQL_FIELD_LONG_TEXT ||
                 (field.type == SQL_FIELD_BINARY && field.direction == SQL_PARAM_INPUT &&
                  field.width > LONG_BINARY_BYTES))
        {
            bound.atExec = true;
            if (field.type == SQL_FIELD_BINARY)
                types.sqlType = field.sqlType ? field.sqlType : SQL_LONGVARBINARY;
            else
                columnSize = std::max<SQLULEN>(MaxRepairedUtf8Length(mStatement.GetRecordCapacity()), 1);
            value = &bound; // the token that SQLParamData hands back
        }
        if (!SQL_SUCCEEDED(SQLBindParameter(mHandle, number, field.direction, types.cType, types.sqlType, columnSize,
                                            DecimalDigits(field), value, bufferLength, &bound.indicator)))
        {
            // A null data pointer makes PrepareInputs and CompleteOutputs pass over this
            // parameter.
            bound.data = nullptr;
            mBindFailed = true;
        }
    }
    return mBindFailed ? SQL_ERROR : SQL_SUCCESS;
}

// Makes sure that the driver reads valid UTF-8. Valid text stays bound to the record; invalid text
// is repaired into a copy and the parameter is bound to that copy. When a later execution finds
// valid text again, boundToRepaired forces a bind back to the record, or the old copy would be
// sent.
bool cSQLCall::BindTextInput(SQLUSMALLINT number, Bound& bound, std::size_t length)
{
    const std::string_view text(bound.data, length);
    const bool valid = IsValidUtf8(text);
    if (valid && !bound.boundToRepaired)
        return true;
    char* value = bound.data;
    if (!valid)
    {
        if (!bound.repaired)
        {
            // Sized for the worst case of the full field width, so the buffer can be reused by
            // later executions without growing.
            bound.repairedSize = MaxRepairedUtf8Length(bound.field.width) + 1;
            bound.repaired = std::make_unique<char[]>(bound.repairedSize);
        }
        bound.indicator = static_cast<SQLLEN>(ReplaceInvalidUtf8(text, bound.repaired.get()));
        value = bound.repaired.get();
    }
    bound.boundToRepaired = !valid;
    const OdbcTypes types = NativeTypes(bound.field);
    return SQL_SUCCEEDED(SQLBindParameter(mHandle, number, SQL_PARAM_INPUT, types.cType, types.sqlType,
                                          ColumnSize(bound.field), DecimalDigits(bound.field), value,
                                          static_cast<SQLLEN>(valid ? bound.field.Size() : bound.repairedSize),
                                          &bound.indicator));
}

// Finds the end of the text at its NUL or, without one, at the end of the record, and leaves in
// execData and the indicator what Run is to send. A text starting at or beyond the record's length
// is empty.
void cSQLCall::PrepareLongText(Bound& bound)
{
    const std::uint64_t end = std::min(mRecordLength, mStatement.GetRecordCapacity());
    const std::uint64_t at = static_cast<std::uint64_t>(bound.data - mRecord);
    const std::size_t available = at < end ? static_cast<std::size_t>(end - at) : 0;
    const void* nul = std::memchr(bound.data, 0, available);
    const std::string_view text(bound.data, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bound.data)
                                                : available);
    bound.execData = bound.data;
    std::size_t length = text.size();
    if (!IsValidUtf8(text))
    {
        const std::size_t need = MaxRepairedUtf8Length(text.size()) + 1;
        if (bound.repairedSize < need)
        {
            // The destructor wipes just the buffer held at the end, so one that is being replaced
            // has to be wiped here.
            if (bound.repaired)
                explicit_bzero(bound.repaired.get(), bound.repairedSize);
            bound.repaired = std::make_unique<char[]>(need);
            bound.repairedSize = need;
        }
        length = ReplaceInvalidUtf8(text, bound.repaired.get());
        bound.execData = bound.repaired.get();
    }
    // The macro encodes the length as a negative number: 5 bytes become -105. Run recovers it as
    // -100 - (-105) = 5.
    bound.indicator = SQL_LEN_DATA_AT_EXEC(static_cast<SQLLEN>(length));
}

// Runs before every execution, because the record's values may have changed and the driver
// overwrites the indicators of outputs.
bool cSQLCall::PrepareInputs()
{
    for (std::size_t i = 0; i < mBound.size(); ++i)
    {
        Bound& bound = mBound[i];
        const SQLField& field = bound.field;
        if (!bound.data)
            continue;
        bound.indicator = 0;
        if (field.direction == SQL_PARAM_OUTPUT)
        {
            // The driver converts even an output's buffer on the way in: an empty text is no timestamp.
            if (bound.scratch)
                bound.indicator = SQL_NULL_DATA;
            // The driver leaves an output that comes back NULL as it was and still reports its full length:
            // zeros, not the previous request's bytes.
            else
                std::memset(bound.data, 0, field.Size());
            continue;
        }
        switch (field.type)
        {
        case SQL_FIELD_TEXT:
        {
            // The limit lets a text fill its field without a NUL. An empty text goes as an empty
            // string unless SQL_FIELD_NULL_IF_EMPTY turns it into NULL.
            const std::size_t length = strnlen(bound.data, field.width);
            bound.indicator = static_cast<SQLLEN>(length);
            if (length == 0 && (field.flags & SQL_FIELD_NULL_IF_EMPTY))
                bound.indicator = SQL_NULL_DATA;
            else if (field.direction == SQL_PARAM_INPUT &&
                     !BindTextInput(static_cast<SQLUSMALLINT>(i + 1), bound, length))
                return false;
            break;
        }
        case SQL_FIELD_WTEXT:
        {
            const std::size_t units = WideLength(bound.data, field.width);
            if (units == 0 && (field.flags & SQL_FIELD_NULL_IF_EMPTY))
                bound.indicator = SQL_NULL_DATA;
            else if (bound.scratch)
            {
                WideToUtf8(bound.data, field.width, bound.scratch.get());
                // The scratch text is NUL-terminated, so the driver can measure it. The natively
                // bound field below may lack a NUL and needs its length in bytes: 3 units are 6.
                bound.indicator = SQL_NTS;
            }
            else
                bound.indicator = static_cast<SQLLEN>(units * 2);
            break;
        }
        case SQL_FIELD_TIME:
            // The first four bytes are the year and the month; if both are zero the time counts as
            // unset, whatever the other parts hold.
            if ((field.flags & SQL_FIELD_NULL_IF_ZERO_TIME) && std::all_of(bound.data, bound.data + 4, [](char c) { return c == 0; }))
                bound.indicator = SQL_NULL_DATA;
            else if (bound.scratch)
            {
                TimestampToText(bound.data, bound.scratch.get());
                bound.indicator = SQL_NTS;
            }
            break;
        case SQL_FIELD_LONG_TEXT: PrepareLongText(bound); break;
        case SQL_FIELD_BINARY:
        {
            SQLLEN size = field.width;
            // The stored length may shorten the value but not extend it past its field: width 100
            // with a stored 300 sends 100 bytes.
            if (field.flags & SQL_FIELD_SIZED)
                size = std::min<SQLLEN>(size, ReadCount(mRecord + field.sizeOffset, SQL_FIELD_U16));
            bound.indicator = bound.atExec ? SQL_LEN_DATA_AT_EXEC(size) : size;
            break;
        }
        // Fixed-size numbers need no length; the indicator of 0 merely says that the value is not
        // NULL.
        default: break;
        }
    }
    return true;
}

SQLRETURN cSQLCall::ExecDirect(const char* callText)
{
    if (mBindFailed || !PrepareInputs())
        return SQL_ERROR;
    // Not SQLExecDirect: the driver sends a parameterised text as prepare and execute in one round trip, and when
    // the server refuses that execution the unread rest of the answer stays on the connection. The next prepare on
    // it then reads a wrong parameter count, and its execute writes through the client library's missing
    // parameter array (SIGSEGV). Two round trips keep the connection in step after any refusal.
    const SQLRETURN prepared = Prepare(callText);
    return SQL_SUCCEEDED(prepared) ? Run(SQLExecute(mHandle)) : prepared;
}

SQLRETURN cSQLCall::Prepare(const char* callText)
{
    return SQLPrepare(mHandle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(callText)), SQL_NTS);
}

SQLRETURN cSQLCall::Execute()
{
    if (mBindFailed || !PrepareInputs())
        return SQL_ERROR;
    return Run(SQLExecute(mHandle));
}

// Finishes an execution that waits for long values. Each SQLParamData call names the next
// parameter that needs data; after the last one it runs the statement and returns the final
// result, which ends the loop.
SQLRETURN cSQLCall::Run(SQLRETURN result)
{
    while (result == SQL_NEED_DATA)
    {
        SQLPOINTER token = nullptr;
        result = SQLParamData(mHandle, &token);
        if (result != SQL_NEED_DATA)
            break;
        const Bound* bound = static_cast<const Bound*>(token);
        const SQLLEN size = SQL_LEN_DATA_AT_EXEC(0) - bound->indicator;
        // An empty value is one empty piece: a parameter given no data at all would not be an empty value.
        SQLLEN sent = 0;
        do
        {
            // A value of 10,000 bytes goes as 4096, 4096 and 1808.
            const SQLRETURN put =
                SQLPutData(mHandle, const_cast<char*>(bound->execData) + sent, std::min(LONG_BINARY_BYTES, size - sent));
            // The call stays open with its diagnostics for the caller; the statement's Reset ends it.
            if (!SQL_SUCCEEDED(put))
                return put;
            sent += LONG_BINARY_BYTES;
        } while (sent < size);
    }
    if (SQL_SUCCEEDED(result))
        mStatement.SetExecuted();
    return result;
}

// Reads the current row column by column, so the order of columns must be that of the result set.
// Going upwards also suits drivers that do not let SQLGetData return to an earlier column.
SQLRETURN cSQLCall::ReadColumns(std::span<const SQLField> columns, char* row)
{
    SQLRETURN status = SQL_SUCCESS;
    for (std::size_t i = 0; i < columns.size(); ++i)
    {
        const SQLField& column = columns[i];
        char* data = row + column.offset;
        SQLLEN indicator = 0;
        if (column.flags & SQL_FIELD_LOW_BITS)
        {
            // Little-endian: the field's bytes are the wide value's first ones.
            std::int64_t wide = 0;
            // Fetching 64 bits avoids a range error for a value too big for the field, which keeps
            // the low bytes: 0x100000005 stores 5 in four bytes. Such a field can be at most eight
            // bytes wide.
            const SQLRETURN result = SQLGetData(mHandle, static_cast<SQLUSMALLINT>(i + 1), SQL_C_SBIGINT, &wide,
                                                sizeof(wide), &indicator);
            if (!SQL_SUCCEEDED(result))
                return result;
            if (indicator == SQL_NULL_DATA)
                wide = 0;
            std::memcpy(data, &wide, column.Size());
            continue;
        }
        const SQLRETURN result = SQLGetData(mHandle, static_cast<SQLUSMALLINT>(i + 1), NativeTypes(column).cType, data,
                                            static_cast<SQLLEN>(column.Size()), &indicator);
        if (!SQL_SUCCEEDED(result))
            return result;
        if (result == SQL_SUCCESS_WITH_INFO)
            status = result; // a value cut to its slot
        CompleteValue(column, data, indicator);
    }
    return status;
}

// Appends rows behind those already counted in the record, so a second result set can continue the
// first. offset grows by the bytes of the new rows alone.
SQLRETURN cSQLCall::FetchRows(const SQLRowSet& rows, std::uint32_t& offset)
{
    if (!FitsRecord(mRecord, rows.countOffset, SQLField{0, rows.countType}.Size()) ||
        !FitsRow(rows.columns, rows.rowSize))
        return SQL_ERROR;
    char* countAt = mRecord + rows.countOffset;
    const std::uint32_t start = ReadCount(countAt, rows.countType);
    const std::uint32_t countLimit = CountLimit(rows.countType);
    const std::uint32_t capacity = mStatement.GetRecordCapacity();
    std::uint32_t count = start;
    SQLRETURN result = SQL_SUCCESS;
    while (count < rows.maxRows)
    {
        const SQLRETURN fetched = SQLFetch(mHandle);
        if (fetched == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(fetched))
        {
            result = fetched;
            break;
        }
        // A row that the buffer or the count field cannot hold is left unread, and so are the rows after it.
        const std::uint64_t end = rows.firstRow + (std::uint64_t{count} + 1) * rows.rowSize;
        if (count >= countLimit || end > capacity)
        {
            mStatement.SetRowsStopped(count);
            break;
        }
        result = ReadColumns(rows.columns, mRecord + rows.firstRow + std::size_t{count} * rows.rowSize);
        if (!SQL_SUCCEEDED(result))
            break;
        ++count;
    }
    // Written after a failure as well: the complete rows before it stay counted, and the row that
    // failed is not.
    WriteCount(countAt, rows.countType, count);
    offset += (count - start) * rows.rowSize;
    return SQL_SUCCEEDED(result) ? SQL_SUCCESS : result;
}

SQLRETURN cSQLCall::FetchRow(std::span<const SQLField> columns, char* row)
{
    // Checked before the fetch, so a column that does not fit costs no row.
    for (const SQLField& column : columns)
        if (!FitsRecord(row, column.offset, column.Size()))
            return SQL_ERROR;
    const SQLRETURN fetched = SQLFetch(mHandle);
    if (!SQL_SUCCEEDED(fetched))
        return fetched;
    return ReadColumns(columns, row);
}

SQLRETURN cSQLCall::NextResult(std::size_t columns)
{
    const SQLRETURN next = SQLMoreResults(mHandle);
    if (!SQL_SUCCEEDED(next))
        return next;
    SQLSMALLINT found = 0;
    // A result with another number of columns is reported like the end of the results, so the
    // caller does not read it with the wrong layout.
    if (!SQL_SUCCEEDED(SQLNumResultCols(mHandle, &found)) || static_cast<std::size_t>(found) != columns)
        return SQL_NO_DATA;
    return SQL_SUCCESS;
}

// Output parameters are certain to be filled only after the last result has been consumed, hence
// the drain before CompleteOutputs. If draining does not succeed, its code is returned and the
// outputs are left unconverted; otherwise the caller gets back the result passed in.
SQLRETURN cSQLCall::Drain(SQLRETURN result)
{
    const SQLRETURN drained = mStatement.DrainResults();
    if (drained != SQL_SUCCESS)
        return drained;
    CompleteOutputs();
    return result;
}

void cSQLCall::CompleteOutputs()
{
    for (Bound& bound : mBound)
    {
        if (!bound.data || bound.field.direction == SQL_PARAM_INPUT)
            continue;
        if (!bound.scratch)
        {
            CompleteValue(bound.field, bound.data, bound.indicator);
            continue;
        }
        if (bound.indicator == SQL_NULL_DATA)
        {
            std::memset(bound.data, 0, bound.field.Size());
            continue;
        }
        char* text = bound.scratch.get();
        // Ends the text even if the driver filled the buffer. The indicator may then shorten it,
        // but a negative one such as SQL_NO_TOTAL is ignored in favour of the NUL.
        text[bound.scratchSize - 1] = 0;
        std::size_t length = strnlen(text, static_cast<std::size_t>(bound.scratchSize));
        if (bound.indicator >= 0 && static_cast<std::size_t>(bound.indicator) < length)
            length = static_cast<std::size_t>(bound.indicator);
        if (bound.field.type == SQL_FIELD_TIME)
            TextToTimestamp(text, bound.data);
        else
            Utf8ToWide(text, length, bound.data, bound.field.width);
    }
}

SQLRETURN cSQLCall::Start(const char* callText, std::span<const SQLField> params, bool prepare)
{
    // The return value can be dropped: a failed bind is remembered in mBindFailed, and both ways
    // of executing below check it.
    Bind(params);
    const SQLRETURN prepared = prepare ? Prepare(callText) : SQL_SUCCESS;
    if (!SQL_SUCCEEDED(prepared))
        return prepared;
    return prepare ? Execute() : ExecDirect(callText);
}

SQLRETURN RunProcedure(cSQLStatement& statement, const char* callText, char* record, std::span<const SQLField> params,
                       bool prepare)
{
    cSQLCall call(statement, record);
    const SQLRETURN result = call.Start(callText, params, prepare);
    // A failed call is not drained, and its outputs are not completed.
    return SQL_SUCCEEDED(result) ? call.Drain(result) : result;
}

SQLRETURN RunProcedureRow(cSQLStatement& statement, const char* callText, char* record,
                          std::span<const SQLField> params, std::span<const SQLField> columns, bool prepare)
{
    cSQLCall call(statement, record);
    const SQLRETURN result = call.Start(callText, params, prepare);
    if (!SQL_SUCCEEDED(result))
        return result;
    const SQLRETURN row = call.FetchRow(columns, record);
    // A procedure that returns no row is no error here: the column fields stay as they were, the
    // outputs are still completed, and the caller gets the execution's result.
    if (!SQL_SUCCEEDED(row) && row != SQL_NO_DATA)
        return row;
    return call.Drain(result);
}

SQLRETURN RunProcedure(cSQLStatement& statement, const char* callText, char* record, std::span<const SQLField> params,
                       const SQLRowSet& rows, std::uint32_t& offset, bool prepare)
{
    cSQLCall call(statement, record);
    const SQLRETURN result = call.Start(callText, params, prepare);
    if (!SQL_SUCCEEDED(result))
        return result;
    const SQLRETURN fetched = call.FetchRows(rows, offset);
    // The count and offset already include the rows read before the error, but the outputs have
    // not been completed.
    if (!SQL_SUCCEEDED(fetched))
        return fetched;
    return call.Drain(result);
}
