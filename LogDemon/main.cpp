// Chronicler, the log collector: command line, service mode and console mode.
#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "LogDemon/LogDemon.h"
#include "common/CrashDumpFilter.h"
#include "common/platform/ConsoleControl.h"
#include "common/platform/ErrorMessage.h"
#include "common/platform/ProcessIdentity.h"
#include "common/platform/ServiceRegistry.h"
#include "common/platform/SocketLayer.h"

namespace
{
constexpr const char* kDescription = "Log collector: stores the log records of the servers in the log database.";

bool Is(const char* word, const char* expected) { return strcasecmp(word, expected) == 0; }

void PrintUsage(const char* program)
{
    std::printf("USAGE:\n");
    std::printf("%s [/INSTALL | /UNINSTALL | /TEST]\n\n", std::filesystem::path(program).stem().c_str());
    std::printf("    /INSTALL   Creates a service object and adds it to the specified service\n");
    std::printf("               control manager database.\n");
    std::printf("    /UNINSTALL Marks the specified service for deletion from the service\n");
    std::printf("               control manager database.\n");
    std::printf("    /TEST      Running the Demon Program in Console mode.\n");
    std::printf("    OPTIONS    -VERBOSE  Display Debug Information.\n");
    std::printf("               -PACKET   Display Network Information.\n");
    std::printf("\n");
}

void ServiceMain(int argc, char** argv)
{
    cLogDemon demon;
    demon.ServiceStart(argc, argv);
}

int RunService()
{
    std::printf("StartServiceCtrlDispatcher being called.\n");
    std::printf("This may take several seconds.  Please wait.\n");
    std::fflush(stdout);
    const int error = cServiceDispatcher::Start(cLogDemon::DEFAULT_SERVICE_NAME, ServiceMain);
    if (error != 0)
    {
        std::string text;
        FormatErrorMessage(text, error);
        std::printf("\nStartServiceCtrlDispatcher (%d): %s\n", error, text.c_str());
        return 1;
    }
    return 0;
}

int Install()
{
    std::printf("\nInstallation to your service is initiated.\n");
    const bool done = cServiceHost::InstallService(GetModuleFileName(), cLogDemon::DEFAULT_SERVICE_NAME,
                                                   SERVICE_DEMAND_START, kDescription);
    std::printf(done ? "\nInstallation to your service is completed.\n"
                     : "\nInstallation to your service is not completed.\n");
    return done ? 0 : 1;
}

int Uninstall()
{
    std::printf("\nDeleting your service is initiated.\n");
    const bool done = cServiceHost::UninstallService(cLogDemon::DEFAULT_SERVICE_NAME);
    std::printf(done ? "\nDeleting your service is completed.\n" : "\nDeleting our service is not completed.\n");
    return done ? 0 : 1;
}

int RunConsole(int argc, char** argv)
{
    sLogDemonOptions options;
    for (int i = 2; i < argc; ++i)
    {
        if (Is(argv[i], "-VERBOSE"))
            options.verbose = true;
        else if (Is(argv[i], "-UDP"))
            options.trace.udp = true;
        else if (Is(argv[i], "-UDPPACKET"))
            options.trace.udpPacket = true;
        else if (Is(argv[i], "-UDPFROM"))
            options.trace.udpFrom = true;
        // "-FPS" and "-PACKET" are accepted and change nothing.
    }
    cLogDemon demon(options);
    if (!cConsoleControl::SetHandler(cServiceHost::ConsoleCtrlHandler, true))
        return 1;
    const int result = demon.Initialize(argc, argv);
    if (result != 0)
    {
        std::printf("\nInitialize fail.\n");
    }
    else
    {
        std::printf("\nRunning the Server in Console mode.\n");
        std::fflush(stdout);
        demon.Run();
        std::printf("\nStopping the Server in Console mode.\n");
    }
    demon.Stop();
    cConsoleControl::SetHandler(cServiceHost::ConsoleCtrlHandler, false);
    std::fflush(stdout);
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    InstallCrashDumpFilter(cLogDemon::DEFAULT_SERVICE_NAME, false);
    StartSocketLayer();
    // The service registry starts the service as "-def LogDemon".
    if (argc == 1 || (argc == 3 && Is(argv[1], "-def")))
    {
        if (argc == 1)
            PrintUsage(argv[0]);
        return RunService();
    }
    if (Is(argv[1], "/INSTALL"))
        return Install();
    if (Is(argv[1], "/UNINSTALL"))
        return Uninstall();
    if (Is(argv[1], "/TEST"))
        return RunConsole(argc, argv);
    return 0;
}
