#pragma once
// The game database's statement: one handler per request code 0x2001 to 0x20F3, named after its procedure
// without GP_ (cSQLGameStmt::CharacterSelect runs GP_CHARACTER_SELECT). A handler carries a one-line comment with
// its record's layout, lists its parameters and row columns in the record notation and makes one RunProcedure
// call (or a short sequence of cSQLCall steps); see common/db/SQLBinding.h. Style 1 handlers take the request
// buffer, style 2 handlers (row sets) the buffer and the context's offset.
#include "common/db/SQLStatement.h"

class cSQLGameStmt : public cSQLStatement
{
};
