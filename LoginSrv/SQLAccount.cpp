/*
 * Ties the job pool to the account request catalogue and its statement class.
 */
#include "LoginSrv/SQLAccount.h"

#include "LoginSrv/SQLAccountStmt.h"

cSQLAccount::cSQLAccount() : cLoginJobPool("cSQLAccount", LoginAccountRequests())
{
}

SQLContext* cSQLAccount::CreateConnection() { return CreateConnectionWith(std::make_unique<cSQLAccountStmt>()); }
