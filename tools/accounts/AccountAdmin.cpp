/*
 * Runs the operator's account procedures over one database session, which Open has to establish
 * first. Each operation fills a record whose field offsets are bound as the procedure's
 * parameters, and the procedure's result comes back in that same record. New passwords are made
 * here; the database is given only their hashed text, and the caller gets the plain one only if
 * the procedure accepted it. Failures come back as false or an empty optional together with an
 * error text.
 */
#include "tools/accounts/AccountAdmin.h"

#include <cstddef>
#include <cstring>
#include <random>
#include <span>

#include "LoginSrv/PasswordHash.h"
#include "common/db/SQLBinding.h"

using namespace sqlrec;

namespace
{
// The parameter list binds these fields by offset, so their order and sizes must match it. With 17
// + 256 bytes of text, level lands at 273 and alignment moves age to 276.
struct sCreateRecord
{
    char loginId[17];
    // One byte more than the longest hash text, for the terminator.
    char stored[cPasswordHash::MAX_TEXT + 1];
    std::uint8_t level;
    std::int32_t age;
    std::int32_t memberIdx;
    std::int32_t result;
};

// The texts end at 273, and alignment puts the result at 276.
struct sPasswordRecord
{
    char loginId[17];
    char stored[cPasswordHash::MAX_TEXT + 1];
    std::int32_t result;
};

// sp_account_block and sp_account_level: the account and one byte.
struct sByteRecord
{
    // The value follows at 17 and alignment puts the result at 20.
    char loginId[17];
    std::uint8_t value;
    std::int32_t result;
};

#pragma pack(push, 1)
// Packed, so a row is 4 + 17 + 1 + 1 + 4 = 27 bytes with no gaps; List uses this size as the step
// from row to row.
struct sListRow
{
    std::int32_t memberIdx;
    char loginId[17];
    std::uint8_t level;
    std::uint8_t blocked;
    std::int32_t age;
};
#pragma pack(pop)

// Copies text into a fixed field only if a terminator fits too: 16 characters go into a 17-byte
// id, 17 are refused and the field stays as it was. Clearing the field first supplies the
// terminator.
template <std::size_t N> bool Put(char (&field)[N], const std::string& text)
{
    if (text.size() >= N)
        return false;
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size());
    return true;
}

// The writes go through a volatile pointer because the compiler could otherwise drop them as
// stores to memory that is about to be freed.
void Wipe(void* data, std::size_t size)
{
    volatile auto* p = static_cast<volatile unsigned char*>(data);
    while (size--)
        *p++ = 0;
}

// Turns a procedure's non-zero result into text. Codes without a wording show their number, such
// as "result -1" when the procedure left the preset value in place.
std::string ResultText(std::int32_t result)
{
    switch (result)
    {
    case 1: return "no such account, or the name is taken";
    case 2: return "names are 1 to 16 letters and digits; passwords at least 4 characters";
    default: return "result " + std::to_string(result);
    }
}

// Runs an operator procedure whose record ends in its i32 result: true when the call and the result are 0.
template <class Record>
bool Call(cSQLSession& session, const char* callText, std::span<const SQLField> params, Record& record,
          std::string& error)
{
    // Preset to a failure, so a call that succeeds without writing a result does not pass for
    // success.
    record.result = -1;
    // One session runs several procedures (bulk creation, create then renew): no binding of the last call stays.
    session.Statement().Reset();
    session.Statement().SetRecordCapacity(sizeof(record));
    const SQLRETURN result = RunProcedure(session.Statement(), callText, reinterpret_cast<char*>(&record), params);
    if (SQL_SUCCEEDED(result) && record.result == 0)
        return true;
    // If the call itself failed, the session has the reason; if it ran but refused, the reason is
    // the result code.
    error = SQL_SUCCEEDED(result) ? ResultText(record.result) : session.LastError();
    return false;
}

// Only the password's stored text goes to the database; the password goes to the caller only when the call
// stored that text, and is wiped otherwise.
template <class Record>
std::optional<std::string> CallWithPassword(cSQLSession& session, const char* callText,
                                            std::span<const SQLField> params, Record& record, std::string password,
                                            std::string& error)
{
    // The order matters: the procedure runs only once the hash fits its field and is not empty.
    const bool stored = Put(record.stored, cPasswordHash::Make(password)) && record.stored[0] != '\0' &&
                        Call(session, callText, params, record, error);
    // When the hash step stops the chain, Call has set no text, so the rule for names and
    // passwords is reported.
    if (!stored && error.empty())
        error = ResultText(2);
    if (!stored)
    {
        Wipe(password.data(), password.size());
        return std::nullopt;
    }
    return password;
}
} // namespace

bool cAccountAdmin::Open(const std::string& user, const std::string& password, std::string& error)
{
    return mSession.Open(DSN, user, password, error);
}

std::string cAccountAdmin::MakePassword()
{
    // Leaves out l, I, O, 0 and 1, which are easily confused when read. That leaves 57 characters;
    // sizeof counts the terminator as well, giving 58, so the highest index to pick is 58 - 2 =
    // 56.
    static constexpr char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string password;
    for (int i = 0; i < 12; ++i)
        password += kAlphabet[pick(random)];
    return password;
}

