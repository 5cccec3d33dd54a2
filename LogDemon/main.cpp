// Chronicler, the log collector: command line, service mode and console mode.
#include "LogDemon/LogDemon.h"
#include "common/ServiceCommands.h"
#include "common/app/ProgramFrame.h"
#include "common/platform/ProcessIdentity.h"

namespace
{
constexpr const char* kDescription = "Log collector: stores the log records of the servers in the log database.";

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
    const sServiceProgram program{{"[/INSTALL | /UNINSTALL | /TEST]", false, false, "Demon", true},
                                  kDescription,
                                  [] { return cLogDemon::DEFAULT_SERVICE_NAME; },
                                  ServiceMain,
                                  RunConsole,
                                  true};
    return RunServiceCommandLine(program, GetModuleFileName(), argc, argv);
}
} // namespace

int main(int argc, char** argv)
{
    return RunProgramFrame({cLogDemon::DEFAULT_SERVICE_NAME, false, true}, argc, argv, Commands);
}
