// Steward, the machine agent: command line, service mode and console mode.
#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "AgentDemon/AgentDemon.h"
#include "common/CrashDumpFilter.h"
#include "common/platform/ConsoleControl.h"
#include "common/platform/ErrorMessage.h"
#include "common/platform/ProcessIdentity.h"
#include "common/platform/SocketLayer.h"

namespace
{
constexpr const char* kDescription = "Machine agent: lists, starts and stops the servers of this machine.";

std::string gServiceName = AgentDemon::kDefaultServiceName;

bool Is(const char* word, const char* expected) { return strcasecmp(word, expected) == 0; }

void PrintUsage(const char* program)
{
    std::printf("USAGE:\n");
    std::printf("%s [/INSTALL | /UNINSTALL | /TEST]\n\n", std::filesystem::path(program).stem().c_str());
    std::printf("    /INSTALL   Creates a service object and adds it to the specified service\n");
    std::printf("               control manager database.\n");
    std::printf("    OPTION     -DEF NAME Uses the name specified during installation.\n");
    std::printf("    /UNINSTALL Marks the specified service for deletion from the service\n");
    std::printf("               control manager database.\n");
    std::printf("    OPTION     -DEF NAME While deleting the specified name is used.\n");
    std::printf("    /TEST      Running the Demon Program in Console mode.\n");
    std::printf("    OPTIONS    -VERBOSE  Display Debug Information.\n");
    std::printf("               -PACKET   Display Network Information.\n");
    std::printf("               -DEF NAME Uses the name specified during execution.\n");
}

void ServiceMain(int argc, char** argv)
{
    AgentDemon agent(gServiceName, false, false);
    agent.ServiceStart(argc, argv);
}

int RunService(const char* name)
{
    gServiceName = name;
    std::printf("StartServiceCtrlDispatcher being called.\n");
    std::printf("This may take several seconds.  Please wait.\n");
    std::fflush(stdout);
    const int error = cServiceDispatcher::Start(gServiceName.c_str(), ServiceMain);
    if (error != 0)
    {
        std::string text;
        FormatErrorMessage(text, error);
        std::printf("\nStartServiceCtrlDispatcher (%d): %s\n", error, text.c_str());
        return 1;
    }
    return 0;
}

// The texts of "/INSTALL" and "/UNINSTALL".
struct sServiceCommand
{
    const char* usage;
    const char* initiated;
    const char* completed;
    const char* notCompleted;
};

constexpr sServiceCommand kInstall = {"    /INSTALL   Creates a service object and adds it to the specified service\n"
                                      "               control manager database.\n"
                                      "    OPTION     -DEF NAME  Uses the name specified during installation.",
                                      "\nInstallation to your service is initiated.\n",
                                      "\nInstallation to your service is completed.\n",
                                      "\nInstallation to your service is not completed.\n"};

constexpr sServiceCommand kUninstall = {"    /UNINSTALL Marks the specified service for deletion from the service\n"
                                        "               control manager database.\n"
                                        "    OPTION     -DEF NAME  While deleting the specified name is used.",
                                        "\nDeleting your service is initiated.\n",
                                        "\nDeleting your service is completed.\n",
                                        "\nDeleting our service is not completed.\n"};

// "/INSTALL -DEF NAME" and "/UNINSTALL -def NAME"; any other argument count prints the command's usage.
int ChangeService(int argc, char** argv, const sServiceCommand& command)
{
    if (argc != 4 || !Is(argv[2], "-DEF"))
    {
        std::printf("USAGE:\n%s", command.usage);
        return 1;
    }
    std::printf("%s", command.initiated);
    const bool done = &command == &kInstall ? cServiceHost::InstallService(GetModuleFileName(), argv[3],
                                                                           SERVICE_DEMAND_START, kDescription)
                                            : cServiceHost::UninstallService(argv[3]);
    std::printf("%s", done ? command.completed : command.notCompleted);
    return done ? 0 : 1;
}

int RunConsole(int argc, char** argv)
{
    bool verbose = false;
    bool packet = false;
    for (int i = 2; i < argc; ++i)
    {
        if (Is(argv[i], "-VERBOSE"))
            verbose = true;
        else if (Is(argv[i], "-PACKET"))
            packet = true;
        else if (Is(argv[i], "-DEF") && i + 1 < argc)
            gServiceName = argv[++i];
    }
    AgentDemon agent(gServiceName, verbose, packet);
    cConsoleControl::SetHandler(cServiceHost::ConsoleCtrlHandler, true);
    int result = agent.Initialize(argc, argv);
    if (result != 0)
    {
        std::printf("\nInitialize fail.\n");
    }
    else
    {
        std::printf("\nRunning the Server in Console mode.\n");
        std::fflush(stdout);
        agent.Run();
        std::printf("\nStopping the Server in Console mode.\n");
    }
    agent.Stop();
    cConsoleControl::SetHandler(cServiceHost::ConsoleCtrlHandler, false);
    std::fflush(stdout);
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    InstallCrashDumpFilter(AgentDemon::kDefaultServiceName, false);
    StartSocketLayer();
    if (argc == 1)
    {
        PrintUsage(argv[0]);
        return 0;
    }
    if (argc == 3 && Is(argv[1], "-def"))
        return RunService(argv[2]);
    if (Is(argv[1], "/INSTALL"))
        return ChangeService(argc, argv, kInstall);
    if (Is(argv[1], "/UNINSTALL"))
        return ChangeService(argc, argv, kUninstall);
    if (Is(argv[1], "/TEST"))
        return RunConsole(argc, argv);
    return 0;
}
