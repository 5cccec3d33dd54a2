// The binding layer against the private instance: every type of the record notation in, out and in-out plus a
// row set, executed directly and prepared once for many executions; guard bytes around every field.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/db/SQLBinding.h"
#include "common/tests/TestConnection.h"

namespace
{
#pragma pack(push, 1)
// Runs test procedures through RunProcedure or cSQLCall on packed records and checks what comes
// back in them. BindingRecord uses the same AllTypes layout for input, output, in-out values and
// rows, so AllFields can describe all four from different base offsets. FillInputs precedes each
// execution of the large call: it lays guard bytes and sets the inputs, and ExpectOutputs,
// ExpectRows and ExpectGuards then check the values, the rows and the bytes that must stay
// untouched. The fixture supplies the connection, a reset statement and a record capacity; tests
// with records of another shape call smaller procedures.
struct AllTypes
{
    std::int8_t i8;
    std::int16_t i16;
    std::int32_t i32;
    std::int64_t i64;
    std::uint8_t u8;
    std::uint16_t u16;
    std::uint32_t u32;
    float f32;
    TIMESTAMP_STRUCT time;
    char16_t wtext[17];
    char text[21];
    std::uint8_t bin[8];
};
// 26 bytes of numbers, 16 of time, 34 of wide text, 21 of text and 8 of binary, with no padding.
// AllFields adds up field sizes alone, so padding would shift the fields behind it.
static_assert(sizeof(AllTypes) == 105);

constexpr std::size_t MAX_ROWS = 8;
// With 105-byte blocks and 3-byte gaps, in starts at 0, out at 108, inout at 216, the size field
// at 324 and the rows at 334. Many fields are therefore unaligned, and a write that runs over a
// block's end lands in a gap.
struct BindingRecord
{
    AllTypes in;
    char gap1[3];
    AllTypes out;
    char gap2[3];
    AllTypes inout;
    char gap3[3];
    std::uint16_t inoutBinSize;
    std::int32_t rowsWanted;
    std::uint32_t count;
    AllTypes rows[MAX_ROWS];
};
#pragma pack(pop)

// Nonzero, so a field that the binding zeroes can be told from one it did not touch.
constexpr std::uint8_t GUARD = 0xCC;
// 37 markers: twelve inputs, twelve outputs, twelve in-out values and the wanted row count.
// Markers are matched by position, so BindingParams must keep this order and number.
constexpr char kCall[] = "{call GP_TEST_BINDING(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                         "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)}";

// Describes one AllTypes block that starts at base. The types must stand in the order of the
// struct's members, because each offset is the sum of the sizes before it.
constexpr std::array<SQLField, 12> AllFields(std::uint32_t base, SQLSMALLINT direction)
{
    using namespace sqlrec;
    const Type types[12] = {i8, i16, i32, i64, u8, u16, u32, f32, timestamp, wtext(16), text(20), binary(8)};
    std::array<SQLField, 12> fields{};
    std::uint32_t offset = base;
    for (std::size_t i = 0; i < 12; ++i)
    {
        fields[i] = Field(offset, types[i], direction);
        // Size() has to include the terminator for the text types: wtext(16) covers 34 bytes,
        // which puts text at base + 76 and bin at base + 97.
        offset += fields[i].Size();
    }
    return fields;
}

// Base 0, because column offsets count from the start of a row and not from the start of the
// record.
constexpr auto kColumns = AllFields(0, SQL_PARAM_OUTPUT);

// Builds the 37 parameters with offsets from the start of BindingRecord, in the order of the
// markers in kCall.
std::vector<SQLField> BindingParams()
{
    std::vector<SQLField> params;
    for (const SQLField& f : AllFields(offsetof(BindingRecord, in), SQL_PARAM_INPUT))
        params.push_back(f);
    for (const SQLField& f : AllFields(offsetof(BindingRecord, out), SQL_PARAM_OUTPUT))
        params.push_back(f);
    for (const SQLField& f : AllFields(offsetof(BindingRecord, inout), SQL_PARAM_INPUT_OUTPUT))
        params.push_back(f);
    // The last entry here is the binary field of inout, which takes its length from inoutBinSize.
    // This has to happen before rowsWanted is appended, or back() would be the wrong field.
    params.back() = params.back().SizedBy(offsetof(BindingRecord, inoutBinSize));
    params.push_back(sqlrec::In(offsetof(BindingRecord, rowsWanted), sqlrec::i32));
    return params;
}

