#pragma once
// "/GUILD": takes the members that the game database names out of their beginner guilds.
#include "GameSrv/maint/MaintenanceConsole.h"

class cSQLGame;

// The error count: 0 after success, 1 after failure.
int RunGuildMode(cSQLGame& game, const MaintenanceConsole& console);
