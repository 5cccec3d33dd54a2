#include "LoginSrv/SQLWeb.h"

#include "LoginSrv/LoginJobs.h"
#include "LoginSrv/SQLWebStmt.h"

SQLContext* cSQLWeb::CreateConnection() { return CreateConnectionWith(std::make_unique<cSQLWebStmt>()); }

SQLRETURN cSQLWeb::Execute(cSQLStatement& statement, PerIoContext& context)
{
    auto& web = static_cast<cSQLWebStmt&>(statement);
    switch (context.iParam)
    {
    case SQL_WEB_PROC_LAUNCHER: return web.Launcher(context.buffer);
    case SQL_WEB_PROC_LOGIN_CODE: return web.LoginCode(context.buffer);
    case SQL_WEB_PROC_LOGIN: return web.Login(context.buffer);
    case SQL_WEB_PROC_TP_SMS: return web.Sms(context.buffer);
    default: return SQL_ERROR;
    }
}