// The count is a 32-bit field at 330; row i (0-based) starts at 334 + 105 * i, so the second row
// is at 439. At most MAX_ROWS rows fit.
constexpr SQLRowSet kRows = sqlrec::Rows(offsetof(BindingRecord, count), sqlrec::u32, offsetof(BindingRecord, rows),
                                         sizeof(AllTypes), kColumns, MAX_ROWS);

TIMESTAMP_STRUCT Time(int year, int month, int day, int hour, int minute, int second, unsigned fraction)
{
    TIMESTAMP_STRUCT t{};
    t.year = static_cast<SQLSMALLINT>(year);
    t.month = static_cast<SQLUSMALLINT>(month);
    t.day = static_cast<SQLUSMALLINT>(day);
    t.hour = static_cast<SQLUSMALLINT>(hour);
    t.minute = static_cast<SQLUSMALLINT>(minute);
    t.second = static_cast<SQLUSMALLINT>(second);
    t.fraction = fraction;
    return t;
}

// Takes copies, so callers can pass members of packed records without binding a reference to an
// unaligned address. Comparing bytes works because six 16-bit fields and one 32-bit field fill the
// 16 bytes without padding.
bool SameTime(TIMESTAMP_STRUCT a, TIMESTAMP_STRUCT b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The wide text of a packed (unaligned) slot.
std::u16string Wide(const void* slot)
{
    std::u16string text;
    // The only end condition is a zero unit, so the slot must hold a terminator.
    for (const char* p = static_cast<const char*>(slot);; p += 2)
    {
        char16_t unit;
        // Copying the two bytes avoids reading a char16_t through an unaligned pointer.
        std::memcpy(&unit, p, sizeof(unit));
        if (unit == 0)
            return text;
        text += unit;
    }
}

// Fills the whole record with guard bytes, then the inputs. The bytes of the output fields keep the guard too:
// only the database may change them.
void FillInputs(BindingRecord& r, std::int32_t key, std::int32_t rows)
{
    std::memset(&r, GUARD, sizeof(r));
    for (AllTypes* t : {&r.in, &r.inout})
    {
        // Runs from -100 to -51 for the keys used here, so its negation still fits an int8_t: key
        // 42 gives -58, which must come back as 58.
        t->i8 = static_cast<std::int8_t>(-100 + key % 50);
        t->i16 = -30000;
        t->i32 = key;
        t->i64 = -9'000'000'000'000'000'000LL + key;
        t->u8 = 200;
        t->u16 = 60000;
        t->u32 = 4'000'000'000u + static_cast<std::uint32_t>(key);
        t->f32 = 1.25f;
        std::memset(t->wtext, 0, sizeof(t->wtext));
        // Copies six units without a terminator; the zeros set just before supply it.
        std::memcpy(t->wtext, u"한국語テスト", 6 * 2);
        std::memset(t->text, 0, sizeof(t->text));
        std::strcpy(t->text, "abcxyz");
        const std::uint8_t bin[8] = {0x00, 0x01, 0x80, 0xFF, 0x10, 0x20, 0x30, 0x40};
        std::memcpy(t->bin, bin, sizeof(bin));
    }
    r.in.time = Time(2024, 2, 29, 23, 59, 58, 250'000'000);
    r.inout.time = Time(2023, 12, 31, 23, 59, 59, 500'000'000);
    // One below the maximum: the procedure's increment must reach 127 without overflow. The 65534
    // in u16 does the same for the unsigned side.
    r.inout.i8 = 126;
    // Replaces only the first three units. The last three of the longer text stay behind the new
    // terminator, so sending the whole slot instead of stopping at the zero would show.
    std::memcpy(r.inout.wtext, u"日本\0", 3 * 2);
    r.inout.u16 = 65534;
    // Only the first four of the eight bytes in bin are input, so the byte the procedure appends
    // becomes the fifth.
    r.inoutBinSize = 4;
    r.rowsWanted = rows;
    r.count = 0;
}

// Checks the three gaps, then everything from the first unread row to the end of the record. With
// 3 rows read, that is bytes 649 to 1173.
void ExpectGuards(const BindingRecord& r, std::uint32_t rowsRead)
{
    for (const char* gap : {r.gap1, r.gap2, r.gap3})
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(static_cast<std::uint8_t>(gap[i]), GUARD);
    const auto* tail = reinterpret_cast<const std::uint8_t*>(&r.rows[rowsRead]);
    const auto* end = reinterpret_cast<const std::uint8_t*>(&r) + sizeof(r);
    for (const std::uint8_t* p = tail; p < end; ++p)
        ASSERT_EQ(*p, GUARD) << "byte " << (p - reinterpret_cast<const std::uint8_t*>(&r)) << " outside the rows";
}

// Expected values follow from the inputs of FillInputs with the same key. Outputs are negated,
// reversed, upper-cased, doubled or moved on a day; in-out values are mostly one step further.
void ExpectOutputs(const BindingRecord& r, std::int32_t key)
{
    // The unary plus yields a temporary value: EXPECT_EQ takes references, which must not be bound
    // to packed members. It also makes 8-bit values print as numbers.
    EXPECT_EQ(+r.out.i8, -r.in.i8);
    EXPECT_EQ(+r.out.i16, 30000);
    EXPECT_EQ(+r.out.i32, -key);
    EXPECT_EQ(+r.out.i64, 9'000'000'000'000'000'000LL - key);
    EXPECT_EQ(+r.out.u8, 55);
    // Unsigned outputs are the distance to the type's maximum: 65535 - 60000 = 5535, and likewise
    // 255 - 200 = 55 for u8.
    EXPECT_EQ(+r.out.u16, 5535);
    EXPECT_EQ(+r.out.u32, 294'967'295u - static_cast<std::uint32_t>(key));
    EXPECT_EQ(+r.out.f32, 2.5f);
    // One day after 29 February 2024, so the leap day and the fraction both have to survive the
    // trip.
    EXPECT_TRUE(SameTime(r.out.time, Time(2024, 3, 1, 23, 59, 58, 250'000'000)));
    EXPECT_EQ(Wide(r.out.wtext), u"トステ語국한");
    EXPECT_STREQ(r.out.text, "ABCXYZ");
    const std::uint8_t reversed[8] = {0x40, 0x30, 0x20, 0x10, 0xFF, 0x80, 0x01, 0x00};
    EXPECT_EQ(std::memcmp(r.out.bin, reversed, 8), 0);

    EXPECT_EQ(+r.inout.i8, 127);
    EXPECT_EQ(+r.inout.i16, -29999);
    EXPECT_EQ(+r.inout.i32, key + 1);
    EXPECT_EQ(+r.inout.i64, -9'000'000'000'000'000'000LL + key + 1);
    EXPECT_EQ(+r.inout.u8, 201);
    EXPECT_EQ(+r.inout.u16, 65535);
    EXPECT_EQ(+r.inout.u32, 4'000'000'001u + static_cast<std::uint32_t>(key));
    EXPECT_EQ(+r.inout.f32, 2.25f);
    // One second after 23:59:59.5 on 31 December 2023: the carry runs through every field up to
    // the year, while the fraction stays.
    EXPECT_TRUE(SameTime(r.inout.time, Time(2024, 1, 1, 0, 0, 0, 500'000'000)));
    EXPECT_EQ(Wide(r.inout.wtext), u"日本語");
    EXPECT_STREQ(r.inout.text, "abcxyz+");
    // Five bytes came back; what the driver leaves behind them stays inside the field.
    const std::uint8_t grown[5] = {0x00, 0x01, 0x80, 0xFF, 0x7F};
    EXPECT_EQ(std::memcmp(r.inout.bin, grown, 5), 0);
}

// Each expected value is computed from the 1-based row number, so a row that is missing, repeated
// or out of order fails.
void ExpectRows(const BindingRecord& r, std::uint32_t rows)
{
    ASSERT_EQ(+r.count, rows);
    for (std::uint32_t i = 0; i < rows; ++i)
    {
        const AllTypes& row = r.rows[i];
        const int seq = static_cast<int>(i) + 1;
        EXPECT_EQ(+row.i8, seq - 128);
        EXPECT_EQ(+row.i16, seq * -1000);
        EXPECT_EQ(+row.i32, seq * 100000);
        EXPECT_EQ(+row.i64, seq * 1'000'000'000'000LL);
        EXPECT_EQ(+row.u8, 200 + seq);
        EXPECT_EQ(+row.u16, 60000 + seq);
        EXPECT_EQ(+row.u32, 4'000'000'000u + static_cast<unsigned>(seq));
        EXPECT_EQ(+row.f32, seq + 0.5f);
        // Times advance one second per row from 23:59:59.25 on the leap day. Row 1 needs its own
        // case; row 2 is already midnight of 1 March, and row 5 is second 3.
        const TIMESTAMP_STRUCT expected = seq == 1 ? Time(2024, 2, 29, 23, 59, 59, 250'000'000)
                                                   : Time(2024, 3, 1, 0, 0, seq - 2, 250'000'000);
        EXPECT_TRUE(SameTime(row.time, expected))
            << row.time.month << "-" << row.time.day << " " << row.time.hour << ":" << row.time.minute << ":"
            << row.time.second;
        // One digit is enough, since the record holds no more than eight rows.
        const std::u16string number(1, static_cast<char16_t>(u'0' + seq));
        EXPECT_EQ(Wide(row.wtext), u"행" + number + u"テ");
        EXPECT_EQ(std::string(row.text), "row" + std::to_string(seq));
        EXPECT_EQ(+row.bin[7], seq);
        EXPECT_EQ(+row.bin[0], 0xFF);
    }
}

// Each test gets a new fixture object, and so its own connection and a zeroed record. mParams
// holds the list that the tests of the large call share.
class SQLBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDb.Connected()) << "run scripts/db start and eval \"$(scripts/db env)\"";
        mDb.Statement().Reset();
        // The capacity is the byte limit for fields and rows. A test that uses a record of another
        // size, or wants rows to stop early, sets its own.
        mDb.Statement().SetRecordCapacity(sizeof(BindingRecord));
    }
    cTestConnection mDb;
    BindingRecord mRecord{};
    std::vector<SQLField> mParams = BindingParams();
};

