// Steward, the machine agent: command line, service mode and console mode.
#include <cstdio>
#include <filesystem>
#include <string>

#include "AgentDemon/AgentDemon.h"
#include "common/ServiceCommands.h"
#include "common/app/ProgramFrame.h"
#include "common/app/ProgramOptions.h"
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
    bool verbose = false;
    bool packet = false;
    ParseProgramOptions(argc, argv, 2,
                        {{"-VERBOSE", &verbose},
                         {"-PACKET", &packet},
                         {"-DEF", nullptr, [](const char* name) {
                              gServiceName = name;
                              return true;
                          }}});
    AgentDemon agent(gServiceName, verbose, packet);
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
