#include "LoginSrv/SQLAccount.h"

#include "LoginSrv/LoginJobs.h"
#include "LoginSrv/SQLAccountStmt.h"

SQLContext* cSQLAccount::CreateConnection() { return CreateConnectionWith(std::make_unique<cSQLAccountStmt>()); }

SQLRETURN cSQLAccount::Execute(cSQLStatement& statement, PerIoContext& context)
{
    auto& account = static_cast<cSQLAccountStmt&>(statement);
    char* record = context.buffer;
    switch (context.iParam)
    {
    case SQL_SERVER_PROC_MATRIX_CREATE: return account.MatrixCreate(record);
    case SQL_SERVER_PROC_SERVER_LIST:
    {
        std::uint32_t offset = sizeof(sServerListJob);
        const SQLRETURN result = account.ServerList(record, offset);
        context.offset = offset;
        return result;
    }
    case SQL_SERVER_PROC_CHANNEL_UPDATE: return account.ChannelUpdate(record);
    case SQL_SERVER_PROC_CONCURRENT_USER: return account.ConcurrentUser(record);
    case SQL_SERVER_PROC_SERVER_DOWN: return account.ServerDown(record);
    case SQL_CLIENT_PROC_MEMBER_LOGIN: return account.MemberLogin(record);
    case SQL_CLIENT_PROC_MEMBER_LOGOUT: return account.MemberLogout(record);
    case SQL_CLIENT_PROC_LOGIN_UPDATE: return account.LoginUpdate(record);
    case SQL_CLIENT_PROC_COMEIN_GAME: return account.ComeInGame(record);
    default: return SQL_ERROR; // 8198, 8199 and unknown codes: failed without a call
    }
}