// sp_account_create: +0 text16 in id; +17 text255 in stored text; +273 u8 in level; +276 i32 in age; +280 i32 out
// member; +284 i32 out result
std::optional<std::string> cAccountAdmin::Create(const std::string& loginId, std::uint8_t level, std::int32_t age,
                                                 std::string& error)
{
    static constexpr SQLField kParams[] = {In(offsetof(sCreateRecord, loginId), text(16)),
                                           In(offsetof(sCreateRecord, stored), text(cPasswordHash::MAX_TEXT)),
                                           In(offsetof(sCreateRecord, level), u8),
                                           In(offsetof(sCreateRecord, age), i32),
                                           Out(offsetof(sCreateRecord, memberIdx), i32),
                                           Out(offsetof(sCreateRecord, result), i32)};
    sCreateRecord record{};
    // A name too long for the field is refused here rather than cut, since a cut name could be
    // another account's.
    if (!Put(record.loginId, loginId))
    {
        error = ResultText(2);
        return std::nullopt;
    }
    record.level = level;
    record.age = age;
    return CallWithPassword(mSession, "{call sp_account_create(?, ?, ?, ?, ?, ?)}", kParams, record, MakePassword(),
                            error);
}

// sp_account_password: +0 text16 in id; +17 text255 in stored text; +276 i32 out result
std::optional<std::string> cAccountAdmin::ResetPassword(const std::string& loginId, std::string& error)
{
    static constexpr SQLField kParams[] = {In(offsetof(sPasswordRecord, loginId), text(16)),
                                           In(offsetof(sPasswordRecord, stored), text(cPasswordHash::MAX_TEXT)),
                                           Out(offsetof(sPasswordRecord, result), i32)};
    sPasswordRecord record{};
    if (!Put(record.loginId, loginId))
    {
        // No account can have a name longer than the field, so this reads as "no such account",
        // where Create reports the naming rule.
        error = ResultText(1);
        return std::nullopt;
    }
    return CallWithPassword(mSession, "{call sp_account_password(?, ?, ?)}", kParams, record, MakePassword(), error);
}

// Gives the account a fresh password whether or not it exists. If the name is taken, Create fails
// with result 1 and the reset sets a new password instead; level and age are then not passed on.
// Any other failure of Create leads to the reset too, so the error the caller sees is the reset's.
std::optional<std::string> cAccountAdmin::Provide(const std::string& loginId, std::uint8_t level, std::int32_t age,
                                                  std::string& error)
{
    if (auto password = Create(loginId, level, age, error))
        return password;
    // Create's text must go, because CallWithPassword supplies its own fallback only when the
    // error is empty.
    error.clear();
    return ResetPassword(loginId, error);
}

namespace
{
// sp_account_block and sp_account_level: +0 text16 in id; +17 u8 in value; +20 i32 out result
bool CallWithByte(cSQLSession& session, const char* callText, const std::string& loginId, std::uint8_t value,
                  std::string& error)
{
    static constexpr SQLField kParams[] = {In(offsetof(sByteRecord, loginId), text(16)),
                                           In(offsetof(sByteRecord, value), u8),
                                           Out(offsetof(sByteRecord, result), i32)};
    sByteRecord record{};
    if (!Put(record.loginId, loginId))
    {
        error = ResultText(1);
        return false;
    }
    record.value = value;
    return Call(session, callText, kParams, record, error);
}
} // namespace

bool cAccountAdmin::Block(const std::string& loginId, bool blocked, std::string& error)
{
    return CallWithByte(mSession, "{call sp_account_block(?, ?, ?)}", loginId, blocked ? 1 : 0, error);
}

bool cAccountAdmin::SetLevel(const std::string& loginId, std::uint8_t level, std::string& error)
{
    return CallWithByte(mSession, "{call sp_account_level(?, ?, ?)}", loginId, level, error);
}

// sp_account_list: rows {i32 member, text16 id, u8 level, i32 age, u8 blocked}
std::optional<std::vector<sAccountRow>> cAccountAdmin::List(std::string& error)
{
    // Listed in the order the procedure returns its columns, age before blocked. The offsets place
    // each in the row, where blocked comes first.
    static constexpr SQLField kColumns[] = {
        Col(offsetof(sListRow, memberIdx), i32), Col(offsetof(sListRow, loginId), text(16)),
        Col(offsetof(sListRow, level), u8),      Col(offsetof(sListRow, age), i32),
        Col(offsetof(sListRow, blocked), u8)};
    // The row count is a u32 at offset 0 and the rows start at 4, right behind it.
    static constexpr SQLRowSet kRows = Rows(0, u32, 4, sizeof(sListRow), kColumns);
    // Room for the count and 4096 rows: 4 + 4096 * 27 = 110596 bytes, which is also the capacity
    // given to the statement.
    std::vector<char> record(4 + 4096 * sizeof(sListRow), 0);
    mSession.Statement().SetRecordCapacity(std::uint32_t(record.size()));
    std::uint32_t offset = 4;
    const SQLRETURN result =
        RunProcedure(mSession.Statement(), "{call sp_account_list()}", record.data(), {}, kRows, offset);
    if (!SQL_SUCCEEDED(result))
    {
        error = mSession.LastError();
        return std::nullopt;
    }
    std::uint32_t count = 0;
    std::memcpy(&count, record.data(), sizeof(count));
    std::vector<sAccountRow> rows;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        sListRow row;
        // Row 2, for example, starts at 4 + 2 * 27 = 58. Copying it out avoids reading packed
        // fields in place at unaligned addresses.
        std::memcpy(&row, record.data() + 4 + i * sizeof(sListRow), sizeof(row));
        // The id becomes a std::string below, which reads up to a terminator, so one is forced
        // into the last byte.
        row.loginId[16] = '\0';
        rows.push_back({row.memberIdx, row.loginId, row.level, row.age, row.blocked != 0});
    }
    return rows;
}
