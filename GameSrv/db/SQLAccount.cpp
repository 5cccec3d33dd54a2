#include "GameSrv/db/SQLAccount.h"

#include <sqlext.h>

cSQLAccount::cSQLAccount() : cSQLRequestPoolOf("cSQLAccount", false)
{
}

cSQLAccount::~cSQLAccount()
{
    Shutdown();
}

SQLRETURN cSQLAccount::Dispatch(cSQLAccountStmt&, PerIoContext&)
{
    // Handlers of 0x1001 to 0x1010 come with the requests that need them.
    return SQL_ERROR;
}
