// Worldhost: the world server of one channel.
#include <cstdio>

#include "GameSrv/core/process/GameSrv.h"
#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/core/process/WorldParts.h"
#include "common/app/ProgramFrame.h"

namespace
{
int Commands(int argc, char** argv)
{
    // A console or service log file shows each line as it is written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    cGameSrv server(MakeWorldParts);
    server.Main(argc, argv);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return RunProgramFrame({DEFAULT_SERVICE_NAME, true, false}, argc, argv, Commands);
}
