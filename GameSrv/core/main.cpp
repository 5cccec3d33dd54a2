// Worldhost: the world server of one channel.
#include <cstdio>

#include "GameSrv/core/GameSrv.h"
#include "GameSrv/core/GameSrvSettings.h"
#include "GameSrv/core/WorldParts.h"
#include "common/CrashDumpFilter.h"

int main(int argc, char** argv)
{
    InstallCrashDumpFilter(DEFAULT_SERVICE_NAME, true);
    // A console or service log file shows each line as it is written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    {
        cGameSrv server(MakeWorldParts);
        server.Main(argc, argv);
    }
    RemoveCrashDumpFilter();
    return 0;
}
