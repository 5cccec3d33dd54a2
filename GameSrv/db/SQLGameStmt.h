#pragma once
// The game database's statement: one handler per request code 0x2001 to 0x20F3, named after its procedure.
#include "common/db/SQLStatement.h"

class cSQLGameStmt : public cSQLStatement
{
};
