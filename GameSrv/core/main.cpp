// Worldhost: the world server of one channel.
#include "GameSrv/core/GameSrv.h"
#include "GameSrv/core/GameSrvSettings.h"
#include "GameSrv/core/WorldParts.h"
#include "common/CrashDumpFilter.h"

int main(int argc, char** argv)
{
    InstallCrashDumpFilter(DEFAULT_SERVICE_NAME, true);
    {
        cGameSrv server(MakeWorldParts);
        server.Main(argc, argv);
    }
    RemoveCrashDumpFilter();
    return 0;
}
