#include "LoginSrv/SQLWebStmt.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "LoginSrv/LoginJobs.h"
#include "LoginSrv/PasswordHash.h"

using namespace sqlrec;

// 4097 GameLogin_SessionLog_Proc: +0 text32 in id; P2 the constant 1; +33 text20 in address; +54 text4 in key;
// +59 u8 in mode-0 flag; +60 i32 out value; +64 i32 out member; +68 i8 out level; +72 i32 out age; +76 i32 out pc
SQLRETURN cSQLWebStmt::Launcher(char* record)
{
    using J = sWebLauncherJob;
    static constexpr SQLField kFirst[] = {In(offsetof(J, accountId), text(32))};
    static constexpr SQLField kKind[] = {In(0, i32)};
    static constexpr SQLField kRest[] = {
        In(offsetof(J, address), text(20)), In(offsetof(J, launcherKey), text(4)), In(offsetof(J, mode0), u8),
        Out(offsetof(J, retValue), i32),    Out(offsetof(J, memberIdx), i32),      Out(offsetof(J, level), i8),
        Out(offsetof(J, age), i32),         Out(offsetof(J, pcBang), i32)};
    std::int32_t kind = 1;
    cSQLCall call(*this, record);
    call.Bind(kFirst);
    call.Bind(kKind, reinterpret_cast<char*>(&kind), 2);
    call.Bind(kRest, nullptr, 3);
    const SQLRETURN result = call.ExecDirect("{call GameLogin_SessionLog_Proc( ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )}");
    return SQL_SUCCEEDED(result) ? call.Drain(result) : result;
}

namespace
{
struct sPasswordLookup
{
    char accountId[21];
    char stored[cPasswordHash::MAX_TEXT + 1];
};

struct sPasswordRehash
{
    char accountId[21];
    char old[cPasswordHash::MAX_TEXT + 1];
    char fresh[cPasswordHash::MAX_TEXT + 1];
    std::int32_t result;
};

template <std::size_t N> void Put(char (&field)[N], std::string_view text)
{
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}
} // namespace

// sp_password_get: text20 in id, text255 out stored (NULL for an unknown account); sp_password_rehash: text20 in
// id, text255 in old, text255 in new, i32 out stored (1) or not (0)
SQLRETURN cSQLWebStmt::MatchedText(const char* accountId, const char* password, std::string& matched)
{
    static constexpr SQLField kGet[] = {In(offsetof(sPasswordLookup, accountId), text(20)),
                                        Out(offsetof(sPasswordLookup, stored), text(cPasswordHash::MAX_TEXT))};
    sPasswordLookup lookup{};
    Put(lookup.accountId, accountId);
    SQLRETURN result = RunProcedure(*this, "{call sp_password_get(?, ?)}", reinterpret_cast<char*>(&lookup), kGet);
    if (!SQL_SUCCEEDED(result))
        return result;
    const std::string stored(lookup.stored);
    const std::string_view given(password, ::strnlen(password, sizeof(sWebLoginJob::password)));
    const cPasswordHash::sCheck check = cPasswordHash::Verify(stored, given);
    matched = check.match ? stored : std::string{};
    if (!check.stale)
        return result;
    static constexpr SQLField kRehash[] = {In(offsetof(sPasswordRehash, accountId), text(20)),
                                           In(offsetof(sPasswordRehash, old), text(cPasswordHash::MAX_TEXT)),
                                           In(offsetof(sPasswordRehash, fresh), text(cPasswordHash::MAX_TEXT)),
                                           Out(offsetof(sPasswordRehash, result), i32)};
    const std::string fresh = cPasswordHash::Make(given);
    if (fresh.empty())
        return result;
    sPasswordRehash rehash{};
    Put(rehash.accountId, accountId);
    Put(rehash.old, stored);
    Put(rehash.fresh, fresh);
    result = RunProcedure(*this, "{call sp_password_rehash(?, ?, ?, ?)}", reinterpret_cast<char*>(&rehash), kRehash);
    if (SQL_SUCCEEDED(result) && rehash.result == 1)
        matched = fresh;
    return result;
}

SQLRETURN cSQLWebStmt::PasswordCall(char* record, const char* callText, std::span<const SQLField> first,
                                    std::span<const SQLField> rest)
{
    const auto& job = *reinterpret_cast<const sWebLoginJob*>(record);
    std::string matched;
    const SQLRETURN checked = MatchedText(job.accountId, job.password, matched);
    if (!SQL_SUCCEEDED(checked))
        return checked;
    char text[cPasswordHash::MAX_TEXT + 1] = {};
    Put(text, matched);
    static constexpr SQLField kMatched[] = {In(0, sqlrec::text(cPasswordHash::MAX_TEXT))};
    cSQLCall call(*this, record);
    call.Bind(first);
    call.Bind(kMatched, text, static_cast<SQLUSMALLINT>(first.size() + 1));
    call.Bind(rest, nullptr, static_cast<SQLUSMALLINT>(first.size() + 2));
    const SQLRETURN result = call.ExecDirect(callText);
    return SQL_SUCCEEDED(result) ? call.Drain(result) : result;
}

// 4098 sp_member_check: +0 i32 out member; +4 text20 in id; the matched stored text in place of the password
// (+25); +46 text4 in code; +72 i8 out level; +73 u8 in mode-0 flag; +76 i32 out error
SQLRETURN cSQLWebStmt::LoginCode(char* record)
{
    using J = sWebLoginJob;
    static constexpr SQLField kFirst[] = {Out(offsetof(J, memberIdx), i32), In(offsetof(J, accountId), text(20))};
    static constexpr SQLField kRest[] = {In(offsetof(J, code), text(4)), Out(offsetof(J, level), i8),
                                         In(offsetof(J, mode0), u8), Out(offsetof(J, errorCode), i32)};
    return PasswordCall(record, "{call sp_member_check(?, ?, ?, ?, ?, ?, ?)}", kFirst, kRest);
}

// 4099 sp_member_login_ver2: +0 i32 out member; +4 text20 in id; the matched stored text in place of the password
// (+25); +46 text4 in code; +51 text20 in address; +72 i8 out level; +73 u8 in mode-0 flag; +76 i32 out error;
// +80 i32 out age; +84 i32 out pc
SQLRETURN cSQLWebStmt::Login(char* record)
{
    using J = sWebLoginJob;
    static constexpr SQLField kFirst[] = {Out(offsetof(J, memberIdx), i32), In(offsetof(J, accountId), text(20))};
    static constexpr SQLField kRest[] = {In(offsetof(J, code), text(4)),  In(offsetof(J, address), text(20)),
                                         Out(offsetof(J, level), i8),     In(offsetof(J, mode0), u8),
                                         Out(offsetof(J, errorCode), i32), Out(offsetof(J, age), i32),
                                         Out(offsetof(J, pcBang), i32)};
    return PasswordCall(record, "{call sp_member_login_ver2(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)}", kFirst, kRest);
}

// 4100 TP_SMS_insert: +0 text31 in the text
SQLRETURN cSQLWebStmt::Sms(char* record)
{
    static constexpr SQLField kParams[] = {In(0, text(31))};
    return RunProcedure(*this, "{call TP_SMS_insert(?)}", record, kParams);
}
