#include "GameSrv/db/SQLGame.h"

#include <sqlext.h>

cSQLGame::cSQLGame() : cSQLRequestPoolOf("cSQLGame", true)
{
}

cSQLGame::~cSQLGame()
{
    Shutdown();
}

SQLRETURN cSQLGame::Dispatch(cSQLGameStmt&, PerIoContext&)
{
    // Handlers of 0x2001 to 0x20F3 come with the requests that need them.
    return SQL_ERROR;
}
