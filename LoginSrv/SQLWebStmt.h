#pragma once
// The web member database's requests of the login server, one declaration per job code on the job's record.
#include "common/db/SQLCatalogue.h"
#include "common/db/SQLStatement.h"

const cSQLCatalogue& LoginWebRequests();

class cSQLWebStmt : public cSQLStatement
{
};
