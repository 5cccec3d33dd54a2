// The catalogue's extensions against the private instance: a label computed into the scratch record, a
// millisecond timestamp, unsigned bits sent to a signed parameter, a long text from the end of the fixed part to
// the record's length (repaired when it is not UTF-8, ending at a NUL), and one call per entry of a record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/db/SQLCatalogue.h"
#include "common/tests/TestConnection.h"

namespace
{
#pragma pack(push, 1)
// Packed, so the offsets are 0, 16, 17 and 21 and the fixed part is 222 bytes long. The long text
// has no member of its own; it starts at byte 222 and runs to the length given with the record.
struct ExtendedRecord
{
    TIMESTAMP_STRUCT time;
    std::uint8_t code;
    std::uint32_t bits;
    char echo[201];
};
// Never part of the record: FillLabel computes it, and the label parameter is bound from here.
struct ExtendedScratch
{
    char label[21];
};
// Only the count is declared. The entries follow straight after it, the first at byte 4 and each
// next one 8 bytes on.
struct EntriesRecord
{
    std::int32_t count;
};
struct Entry
{
    std::int32_t value;
    std::int32_t doubled;
};
#pragma pack(pop)

constexpr std::uint32_t EXTENDED = 1;
constexpr std::uint32_t DOUBLED = 2;
constexpr std::uint32_t CONTENDED = 3;

// A transaction that fails its first `failures` runs with `state`; each run notes in `seen` what it found there.
struct ContendedRecord
{
    std::int32_t failures;
    char state[6];
    // Zero in the record as the test sends it. A later run that finds another value did not start
    // from the original record.
    std::int32_t seen;
};
// Globals, since the handler is a plain function and the record itself is put back between runs.
// The test resets both before each case.
int gContendedRuns = 0;
bool gContendedStartChanged = false;

// With failures = 2, runs 1 and 2 raise the state and run 3 gets past the check and selects. The
// count lives outside the record, so restoring the record does not restart it.
SQLRETURN RunContended(const SQLRequest&, SQLJob& job)
{
    auto* record = reinterpret_cast<ContendedRecord*>(job.record);
    ++gContendedRuns;
    // Accumulates over the runs, so one run with a changed start is enough to fail the case. It
    // has to be read before the next line writes the run's number.
    gContendedStartChanged |= record->seen != 0;
    record->seen = gContendedRuns;
    if (gContendedRuns > record->failures)
    {
        const SQLRETURN result =
            SQLExecDirect(job.statement.GetHandle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT 1")), SQL_NTS);
        // Closes the cursor the SELECT opened, so that the handle can execute again. The result is
        // taken before this, as it is the SELECT's outcome that counts.
        SQLFreeStmt(job.statement.GetHandle(), SQL_CLOSE);
        return result;
    }
    // An anonymous block lets the server itself raise the wanted SQLSTATE, so the failure arrives
    // through the driver like a real one.
    const std::string signal = std::string("BEGIN NOT ATOMIC SIGNAL SQLSTATE '") + record->state +
                               "' SET MESSAGE_TEXT = 'contended'; END";
    return SQLExecDirect(job.statement.GetHandle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(signal.c_str())),
                         SQL_NTS);
}

// A record that ends before its code byte, 16 bytes or fewer, counts as code 0 and gets "Other";
// nothing past the length is read.
void FillLabel(const char* record, std::uint32_t length, char* scratch)
{
    const std::uint8_t code = length > offsetof(ExtendedRecord, code) ? record[offsetof(ExtendedRecord, code)] : 0;
    std::snprintf(reinterpret_cast<ExtendedScratch*>(scratch)->label, 21, "%s", code == 2 ? "Two" : "Other");
}

// Built once, at the first call, and shared by the tests from then on.
const cSQLCatalogue& Catalogue()
{
    static const cSQLCatalogue catalogue = [] {
        // The order of the fields is the order of the procedure's parameters: time, label, bits,
        // text, and last the echo that comes back.
        SQLRequest extended{EXTENDED, "GP_TEST_EXTENDED",
                            SQL_FIELDS(SQL_IN(ExtendedRecord, time).Milliseconds(),
                                       SQL_IN(ExtendedScratch, label).FromScratch(),
                                       SQL_IN(ExtendedRecord, bits).AsSigned(), SQL_LONG_TEXT(ExtendedRecord),
                                       SQL_OUT(ExtendedRecord, echo))};
        extended.scratch = {sizeof(ExtendedScratch), &FillLabel};
        // Both offsets count from the start of an entry, not of the record, so one declaration
        // serves each entry in turn.
        SQLRequest doubled{DOUBLED, "GP_TEST_DOUBLE",
                           SQL_FIELDS(SQL_IN(Entry, value).FromEntry(), SQL_OUT(Entry, doubled).FromEntry())};
        doubled.entries = SQL_ENTRIES(EntriesRecord, count, Entry);
        // Declares no fields: the work is done by the statements RunContended sends, and the
        // transaction flag is what the repeated runs are tested with.
        SQLRequest contended{CONTENDED, "GP_TEST_CONTENDED", {}, SQL_TRANSACTION};
        contended.handler = &RunContended;
        return cSQLCatalogue(std::vector<SQLRequest>{extended, doubled, contended});
    }();
    return catalogue;
}

class SQLCatalogueDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test's body from running, so no test goes on without
        // a connection.
        ASSERT_TRUE(mDb.Connected()) << "run scripts/db start and eval \"$(scripts/db env)\"";
        mDb.Statement().Reset();
    }
    cTestConnection mDb;
};

