#include "LoginSrv/SQLWebStmt.h"

#include <string>

#include "LoginSrv/LoginJobs.h"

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
                    SQL_OUT(W, level), SQL_IN(W, mode0), SQL_OUT(W, errorCode))},
        {SQL_WEB_PROC_LOGIN, "sp_member_login_ver2",
         SQL_FIELDS(SQL_OUT(W, memberIdx), SQL_IN(W, accountId), SQL_IN(W, password), SQL_IN(W, code),
                    SQL_IN(W, address), SQL_OUT(W, level), SQL_IN(W, mode0), SQL_OUT(W, errorCode),
                    SQL_OUT(W, age), SQL_OUT(W, pcBang))},
        {SQL_WEB_PROC_TP_SMS, "TP_SMS_insert", SQL_FIELDS(SQL_IN(sSmsJob, text))},
    };
    return catalogue;
}