// Runs once with an empty row set and once with five rows; outputs and guards must be right in
// both cases.
TEST_F(SQLBindingTest, DirectCallFillsOutputsAndRowsAndNothingElse)
{
    for (std::int32_t rows : {0, 5})
    {
        FillInputs(mRecord, 42, rows);
        // A start other than zero shows that the offset is advanced and not overwritten: five rows
        // move it from 100 to 625. The rows themselves still land at the position given in kRows.
        std::uint32_t offset = 100;
        const SQLRETURN result = RunProcedure(mDb.Statement(), kCall, reinterpret_cast<char*>(&mRecord), mParams,
                                              kRows, offset);
        ASSERT_TRUE(SQL_SUCCEEDED(result)) << mDb.Statement().ReadDiagnostic().message;
        EXPECT_EQ(offset, 100 + rows * sizeof(AllTypes));
        ExpectOutputs(mRecord, 42);
        ExpectRows(mRecord, static_cast<std::uint32_t>(rows));
        ExpectGuards(mRecord, static_cast<std::uint32_t>(rows));
        EXPECT_FALSE(mDb.Statement().RowsStopped());
    }
}

// Binds and prepares once, then changes only the record's contents between executions, so the
// bound addresses must stay valid and no state may carry over.
TEST_F(SQLBindingTest, PreparedOnceExecutedHundredTimes)
{
    cSQLCall call(mDb.Statement(), reinterpret_cast<char*>(&mRecord));
    call.Bind(mParams);
    ASSERT_TRUE(SQL_SUCCEEDED(call.Prepare(kCall))) << mDb.Statement().ReadDiagnostic().message;
    for (std::int32_t key = 0; key < 100; ++key)
    {
        // Refilling also restores the guards, so results of the previous execution cannot pass for
        // new ones. The row count cycles through 0 to 3, which puts an empty set after a full one.
        FillInputs(mRecord, key, key % 4);
        std::uint32_t offset = 0;
        const SQLRETURN executed = call.Execute();
        ASSERT_TRUE(SQL_SUCCEEDED(executed)) << key << ": " << mDb.Statement().ReadDiagnostic().message;
        ASSERT_EQ(call.FetchRows(kRows, offset), SQL_SUCCESS);
        // Outputs are compared only after the remaining results are drained, because ODBC
        // guarantees output parameters only once all results have been processed.
        ASSERT_TRUE(SQL_SUCCEEDED(call.Drain(executed)));
        ExpectOutputs(mRecord, key);
        ExpectRows(mRecord, static_cast<std::uint32_t>(key % 4));
        ExpectGuards(mRecord, static_cast<std::uint32_t>(key % 4));
        // A failed ASSERT inside a helper leaves just that helper. This check ends the loop at the
        // first bad execution and names its key.
        if (HasFailure())
            FAIL() << "execution " << key;
    }
}

