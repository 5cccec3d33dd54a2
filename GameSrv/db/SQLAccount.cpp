/*
 * Ties the world server's member-database pool to a catalogue and shuts it down on destruction.
 */
#include "GameSrv/db/SQLAccount.h"

cSQLAccount::cSQLAccount(const cSQLCatalogue& catalogue) : cSQLRequestPoolOf("cSQLAccount", false, &catalogue)
{
}

cSQLAccount::~cSQLAccount()
{
    Shutdown();
}
