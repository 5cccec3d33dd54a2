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
    std::fputs("\n=============== Completed ===============\n", console.out);
    std::fprintf(console.out, "\nGUILD AUTO OUT - ERROR(=%d)\n", errors);
    std::fputs("\nPress Any Key to Continue.", console.out);
    std::fflush(console.out);
    console.WaitKey();
    return errors;
}