// Asks for six rows with space for three. Stopping early is reported by RowsStopped and not as an
// error, and the outputs must still arrive.
TEST_F(SQLBindingTest, RowsStopBeforeTheBufferEnds)
{
    const std::uint32_t fits = 3;
    // 334 + 3 * 105 + 50 = 699 bytes. The fourth row would end at 754, so the 50 spare bytes must
    // stay guards and not take part of a row.
    mDb.Statement().SetRecordCapacity(static_cast<std::uint32_t>(offsetof(BindingRecord, rows) + fits * sizeof(AllTypes) + 50));
    FillInputs(mRecord, 7, 6);
    std::uint32_t offset = 0;
    const SQLRETURN result = RunProcedure(mDb.Statement(), kCall, reinterpret_cast<char*>(&mRecord), mParams, kRows, offset);
    ASSERT_TRUE(SQL_SUCCEEDED(result)) << mDb.Statement().ReadDiagnostic().message;
    EXPECT_TRUE(mDb.Statement().RowsStopped());
    EXPECT_EQ(mDb.Statement().GetRowsRead(), fits);
    EXPECT_EQ(offset, fits * sizeof(AllTypes));
    ExpectRows(mRecord, fits);
    ExpectGuards(mRecord, fits);
    ExpectOutputs(mRecord, 7);
}

