#pragma once
// The world server's member-database pool (data source "NYRA_MEMBERDB"): request codes 0x1001 to 0x1010.
#include "common/db/SQLRequestPool.h"
#include "GameSrv/db/SQLAccountStmt.h"

class cSQLAccount : public cSQLRequestPoolOf<cSQLAccountStmt>
{
public:
    cSQLAccount();
    ~cSQLAccount() override;

protected:
    SQLRETURN Dispatch(cSQLAccountStmt& statement, PerIoContext& context) override;
};
