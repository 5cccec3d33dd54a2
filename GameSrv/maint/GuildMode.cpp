/*
 * Runs the guild clean-up call with the console's login and reports its outcome; a failure waits
 * for a key twice, after its own text and at the closing prompt.
 */
#include "GameSrv/maint/GuildMode.h"

#include "GameSrv/db/SQLGame.h"

int RunGuildMode(cSQLGame& game, const MaintenanceConsole& console)
{
    std::fputs("\n=============== GUILD AUTO OUT ===============\n", console.out);
    int errors = 0;
    if (game.GuildAutoOut(console.dataSource.c_str(), console.user.c_str(), console.password.c_str()))
        std::fputs("\n beginner guild clear completed.\n", console.out);
    else
    {
        console.PressAnyKey("beginner guild clear not complete!!!");
        errors = 1;
    }
    console.Complete("\nGUILD AUTO OUT - ERROR(=%d)\n", errors);
    return errors;
}