// The slot has 21 bytes but the field is text(20), so 20 characters may go out. A search for a
// terminator without that limit would take 21, up to the zero that starts bin.
TEST_F(SQLBindingTest, TextWithoutItsNulStopsAtTheSlot)
{
    FillInputs(mRecord, 1, 0);
    std::memset(mRecord.in.text, 'q', sizeof(mRecord.in.text)); // 21 bytes, no NUL
    std::uint32_t offset = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(RunProcedure(mDb.Statement(), kCall, reinterpret_cast<char*>(&mRecord), mParams, kRows, offset)));
    EXPECT_EQ(std::string(mRecord.out.text), std::string(20, 'Q'));
}

// The server refuses a whole call for one byte that is not UTF-8: such a text goes repaired, and the next
// execution of the same prepared call binds its own field again.
TEST_F(SQLBindingTest, TextThatIsNotUtf8GoesRepaired)
{
    cSQLCall call(mDb.Statement(), reinterpret_cast<char*>(&mRecord));
    call.Bind(mParams);
    ASSERT_TRUE(SQL_SUCCEEDED(call.Prepare(kCall)));
    // The literal is split after \xE9 because c and d are hex digits and would be read as part of
    // the escape. The bytes EF BF BD are U+FFFD, the replacement character, which upper-casing
    // leaves alone.
    for (const auto& [sent, upper] : {std::pair<std::string, std::string>{"ab\xE9" "cd", "AB\xEF\xBF\xBD" "CD"},
                                      {"plain", "PLAIN"}})
    {
        FillInputs(mRecord, 3, 0);
        std::memset(mRecord.in.text, 0, sizeof(mRecord.in.text));
        std::memcpy(mRecord.in.text, sent.data(), sent.size());
        const SQLRETURN executed = call.Execute();
        ASSERT_TRUE(SQL_SUCCEEDED(executed)) << mDb.Statement().ReadDiagnostic().message;
        ASSERT_TRUE(SQL_SUCCEEDED(call.Drain(executed)));
        EXPECT_EQ(std::string(mRecord.out.text), upper);
        EXPECT_EQ(std::string(mRecord.in.text), sent) << "the record itself is left as it came";
    }
}

