#pragma once
// The request catalogue: every request code of a pool is one declaration of its procedure, its parameters and
// its row columns, each named by a member of the code's packed record, so that offset, type and width come from
// the record itself; the call text is derived from the procedure's name and the parameter count. A pool runs a
// request by looking its code up here: adding a procedure is its SQL file plus one declaration.
//
//   // 0x1001: the server and channel that go down
//   {SQL_GAME_PROCESS_SERVERDOWN, "GP_SERVERDOWN",
//    SQL_FIELDS(SQL_IN(sServerDown, serverNo), SQL_IN(sServerDown, channelNo)), SQL_PREPARED},
//
// Member types map onto the notation: std::int8_t .. std::int64_t, std::uint8_t .. std::uint32_t, float,
// TIMESTAMP_STRUCT, char[N + 1] (text N), char16_t[N + 1] (wide text N), std::uint8_t[N] (binary N).
// A request whose calls are more than one bind-execute-drain names a handler instead of (or beside) its
// parameters; the handler gets the declaration with its derived call text.
//
// Values that are not in the record as the procedure wants them (a text that stands for a code byte) are
// computed by the declaration's scratch fill into a scratch record, whose members are named with
// SQL_IN(S, m).FromScratch(). A record with entries behind it runs its call once per entry (SQL_ENTRIES), the
// entry's members named with SQL_IN(E, m).FromEntry(). A message text from the end of the fixed part to the end
// of the record goes as SQL_LONG_TEXT(R); timestamps keep milliseconds with .Milliseconds().
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/IoContextPool.h"
#include "common/db/SQLBinding.h"

namespace sqlrec
{
template <class T> struct TypeOf;
template <> struct TypeOf<std::int8_t> { static constexpr Type value = i8; };
template <> struct TypeOf<std::int16_t> { static constexpr Type value = i16; };
template <> struct TypeOf<std::int32_t> { static constexpr Type value = i32; };
template <> struct TypeOf<std::int64_t> { static constexpr Type value = i64; };
template <> struct TypeOf<std::uint8_t> { static constexpr Type value = u8; };
template <> struct TypeOf<std::uint16_t> { static constexpr Type value = u16; };
template <> struct TypeOf<std::uint32_t> { static constexpr Type value = u32; };
template <> struct TypeOf<float> { static constexpr Type value = f32; };
template <> struct TypeOf<TIMESTAMP_STRUCT> { static constexpr Type value = timestamp; };
template <std::size_t N> struct TypeOf<char[N]>
{
    static_assert(N >= 2, "a text slot holds at least one character and its NUL");
    static constexpr Type value = text(N - 1);
};
template <std::size_t N> struct TypeOf<char16_t[N]>
{
    static_assert(N >= 2, "a wide text slot holds at least one character and its NUL");
    static constexpr Type value = wtext(N - 1);
};
template <std::size_t N> struct TypeOf<std::uint8_t[N]> { static constexpr Type value = binary(N); };

// The notation type of a record member (an array element names its element).
template <class Member> inline constexpr Type TypeOfMember = TypeOf<std::remove_cvref_t<Member>>::value;

// A static list of fields, one per template argument: the declarations' parameters and columns.
template <SQLField... F> inline constexpr SQLField FieldList[] = {F...};
} // namespace sqlrec

// A field named by a record member: SQL_IN(sRecord, member), SQL_IN(sRecord, values[2]).
#define SQL_MEMBER_TYPE(R, m) ::sqlrec::TypeOfMember<decltype(std::declval<R&>().m)>
#define SQL_IN(R, m) ::sqlrec::In(offsetof(R, m), SQL_MEMBER_TYPE(R, m))
#define SQL_OUT(R, m) ::sqlrec::Out(offsetof(R, m), SQL_MEMBER_TYPE(R, m))
#define SQL_INOUT(R, m) ::sqlrec::InOut(offsetof(R, m), SQL_MEMBER_TYPE(R, m))
#define SQL_COL(R, m) ::sqlrec::Col(offsetof(R, m), SQL_MEMBER_TYPE(R, m))
// A column that the procedure returns wider than its member: read whole, its low bits stored.
#define SQL_COL_LOW(R, m) SQL_COL(R, m).LowBits()
// A static list of fields for a declaration: SQL_FIELDS(SQL_IN(R, a), SQL_OUT(R, b)).
#define SQL_FIELDS(...) std::span<const SQLField>(::sqlrec::FieldList<__VA_ARGS__>)
// A row set of the record R: its count member, where the first row begins (offsetof(R, rows), or sizeof(R) for
// rows behind the record), the row type and the columns (SQL_FIELDS), optionally the most rows read.
// Entries of type Entry behind the record R, their count in R's member count; one call per entry.
#define SQL_ENTRIES(R, count, Entry)                                                                                \
    SQLEntrySet { offsetof(R, count), SQL_MEMBER_TYPE(R, count).type, sizeof(R), sizeof(Entry) }
