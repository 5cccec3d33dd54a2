// Steward, the machine agent: command line, service mode and console mode.
#include <string>

#include "AgentDemon/AgentDemon.h"
#include "common/ServiceCommands.h"
#include "common/app/ProgramFrame.h"
#include "common/app/TraceOptions.h"
#include "common/platform/ProcessIdentity.h"

namespace
{
constexpr const char* kDescription = "Machine agent: lists, starts and stops the servers of this machine.";

// Shared by both modes and changed while the command line is read. It must have its final value
// before an AgentDemon is built from it.
std::string gServiceName = AgentDemon::kDefaultServiceName;

// Both trace switches are off in service mode; the name is whatever the command line left in
// gServiceName.
void ServiceMain(int argc, char** argv)
{
    AgentDemon agent(gServiceName, false, false);
    agent.ServiceStart(argc, argv);
}

int RunConsole(int argc, char** argv)
{
    // Lines exist for "-VERBOSE" and "-PACKET"; the other switches are accepted and change nothing.
    sTraceOptions trace;
    // Must run before the agent is constructed, because -DEF replaces the name that the
    // constructor receives.
    ParseTraceOptions(argc, argv, 2, trace, {{"-DEF", nullptr, [](const char* name) {
                                                  gServiceName = name;
                                                  return true;
                                              }}});
    AgentDemon agent(gServiceName, trace.verbose, trace.packet);
    return RunConsoleMode(agent, argc, argv);
}

int Commands(int argc, char** argv)
{
    // The lambdas capture nothing and reach the global instead, so the name is read at the time of
    // the call. The pointer from c_str() holds only until the name is next assigned.
    const sServiceProgram program{{"[/INSTALL | /UNINSTALL | /TEST]", true, false, "Demon", false},
                                  kDescription,
                                  [] { return gServiceName.c_str(); },
                                  ServiceMain,
                                  RunConsole,
                                  false,
                                  [](const char* name) {
                                      gServiceName = name;
                                      return true;
                                  }};
    return RunServiceCommandLine(program, GetModuleFileName(), argc, argv);
}
} // namespace

int main(int argc, char** argv)
{
    // The frame gets the default name, since Commands has not yet read another one from the
    // command line.
    return RunProgramFrame({AgentDemon::kDefaultServiceName, false, true}, argc, argv, Commands);
}
