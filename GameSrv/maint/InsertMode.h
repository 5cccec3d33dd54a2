#pragma once
// "/INSERT": loads the data managers, then uploads the item tables from the item files under the working directory
// and the managers' tables into the game database, in a fixed order, each step reported with its own text; a
// failed step waits for a key and counts.
#include "GameSrv/maint/MaintenanceConsole.h"

class cSQLGame;

// The error count (failed steps).
int RunInsertMode(cSQLGame& game, const MaintenanceConsole& console);
