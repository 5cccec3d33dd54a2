#pragma once
// The member database's statement: one handler per request code 0x1001 to 0x1010, named after its procedure
// without GP_, written like the game database's handlers (see GameSrv/db/SQLGameStmt.h).
#include "common/db/SQLStatement.h"

class cSQLAccountStmt : public cSQLStatement
{
};