// The procedure joins what it received as time|label|bits|text|bytes, so a single string shows how
// each parameter arrived.
TEST_F(SQLCatalogueDbTest, ScratchMillisecondsSignedBitsAndLongTextReachTheProcedure)
{
    const struct
    {
        std::uint8_t code;
        std::uint32_t bits;
        std::string message;
        // 0xFFFFFFFF must arrive as -1 and 0x80000000 as -2147483648, the same bits read as
        // signed. The lone byte FF becomes the three bytes EF BF BD, so 3 bytes sent are counted
        // as 5. The literals are split before "b" because a hex escape would take that letter as
        // another digit.
        std::string echo;
    } cases[] = {
        {2, 0xFFFFFFFFu, "hello", "12:34:56.789000|Two|-1|hello|5"},
        {7, 0x80000000u, "", "12:34:56.789000|Other|-2147483648||0"},
        {2, 42, "a\xFF" "b", "12:34:56.789000|Two|42|a\xEF\xBF\xBD" "b|5"},
        {2, 42, std::string("ab\0cd", 5), "12:34:56.789000|Two|42|ab|2"},
        // Two pieces at execution; the echo shows its first 40 characters.
        {2, 7, std::string(5000, 'x'), "12:34:56.789000|Two|7|" + std::string(40, 'x') + "|5000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.echo);
        ExtendedRecord record{};
        // The fraction is in nanoseconds: 789'000'000 is 789 milliseconds, echoed as .789000.
        record.time = {2024, 5, 6, 12, 34, 56, 789'000'000};
        record.code = c.code;
        record.bits = c.bits;
        // What lies past the record's length is never sent.
        std::vector<char> buffer(sizeof(record) + c.message.size() + 16, 'Z');
        std::memcpy(buffer.data(), &record, sizeof(record));
        std::memcpy(buffer.data() + sizeof(record), c.message.data(), c.message.size());
        // The capacity covers the whole buffer, the length only the record and its message. For
        // "hello" that is 243 against 227, and the 16 bytes of 'Z' between them would show in the
        // echo if they were sent.
        mDb.Statement().SetRecordCapacity(static_cast<std::uint32_t>(buffer.size()));
        std::uint32_t length = static_cast<std::uint32_t>(sizeof(record) + c.message.size());
        const SQLRETURN result = Catalogue().Run(mDb.Statement(), EXTENDED, buffer.data(), length);
        ASSERT_TRUE(SQL_SUCCEEDED(result)) << mDb.Statement().ReadDiagnostic().message;
        const std::string echo(buffer.data() + offsetof(ExtendedRecord, echo));
        EXPECT_EQ(echo, c.echo);
    }
}

// The number of calls is the smaller of the count and the entries the length holds, and none for a
// count of zero or below. Count 5 with two entries sent gives 2 calls; count 1 with three sent
// gives 1.
TEST_F(SQLCatalogueDbTest, EveryEntryTheCountAndTheLengthHoldRunsOnce)
{
    const struct
    {
        std::int32_t count;
        std::int32_t entriesSent;
        std::int32_t doubledExpected;
    } cases[] = {{3, 3, 3}, {5, 2, 2}, {1, 3, 1}, {0, 2, 0}, {-1, 2, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        // Room for 8 entries in every case, more than any case sends, so that a call made for an
        // entry too many leaves a mark that can be checked.
        std::vector<char> buffer(sizeof(EntriesRecord) + 8 * sizeof(Entry), 0);
        std::memcpy(buffer.data(), &c.count, sizeof(c.count));
        for (std::int32_t i = 0; i < 8; ++i)
        {
            // -7 marks an entry as untouched; the doubled values run from 2 to 16 and cannot be
            // mistaken for it.
            const Entry entry{i + 1, -7};
            std::memcpy(buffer.data() + sizeof(EntriesRecord) + i * sizeof(Entry), &entry, sizeof(entry));
        }
        mDb.Statement().SetRecordCapacity(static_cast<std::uint32_t>(buffer.size()));
        std::uint32_t length = static_cast<std::uint32_t>(sizeof(EntriesRecord) + c.entriesSent * sizeof(Entry));
        const SQLRETURN result = Catalogue().Run(mDb.Statement(), DOUBLED, buffer.data(), length);
        ASSERT_TRUE(SQL_SUCCEEDED(result)) << mDb.Statement().ReadDiagnostic().message;
        for (std::int32_t i = 0; i < 8; ++i)
        {
            Entry entry;
            std::memcpy(&entry, buffer.data() + sizeof(EntriesRecord) + i * sizeof(Entry), sizeof(entry));
            EXPECT_EQ(entry.doubled, i < c.doubledExpected ? 2 * (i + 1) : -7) << i;
        }
        // A record without entries to run is still a success, told apart from the others only by
        // nothing having been executed.
        EXPECT_EQ(mDb.Statement().WasExecuted(), c.doubledExpected > 0);
        mDb.Statement().Reset();
    }
}

// The cases with 4 and 5 failures fix the limit: five runs in all, the fifth being the last that
// may succeed. State 40001 is the one repeated; 45000 ends after a single run.
TEST_F(SQLCatalogueDbTest, ADeadlocksVictimRunsAgainFromItsRecordAndOtherFailuresDoNot)
{
    const struct
    {
        std::int32_t failures;
        const char* state;
        int runs;
        bool succeeds;
    } cases[] = {
        {0, "40001", 1, true},
        {1, "40001", 2, true},
        {2, "40001", 3, true},
        {4, "40001", 5, true},
        {5, "40001", 5, false},
        {1, "45000", 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.failures) + " " + c.state);
        ContendedRecord record{};
        record.failures = c.failures;
        // Six bytes: the five characters of the state and the NUL that RunContended relies on when
        // it builds its text.
        std::memcpy(record.state, c.state, sizeof(record.state));
        gContendedRuns = 0;
        gContendedStartChanged = false;
        mDb.Statement().SetRecordCapacity(sizeof(record));
        std::uint32_t length = sizeof(record);
        const SQLRETURN result = Catalogue().Run(mDb.Statement(), CONTENDED, reinterpret_cast<char*>(&record), length);
        EXPECT_EQ(SQL_SUCCEEDED(result), c.succeeds);
        EXPECT_EQ(gContendedRuns, c.runs);
        EXPECT_FALSE(gContendedStartChanged);
        mDb.Statement().Reset();
    }
}
} // namespace
