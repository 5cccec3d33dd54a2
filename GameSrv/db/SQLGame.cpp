/*
 * Hands the catalogue to the pool base at construction and shuts the pool down at destruction.
 */
#include "GameSrv/db/SQLGame.h"

cSQLGame::cSQLGame(const cSQLCatalogue& catalogue) : cSQLRequestPoolOf("cSQLGame", true, &catalogue)
{
}

cSQLGame::~cSQLGame()
{
    // Done here, while mData and the derived part still exist.
    Shutdown();
}