// A call that failed half way through its data at execution is still open on the statement; its diagnostics
// stay readable, and the statement's reset makes it usable again.
TEST_F(SQLBindingTest, ResetEndsACallLeftOpen)
{
    char data[] = "data";
    // Tells the driver that the four bytes will be supplied during execution, so they are not read
    // from the buffer when the statement starts.
    SQLLEN indicator = SQL_LEN_DATA_AT_EXEC(4);
    const SQLHSTMT handle = mDb.Statement().GetHandle();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 4, 0, data, 4,
                                               &indicator)));
    // SQL_NEED_DATA leaves the statement waiting for SQLParamData, which is not called here. Until
    // that state ends, ODBC refuses to execute anything else on the handle.
    ASSERT_EQ(SQLExecDirect(handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT ?")), SQL_NTS), SQL_NEED_DATA);
    mDb.Statement().Reset();
    EXPECT_EQ(mDb.Statement().Echo("after"), SQL_SUCCESS) << mDb.Statement().ReadDiagnostic().message;
}

// The rows arrive before the server reports its error, so a caller that looked only at the
// execution and the fetch would take the call for a success.
TEST_F(SQLBindingTest, ErrorAfterTheRowSetIsAFailure)
{
#pragma pack(push, 1)
    struct
    {
        std::int32_t value;
        std::uint32_t count;
        std::int32_t rows[4];
    } record{};
#pragma pack(pop)
    using namespace sqlrec;
    static constexpr SQLField kParams[] = {Out(0, i32)};
    static constexpr SQLField kColumn[] = {Col(0, i32)};
    std::uint32_t offset = 0;
    const SQLRETURN result = RunProcedure(mDb.Statement(), "{call GP_TEST_SIGNAL_AFTER_ROWS(?)}",
                                          reinterpret_cast<char*>(&record), kParams, Rows(4, u32, 8, 4, kColumn), offset);
    EXPECT_EQ(result, SQL_ERROR);
    // The three rows read before the error remain counted; only the return value tells that the
    // call failed.
    EXPECT_EQ(+record.count, 3u);
    EXPECT_EQ(mDb.Statement().ReadDiagnostic().nativeError, 3002);
}

// One input too long for a single piece; the procedure returns its length and a few of its bytes
// in hex, enough to check the joins.
TEST_F(SQLBindingTest, LongBinaryGoesAsDataAtExecution)
{
#pragma pack(push, 1)
    struct
    {
        std::uint8_t data[10000];
        std::int32_t length;
        char bytes[33];
    } record{};
#pragma pack(pop)
    // The pattern repeats every 251 bytes, which does not divide 4096, so a piece sent twice or
    // shifted gives different bytes.
    for (std::size_t i = 0; i < sizeof(record.data); ++i)
        record.data[i] = static_cast<std::uint8_t>(i * 7 % 251);
    using namespace sqlrec;
    static constexpr SQLField kParams[] = {In(0, binary(10000)), Out(10000, i32), Out(10004, text(32))};
    // The record takes 10037 bytes, far more than the fixture's capacity, and its fields would
    // otherwise be refused as lying past the end.
    mDb.Statement().SetRecordCapacity(sizeof(record));
    ASSERT_TRUE(SQL_SUCCEEDED(RunProcedure(mDb.Statement(), "{call GP_TEST_BLOB(?, ?, ?)}",
                                           reinterpret_cast<char*>(&record), kParams)))
        << mDb.Statement().ReadDiagnostic().message;
    EXPECT_EQ(+record.length, 10000);
    // Bytes 4094..4097 (0-based) span the first piece's end; then the last two.
    char expected[33];
    // The pattern gives 2C 33 3A 41 around the join and D0 D7 at the end, so the procedure must
    // return 2C333A41D0D7.
    std::snprintf(expected, sizeof(expected), "%02X%02X%02X%02X%02X%02X", record.data[4094], record.data[4095],
                  record.data[4096], record.data[4097], record.data[9998], record.data[9999]);
    EXPECT_STREQ(record.bytes, expected);
}
} // namespace

namespace
{
// +0 i32 in count of rows wanted; +4 the row count (u8, i8 or u32); then i32 rows
TEST_F(SQLBindingTest, RowsStopWhereTheCountFieldEnds)
{
    using namespace sqlrec;
    static constexpr SQLField kParams[] = {In(0, i32)};
    static constexpr SQLField kColumn[] = {Col(0, i32)};
    struct Case
    {
        Type countType;
        std::int32_t wanted;
        std::uint32_t read;
        bool stopped;
    };
    // A one-byte count can hold 255 unsigned or 127 signed, and reading must stop there before the
    // count wraps. Exactly 255 rows in u8 is not a stop, because nothing was left unread.
    for (const Case& c : {Case{u8, 255, 255, false}, Case{u8, 300, 255, true}, Case{i8, 300, 127, true},
                          Case{u32, 300, 300, false}})
    {
        const bool wide = c.countType.type == SQL_FIELD_U32;
        const std::uint32_t firstRow = wide ? 8 : 5;
        // Sized for 300 rows in every case, so the count type is the only limit that can stop the
        // reading.
        std::vector<char> record(firstRow + 4 * 300, 0);
        std::memcpy(record.data(), &c.wanted, sizeof(c.wanted));
        mDb.Statement().Reset();
        mDb.Statement().SetRecordCapacity(static_cast<std::uint32_t>(record.size()));
        // Started at the first row, the offset ends just behind the last one: 5 + 4 * 127 = 513
        // for i8.
        std::uint32_t offset = firstRow;
        ASSERT_EQ(RunProcedure(mDb.Statement(), "{call GP_TEST_SEQUENCE(?)}", record.data(), kParams,
                               Rows(4, c.countType, firstRow, 4, kColumn), offset),
                  SQL_SUCCESS);
        std::uint32_t count = 0;
        // Copies just the count's own bytes into a zeroed variable; with a one-byte count, the
        // next byte already belongs to the first row.
        std::memcpy(&count, &record[4], wide ? 4 : 1);
        EXPECT_EQ(count, c.read) << c.wanted;
        EXPECT_EQ(offset, firstRow + 4 * c.read);
        std::int32_t last = 0;
        // Each row holds its own 1-based number, so the last value equals the count when no row
        // was skipped.
        std::memcpy(&last, &record[firstRow + 4 * (c.read - 1)], sizeof(last));
        EXPECT_EQ(last, static_cast<std::int32_t>(c.read));
        EXPECT_EQ(mDb.Statement().RowsStopped(), c.stopped) << c.wanted;
    }
}
} // namespace

