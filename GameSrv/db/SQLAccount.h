#pragma once
// The world server's member-database pool (data source "NYRA_MEMBERDB"): request codes 0x1001 to 0x1010 as the
// member catalogue declares them.
#include "GameSrv/db/SQLAccountStmt.h"
#include "common/db/SQLRequestPool.h"

// The member database's requests of the world server.
const cSQLCatalogue& AccountRequests();

class cSQLAccount : public cSQLRequestPoolOf<cSQLAccountStmt>
{
public:
    explicit cSQLAccount(const cSQLCatalogue& catalogue = AccountRequests());
    ~cSQLAccount() override;
};
