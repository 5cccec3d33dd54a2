/*
 * Turns a server program's command line into one action and an exit code. RunServiceCommandLine
 * matches the first argument, then dispatches the process as a service, changes the service
 * registration through cServiceHost, or calls one of the program's own functions. Installing and
 * starting belong together: the registration stores "-def" and the name, and that word later leads
 * back here to DispatchService. RunConsoleMode is the way to run without a service, driving a
 * cServiceHost directly on the calling thread.
 */
#include "common/ServiceCommands.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>

#include "common/ServiceHost.h"
#include "common/platform/ConsoleControl.h"
#include "common/platform/ErrorMessage.h"

// The flags only choose which lines are printed. "/INSERT" works only when the program also lists
// it among its own commands.
void PrintServiceUsage(const std::string& programName, const sServiceUsage& usage)
{
    std::printf("USAGE:\n");
    std::printf("%s %s\n\n", programName.c_str(), usage.commands);
    std::printf("    /INSTALL   Creates a service object and adds it to the specified service\n");
    std::printf("               control manager database.\n");
    if (usage.named)
        std::printf("    OPTION     -DEF NAME Uses the name specified during installation.\n");
    std::printf("    /UNINSTALL Marks the specified service for deletion from the service\n");
    std::printf("               control manager database.\n");
    if (usage.named)
        std::printf("    OPTION     -DEF NAME While deleting the specified name is used.\n");
    if (usage.insert)
        std::printf("    /INSERT    Upload script files to MSSQL Database.\n");
    std::printf("    /TEST      Running the %s Program in Console mode.\n", usage.kind);
    std::printf("    OPTIONS    -VERBOSE  Display Debug Information.\n");
    std::printf("               -PACKET   Display Network Information.\n");
    if (usage.named)
        std::printf("               -DEF NAME Uses the name specified during execution.\n");
    if (usage.closingBlank)
        std::printf("\n");
}

bool IsCommandWord(const char* word, const char* expected) { return ::strcasecmp(word, expected) == 0; }

int DispatchService(const char* name, void (*serviceMain)(int argc, char** argv))
{
    std::printf("StartServiceCtrlDispatcher being called.\n");
    std::printf("This may take several seconds.  Please wait.\n");
    // stdout may be buffered, so the lines are pushed out before this thread is handed over.
    std::fflush(stdout);
    const int error = cServiceDispatcher::Start(name, serviceMain);
    if (error == 0)
        return 0;
    std::string text;
    FormatErrorMessage(text, error);
    std::printf("\nStartServiceCtrlDispatcher (%d): %s\n", error, text.c_str());
    return 1;
}

int InstallServiceCommand(const std::string& modulePath, const std::string& name, const char* description)
{
    std::printf("\nInstallation to your service is initiated.\n");
    // InstallService prints the reason of a failure itself; only the outcome is reported here.
    const bool done = cServiceHost::InstallService(modulePath, name, SERVICE_DEMAND_START, description);
    std::printf(done ? "\nInstallation to your service is completed.\n"
                     : "\nInstallation to your service is not completed.\n");
    return done ? 0 : 1;
}

int UninstallServiceCommand(const std::string& name)
{
    std::printf("\nDeleting your service is initiated.\n");
    const bool done = cServiceHost::UninstallService(name);
    std::printf(done ? "\nDeleting your service is completed.\n" : "\nDeleting our service is not completed.\n");
    return done ? 0 : 1;
}

namespace
{
// argc counts the program and the command too: "server /INSTALL -DEF World1" has argc 4 and its
// name in argv[3]. A missing or extra word fails the test.
bool NamedBy(int argc, char** argv) { return argc == 4 && IsCommandWord(argv[2], "-DEF"); }
} // namespace

int InstallNamedServiceCommand(int argc, char** argv, const std::string& modulePath, const char* description)
{
    if (NamedBy(argc, argv))
        return InstallServiceCommand(modulePath, argv[3], description);
    std::printf("USAGE:\n");
    std::printf("    /INSTALL   Creates a service object and adds it to the specified service\n");
    std::printf("               control manager database.\n");
    std::printf("    OPTION     -DEF NAME  Uses the name specified during installation.");
    return 1;
}

int UninstallNamedServiceCommand(int argc, char** argv)
{
    if (NamedBy(argc, argv))
        return UninstallServiceCommand(argv[3]);
    std::printf("USAGE:\n");
    std::printf("    /UNINSTALL Marks the specified service for deletion from the service\n");
    std::printf("               control manager database.\n");
    std::printf("    OPTION     -DEF NAME  While deleting the specified name is used.");
    return 1;
}

int RunConsoleMode(cServiceHost& host, int argc, char** argv)
{
    // Installed before Initialize, so Ctrl+C during startup already reaches Stop. A Run entered
    // after that Stop has finished returns at once.
    if (!cConsoleControl::SetHandler(cServiceHost::ConsoleCtrlHandler, true))
        return 1;
    const int result = host.Initialize(argc, argv);
    if (result != 0)
        std::printf("\nInitialize fail.\n");
    else
    {
        std::printf("\nRunning the Server in Console mode.\n");
        std::fflush(stdout);
        host.Run();
        std::printf("\nStopping the Server in Console mode.\n");
    }
    // Also needed after a failed Initialize, to stop the parts that were made. When a console
    // event has already stopped the host, this second call does nothing. The handler is removed
    // only afterwards.
    host.Stop();
    cConsoleControl::SetHandler(cServiceHost::ConsoleCtrlHandler, false);
    std::fflush(stdout);
    return result;
}

int RunServiceCommandLine(const sServiceProgram& program, const std::string& modulePath, int argc, char** argv)
{
    if (argc < 2)
    {
        // For a module path "/opt/world.bin" the usage shows "world".
        PrintServiceUsage(std::filesystem::path(modulePath).stem().string(), program.usage);
        return program.dispatchBare ? DispatchService(program.serviceName(), program.serviceMain) : 0;
    }
    const char* command = argv[1];
    // This is the form InstallService registers. With any other argument count "-def" matches none
    // of the built-in commands below.
    if (argc == 3 && IsCommandWord(command, "-def"))
    {
        // Must come before serviceName(), so that the name asked for below can be the new one. A
        // refused name still exits with 0.
        if (program.rename && !program.rename(argv[2]))
            return 0;
        return DispatchService(program.serviceName(), program.serviceMain);
    }
    // Without usage.named the program's own service name is used and further arguments are
    // ignored.
    if (IsCommandWord(command, "/INSTALL"))
        return program.usage.named ? InstallNamedServiceCommand(argc, argv, modulePath, program.description)
                                   : InstallServiceCommand(modulePath, program.serviceName(), program.description);
    if (IsCommandWord(command, "/UNINSTALL"))
        return program.usage.named ? UninstallNamedServiceCommand(argc, argv)
                                   : UninstallServiceCommand(program.serviceName());
    // Searched after the install words but before "/TEST": a program can replace "/TEST" with its
    // own entry, but not "/INSTALL" or "/UNINSTALL".
    for (const sProgramCommand& own : program.own)
        if (IsCommandWord(command, own.word))
            return own.run(argc, argv);
    if (IsCommandWord(command, "/TEST"))
        return program.console(argc, argv);
    return 0;
}
