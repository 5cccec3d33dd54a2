// The maintenance modes of the command line: no server part starts; the modes work on a game-database object
// that is never started, with the login of the program's secrets file.
#include <cstdio>
#include <optional>

#include "GameSrv/core/process/GameSrv.h"
#include "GameSrv/db/SQLGame.h"
#include "GameSrv/maint/ClearMode.h"
#include "GameSrv/maint/GuildMode.h"
#include "GameSrv/maint/InsertMode.h"
#include "common/ConsoleKey.h"
#include "common/ServiceCommands.h"
#include "common/platform/ProcessIdentity.h"

void cGameSrv::RunMaintenance(const char* command)
{
    if (mModulePath.empty())
        mModulePath = GetModuleFileName();
    std::string error;
    std::optional<GameSecrets> secrets = cGameSecrets::Find(LocateConfig(mModulePath).path, error);
    if (!secrets)
    {
        std::printf("\nDatabase login: %s.\n", error.c_str());
        return;
    }
    MaintenanceConsole console;
    console.readKey = ReadConsoleKey;
    console.user = secrets->user;
    console.password = secrets->password;
    secrets->Wipe();
    cSQLGame game;
    if (IsCommandWord(command, "/CLEAR"))
        RunClearMode(game, console);
    else if (IsCommandWord(command, "/GUILD"))
        RunGuildMode(game, console);
    else
    {
        // The item files are read relative to the program's working directory.
        std::error_code entered;
        if (LocateConfig(mModulePath).EnterWorkingDirectory(entered))
            RunInsertMode(game, console);
        else
            std::printf("\nWorking directory: %s.\n", entered.message().c_str());
    }
    WipeSecret(console.user);
    WipeSecret(console.password);
}