namespace
{
// +0 i32 entry count; +4 entries {i32 in value, i32 out value}: prepared once, bound and executed per entry.
TEST_F(SQLBindingTest, PreparedCallRunsOncePerArrayEntry)
{
    using namespace sqlrec;
    // Offsets count from the start of an entry, and the base passed to Bind selects which entry
    // that is.
    static constexpr SQLField kEntry[] = {In(0, i32), Out(4, i32)};
    std::int32_t record[1 + 2 * 4] = {4, 10, 0, -3, 0, 1 << 20, 0, 0, 0};
    char* buffer = reinterpret_cast<char*>(record);
    cSQLCall call(mDb.Statement(), buffer);
    ASSERT_EQ(call.Prepare("{call GP_TEST_DOUBLE(?, ?)}"), SQL_SUCCESS);
    for (std::int32_t i = 0; i < record[0]; ++i)
    {
        // Moves the parameters to the next entry without preparing again: entry 1 starts at byte
        // 12, so it reads record[3] and writes record[4].
        call.Bind(kEntry, buffer + 4 + i * 8);
        const SQLRETURN result = call.Execute();
        ASSERT_TRUE(SQL_SUCCEEDED(result)) << mDb.Statement().ReadDiagnostic().message;
        // Finishes this execution before the next pass binds and executes the same statement
        // again.
        ASSERT_TRUE(SQL_SUCCEEDED(call.Drain(result)));
    }
    EXPECT_EQ(record[2], 20);
    EXPECT_EQ(record[4], -6);
    EXPECT_EQ(record[6], 1 << 21);
    EXPECT_EQ(record[8], 0);
}
} // namespace

namespace
{
#pragma pack(push, 1)
// Packed, so the literal offsets in the test hold: bin at 4, time at 12, wtext at 28, column at 38
// and columnBin at 42, 46 bytes in all. A change here must be carried over to them.
struct NullsRecord
{
    std::int32_t i32;
    std::uint8_t bin[8];
    TIMESTAMP_STRUCT time;
    char16_t wtext[5];
    std::int32_t column;
    std::uint8_t columnBin[4];
};
#pragma pack(pop)

// NULL outputs and columns are zeros; a short binary column has the rest of its field zeroed; a wide output
// longer than its slot is cut before the character that would not fit (the emoji take two units each).
TEST_F(SQLBindingTest, NullAndShortValuesFillTheirFieldsOnly)
{
    using namespace sqlrec;
    static constexpr SQLField kParams[] = {Out(0, i32), Out(4, binary(8)), Out(12, timestamp), Out(28, wtext(4))};
    static constexpr SQLField kColumns[] = {Col(38, i32), Col(42, binary(4))};
    std::array<std::uint8_t, sizeof(NullsRecord) + 8> buffer;
    // With guards everywhere, a field can be zero afterwards only if the binding wrote it; the
    // eight bytes behind the record catch a write past its end.
    buffer.fill(GUARD);
    char* record = reinterpret_cast<char*>(buffer.data());
    mDb.Statement().SetRecordCapacity(sizeof(NullsRecord));
    cSQLCall call(mDb.Statement(), record);
    ASSERT_EQ(call.Bind(kParams), SQL_SUCCESS);
    const SQLRETURN result = call.ExecDirect("{call GP_TEST_NULLS(?, ?, ?, ?)}");
    ASSERT_TRUE(SQL_SUCCEEDED(result)) << mDb.Statement().ReadDiagnostic().message;
    // Column offsets are relative to the base passed here, which is the record itself, so the row
    // lands in the same record as the outputs.
    ASSERT_EQ(call.FetchRow(kColumns, record), SQL_SUCCESS);
    ASSERT_TRUE(SQL_SUCCEEDED(call.Drain(result))) << mDb.Statement().ReadDiagnostic().message;

    NullsRecord r;
    std::memcpy(&r, record, sizeof(r));
    EXPECT_EQ(r.i32, 0);
    EXPECT_EQ(std::count(r.bin, r.bin + 8, 0), 8);
    EXPECT_TRUE(SameTime(r.time, TIMESTAMP_STRUCT{}));
    // The slot holds four units and a terminator. The letter and the first emoji use three; a
    // second emoji would need five, and half a surrogate pair must not be left behind.
    EXPECT_EQ(Wide(r.wtext), std::u16string(u"a\U0001F600"));
    EXPECT_EQ(r.column, 0);
    const std::uint8_t expectedBin[4] = {1, 2, 0, 0};
    EXPECT_EQ(std::memcmp(r.columnBin, expectedBin, 4), 0);
    for (std::size_t i = sizeof(NullsRecord); i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], GUARD) << "byte " << i;
}

