// Chronicler, the log collector: command line, service mode and console mode.
#include <cstdio>
#include <filesystem>
#include <string>

#include "LogDemon/LogDemon.h"
#include "common/ServiceCommands.h"
#include "common/app/ProgramFrame.h"
#include "common/platform/ProcessIdentity.h"

namespace
{
constexpr const char* kDescription = "Log collector: stores the log records of the servers in the log database.";

void PrintUsage(const char* program)
{
    PrintServiceUsage(std::filesystem::path(program).stem().string(),
                      {"[/INSTALL | /UNINSTALL | /TEST]", false, false, "Demon", true});
}

void ServiceMain(int argc, char** argv)
{
    cLogDemon demon;
    demon.ServiceStart(argc, argv);
}

int RunConsole(int argc, char** argv)
{
    // "-FPS" and "-PACKET" are accepted and change nothing.
    sTraceOptions options;
    ParseTraceOptions(argc, argv, 2, options);
    cLogDemon demon(options);
    return RunConsoleMode(demon, argc, argv);
}

int Commands(int argc, char** argv)
{
    // The service registry starts the service as "-def LogDemon".
    if (argc == 1 || (argc == 3 && IsCommandWord(argv[1], "-def")))
    {
        if (argc == 1)
            PrintUsage(argv[0]);
        return DispatchService(cLogDemon::DEFAULT_SERVICE_NAME, ServiceMain);
    }
    if (IsCommandWord(argv[1], "/INSTALL"))
        return InstallServiceCommand(GetModuleFileName(), cLogDemon::DEFAULT_SERVICE_NAME, kDescription);
    if (IsCommandWord(argv[1], "/UNINSTALL"))
        return UninstallServiceCommand(cLogDemon::DEFAULT_SERVICE_NAME);
    if (IsCommandWord(argv[1], "/TEST"))
        return RunConsole(argc, argv);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return RunProgramFrame({cLogDemon::DEFAULT_SERVICE_NAME, false, true}, argc, argv, Commands);
}
