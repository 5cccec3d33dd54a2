#pragma once
// The world server's game-database pool (data source "NYRA_GAMEDB"): request codes 0x2001 to 0x20F3; 0x20A3 to
// 0x20A5 have no handler.
#include "common/db/SQLRequestPool.h"
#include "GameSrv/db/SQLGameStmt.h"

class cSQLGame : public cSQLRequestPoolOf<cSQLGameStmt>
{
public:
    cSQLGame();
    ~cSQLGame() override;

protected:
    SQLRETURN Dispatch(cSQLGameStmt& statement, PerIoContext& context) override;
};