// A field, size field, count or column that lies past the record's capacity fails the call before anything runs
// or is written.
TEST_F(SQLBindingTest, FieldsPastTheRecordFailWithoutRunning)
{
    using namespace sqlrec;
    // The real buffer has 64 bytes, so a write past the stated 16 lands in guard bytes where the
    // last loop finds it.
    constexpr std::uint32_t kCapacity = 16;
    // The second field covers bytes 13 to 16 and so ends one byte past the capacity of 16.
    static constexpr SQLField kPastEnd[] = {In(0, i32), Out(13, i32)};
    // The data fits in 8 bytes, but its two-byte size field at 15 does not, so that field needs a
    // check of its own.
    static constexpr SQLField kSizePastEnd[] = {In(0, binary(8)).SizedBy(15)};
    static constexpr SQLField kCounterParams[] = {In(0, i32), Out(4, i64)};
    static constexpr SQLField kRowColumns[] = {Col(0, i32), Col(4, i64)}; // 12 bytes in an 8-byte row
    static constexpr SQLField kCounterColumns[] = {Col(0, i32), Col(4, i64)};
    std::array<std::uint8_t, 64> buffer;
    char* record = reinterpret_cast<char*>(buffer.data());
    mDb.Statement().SetRecordCapacity(kCapacity);

    buffer.fill(GUARD);
    std::memset(record, 0, 4);
    for (std::span<const SQLField> params : {std::span<const SQLField>(kPastEnd), std::span<const SQLField>(kSizePastEnd)})
    {
        mDb.Statement().Reset();
        cSQLCall call(mDb.Statement(), record);
        EXPECT_EQ(call.Bind(params), SQL_ERROR);
        // A failed Bind must also block the execution that follows, even when the caller ignores
        // its result; WasExecuted shows that nothing was run.
        EXPECT_EQ(call.ExecDirect("{call GP_TEST_DOUBLE(?, ?)}"), SQL_ERROR);
        EXPECT_FALSE(mDb.Statement().WasExecuted());
    }

    // Rows: a count field past the end, and columns wider than their row.
    for (const SQLRowSet& rows : {Rows(14, u32, 0, 12, kCounterColumns), Rows(0, u32, 4, 8, kRowColumns)})
    {
        mDb.Statement().Reset();
        std::uint32_t offset = 0;
        EXPECT_EQ(RunProcedure(mDb.Statement(), "{call GP_TEST_COUNTER_HIT(?, ?)}", record, kCounterParams, rows, offset),
                  SQL_ERROR);
        EXPECT_EQ(offset, 0u);
    }
    // One row read past the end.
    mDb.Statement().Reset();
    cSQLCall call(mDb.Statement(), record);
    ASSERT_EQ(call.Bind(kCounterParams), SQL_SUCCESS);
    const SQLRETURN result = call.ExecDirect("{call GP_TEST_COUNTER_HIT(?, ?)}");
    ASSERT_TRUE(SQL_SUCCEEDED(result));
    // From base 8 the columns end at 20, past the capacity, though the same columns would fit at
    // base 0. The refused row leaves the call in a state that Drain can still finish.
    EXPECT_EQ(call.FetchRow(kCounterColumns, record + 8), SQL_ERROR);
    EXPECT_TRUE(SQL_SUCCEEDED(call.Drain(result)));
    for (std::size_t i = kCapacity; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], GUARD) << "byte " << i;
}
} // namespace
