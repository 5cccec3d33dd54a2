#include "LoginSrv/SQLWebStmt.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "LoginSrv/LoginJobs.h"
#include "LoginSrv/PasswordHash.h"

namespace
{
// The launcher check's second parameter is the constant 1, between the record's first and its other fields.
SQLRETURN Launcher(const SQLRequest& request, SQLJob& job)
{
    static const std::string kText = SQLCallText(request.procedure, request.params.size() + 1);
    std::int32_t kind = 1;
    cSQLCall call(job.statement, job.record);
    call.Bind(request.params.first(1));
    call.Bind(SQL_FIELDS(::sqlrec::In(0, ::sqlrec::i32)), reinterpret_cast<char*>(&kind), 2);
    call.Bind(request.params.subspan(1), nullptr, 3);
    const SQLRETURN result = call.ExecDirect(kText.c_str());
    return SQL_SUCCEEDED(result) ? call.Drain(result) : result;
}

// sp_password_get: the account's stored text, NULL for an unknown account.
struct sPasswordLookup
{
    char accountId[21];
    char stored[cPasswordHash::MAX_TEXT + 1];
};

// sp_password_rehash: the new text replaces the old one if that is still stored; result 1 when it did.
struct sPasswordRehash
{
    char accountId[21];
    char old[cPasswordHash::MAX_TEXT + 1];
    char fresh[cPasswordHash::MAX_TEXT + 1];
    std::int32_t result;
};

struct sMatchedText
{
    char text[cPasswordHash::MAX_TEXT + 1];
};

template <std::size_t N> void Put(char (&field)[N], std::string_view text)
{
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// The stored text the account's password matched (checked here; the password never goes to the database), stored
// anew with today's parameters first when it was stale; empty when there is no match.
SQLRETURN MatchedText(cSQLStatement& statement, const sWebLoginJob& login, std::string& matched)
{
    static const std::string kGet = SQLCallText("sp_password_get", 2);
    static const std::string kRehash = SQLCallText("sp_password_rehash", 4);
    sPasswordLookup lookup{};
    Put(lookup.accountId, login.accountId);
    SQLRETURN result =
        RunProcedure(statement, kGet.c_str(), reinterpret_cast<char*>(&lookup),
                     SQL_FIELDS(SQL_IN(sPasswordLookup, accountId), SQL_OUT(sPasswordLookup, stored)));
    if (!SQL_SUCCEEDED(result))
        return result;
    const std::string stored(lookup.stored);
    const std::string_view given(login.password, ::strnlen(login.password, sizeof(login.password)));
    const cPasswordHash::sCheck check = cPasswordHash::Verify(stored, given);
    matched = check.match ? stored : std::string{};
    if (!check.stale)
        return result;
    const std::string fresh = cPasswordHash::Make(given);
    if (fresh.empty())
        return result;
    sPasswordRehash rehash{};
    Put(rehash.accountId, login.accountId);
    Put(rehash.old, stored);
    Put(rehash.fresh, fresh);
    result = RunProcedure(statement, kRehash.c_str(), reinterpret_cast<char*>(&rehash),
                          SQL_FIELDS(SQL_IN(sPasswordRehash, accountId), SQL_IN(sPasswordRehash, old),
                                     SQL_IN(sPasswordRehash, fresh), SQL_OUT(sPasswordRehash, result)));
    if (SQL_SUCCEEDED(result) && rehash.result == 1)
        matched = fresh;
    return result;
}

// sp_member_check and sp_member_login_ver2: the declared fields, with the stored text the password matched (empty
// when none did) bound in place of the password.
SQLRETURN PasswordChecked(const SQLRequest& request, SQLJob& job)
{
    std::string matched;
    const SQLRETURN checked = MatchedText(job.statement, *reinterpret_cast<const sWebLoginJob*>(job.record), matched);
    if (!SQL_SUCCEEDED(checked))
        return checked;
    sMatchedText text{};
    Put(text.text, matched);
    cSQLCall call(job.statement, job.record);
    for (std::size_t i = 0; i < request.params.size(); ++i)
    {
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        if (request.params[i].offset == offsetof(sWebLoginJob, password))
            call.Bind(SQL_FIELDS(SQL_IN(sMatchedText, text)), reinterpret_cast<char*>(&text), number);
        else
            call.Bind(request.params.subspan(i, 1), nullptr, number);
    }
    const SQLRETURN result = call.ExecDirect(request.callText);
    return SQL_SUCCEEDED(result) ? call.Drain(result) : result;
}
} // namespace

const cSQLCatalogue& LoginWebRequests()
{
    using L = sWebLauncherJob;
    using W = sWebLoginJob;
    static const cSQLCatalogue catalogue{
        {SQL_WEB_PROC_LAUNCHER, "GameLogin_SessionLog_Proc",
         SQL_FIELDS(SQL_IN(L, accountId), SQL_IN(L, address), SQL_IN(L, launcherKey), SQL_IN(L, mode0),
                    SQL_OUT(L, retValue), SQL_OUT(L, memberIdx), SQL_OUT(L, level), SQL_OUT(L, age),
                    SQL_OUT(L, pcBang)),
         0, {}, {}, Launcher},
        {SQL_WEB_PROC_LOGIN_CODE, "sp_member_check",
         SQL_FIELDS(SQL_OUT(W, memberIdx), SQL_IN(W, accountId), SQL_IN(W, password), SQL_IN(W, code),
                    SQL_OUT(W, level), SQL_IN(W, mode0), SQL_OUT(W, errorCode)),
         0, {}, {}, PasswordChecked},
        {SQL_WEB_PROC_LOGIN, "sp_member_login_ver2",
         SQL_FIELDS(SQL_OUT(W, memberIdx), SQL_IN(W, accountId), SQL_IN(W, password), SQL_IN(W, code),
                    SQL_IN(W, address), SQL_OUT(W, level), SQL_IN(W, mode0), SQL_OUT(W, errorCode),
                    SQL_OUT(W, age), SQL_OUT(W, pcBang)),
         0, {}, {}, PasswordChecked},
        {SQL_WEB_PROC_TP_SMS, "TP_SMS_insert", SQL_FIELDS(SQL_IN(sSmsJob, text))},
    };
    return catalogue;
}