// The text from the end of R's fixed part to the end of the record, sent at execution.
#define SQL_LONG_TEXT(R) ::sqlrec::In(sizeof(R), ::sqlrec::longText)
#define SQL_ROWS(R, count, firstRow, Row, ...)                                                                     \
    ::sqlrec::Rows(offsetof(R, count), SQL_MEMBER_TYPE(R, count), firstRow, sizeof(Row), __VA_ARGS__)

struct SQLRequest;
class cSQLCatalogue;

// What a handler of a request works on: its statement, the request buffer and the context's offset.
struct SQLJob
{
    cSQLStatement& statement;
    char* record;
    std::uint32_t& offset;
};

// A request with more than one call, or with steps between them: its SQLRETURN.
using SQLRequestHandler = SQLRETURN (*)(const SQLRequest& request, SQLJob& job);

// Computes a request's scratch record (zeroed, `size` bytes) from the record's first `length` bytes.
struct SQLScratch
{
    std::uint32_t size = 0;
    void (*fill)(const char* record, std::uint32_t length, char* scratch) = nullptr;
};

enum eSQLRequestFlag : std::uint8_t
{
    SQL_PREPARED = 1,    // prepared before its parameters are read (every call is prepared and executed)
    SQL_TRANSACTION = 2, // its calls run in one transaction: a failed call rolls back those before it
};

struct SQLRequest
{
    std::uint32_t code = 0;
    std::string_view procedure{};
    std::span<const SQLField> params{};
    std::uint8_t flags = 0;
    // One row set read before the drain (style 2); none when its row size is 0.
    SQLRowSet rows{};
    // The first result row, if one comes, read into these fields of the record (a one-row select).
    std::span<const SQLField> columns{};
    SQLRequestHandler handler = nullptr;
    SQLScratch scratch{};
    // One call per entry (prepared once) instead of one call; none when its entry size is 0.
    SQLEntrySet entries{};
    // Set by the catalogue: "{call PROCEDURE(?, ...)}" with one marker per parameter.
    const char* callText = nullptr;
};

// "{call NAME(?, ?)}"; "{call NAME}" without parameters.
std::string SQLCallText(std::string_view procedure, std::size_t parameters);

// The requests of one pool, found by code.
class cSQLCatalogue
{
public:
    // Codes are unique; a declaration's call text is derived here.
    explicit cSQLCatalogue(std::initializer_list<SQLRequest> requests)
        : cSQLCatalogue(std::vector<SQLRequest>(requests))
    {
    }
    // A catalogue put together from the declaration lists of several files.
    explicit cSQLCatalogue(std::vector<SQLRequest> requests);
    cSQLCatalogue(const cSQLCatalogue&) = delete;
    cSQLCatalogue& operator=(const cSQLCatalogue&) = delete;

    // The declaration of a code, or null.
    const SQLRequest* Find(std::uint32_t code) const;
    std::span<const SQLRequest> All() const { return mRequests; }

    // Runs the code's request on the statement: its handler, or bind, execute, read the row set, drain; a
    // transaction's calls are committed together when it succeeds and rolled back otherwise. SQL_ERROR without
    // touching the database for a code that has no declaration.
    SQLRETURN Run(cSQLStatement& statement, std::uint32_t code, char* record, std::uint32_t& offset) const;
    // The same for a request without a row set, run outside a pool (a one-shot session, a test).
    SQLRETURN Run(cSQLStatement& statement, std::uint32_t code, char* record) const
    {
        std::uint32_t offset = 0;
        return Run(statement, code, record, offset);
    }

private:
    std::vector<SQLRequest> mRequests; // by code
    std::vector<std::unique_ptr<std::string>> mTexts;
};

// The common body: compute the scratch record, bind the declaration's parameters, run its call text (once per
// entry when it has entries), read its row set or its one row if it has one, drain; the call's result. The
// job's offset is the record's length on the way in.
SQLRETURN RunDeclared(const SQLRequest& request, SQLJob& job);
