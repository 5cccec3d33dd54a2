#pragma once
// The world server's game-database pool (data source "NYRA_GAMEDB"): request codes 0x2001 to 0x20F3 as the game
// catalogue declares them; 0x20A3 to 0x20A5 have no declaration.
#include "GameSrv/db/SQLGameStmt.h"
#include "common/db/SQLRequestPool.h"

// The game database's requests.
const cSQLCatalogue& GameRequests();

class cSQLGame : public cSQLRequestPoolOf<cSQLGameStmt>
{
public:
    explicit cSQLGame(const cSQLCatalogue& catalogue = GameRequests());
    ~cSQLGame() override;
};
