// Steward, the machine agent: command line, service mode and console mode.
#include <cstdio>
#include <filesystem>
#include <string>

#include "AgentDemon/AgentDemon.h"
#include "common/ServiceCommands.h"
#include "common/app/ProgramFrame.h"
#include "common/app/TraceOptions.h"
#include "common/platform/ProcessIdentity.h"

namespace
{
constexpr const char* kDescription = "Machine agent: lists, starts and stops the servers of this machine.";

std::string gServiceName = AgentDemon::kDefaultServiceName;

void PrintUsage(const char* program)
{
    PrintServiceUsage(std::filesystem::path(program).stem().string(),
                      {"[/INSTALL | /UNINSTALL | /TEST]", true, false, "Demon", false});
}

void ServiceMain(int argc, char** argv)
{
    AgentDemon agent(gServiceName, false, false);
    agent.ServiceStart(argc, argv);
}

int RunConsole(int argc, char** argv)
{
    // Lines exist for "-VERBOSE" and "-PACKET"; the other switches are accepted and change nothing.
    sTraceOptions trace;
    ParseTraceOptions(argc, argv, 2, trace, {{"-DEF", nullptr, [](const char* name) {
                                                  gServiceName = name;
                                                  return true;
                                              }}});
    AgentDemon agent(gServiceName, trace.verbose, trace.packet);
    return RunConsoleMode(agent, argc, argv);
}

int Commands(int argc, char** argv)
{
    if (argc == 1)
    {
        PrintUsage(argv[0]);
        return 0;
    }
    if (argc == 3 && IsCommandWord(argv[1], "-def"))
    {
        gServiceName = argv[2];
        return DispatchService(gServiceName.c_str(), ServiceMain);
    }
    if (IsCommandWord(argv[1], "/INSTALL"))
        return InstallNamedServiceCommand(argc, argv, GetModuleFileName(), kDescription);
    if (IsCommandWord(argv[1], "/UNINSTALL"))
        return UninstallNamedServiceCommand(argc, argv);
    if (IsCommandWord(argv[1], "/TEST"))
        return RunConsole(argc, argv);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return RunProgramFrame({AgentDemon::kDefaultServiceName, false, true}, argc, argv, Commands);
}
