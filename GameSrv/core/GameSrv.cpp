// The process object and its command line.
#include "GameSrv/core/GameSrv.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "GameSrv/core/GameSrvSettings.h"
#include "common/ConsoleKey.h"
#include "common/platform/ConsoleControl.h"
#include "common/platform/ErrorMessage.h"
#include "common/platform/ProcessIdentity.h"
#include "common/platform/ServiceDispatcher.h"

namespace
{
// The parts factory of the object that dispatches, for the one the service start creates.
GameSrvPartsFactory gServiceParts = nullptr;

// Compares without case, so "/test" and "/TEST" are the same command, and "-def" also matches
// "-DEF".
bool Is(const char* word, const char* command)
{
    return ::strcasecmp(word, command) == 0;
}

// Cuts the directory first and the extension second, so a dot in a directory name does no harm:
// "/srv/v1.2/world.bin" gives "world", and "/srv/v1.2/world" gives the same. Only the last
// extension goes, so "a.b.c" gives "a.b".
std::string BaseName(const std::string& modulePath)
{
    std::size_t slash = modulePath.find_last_of('/');
    std::string file = slash == std::string::npos ? modulePath : modulePath.substr(slash + 1);
    std::size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

void PrintUsage(const std::string& baseName)
{
    std::printf("USAGE:\n");
    std::printf("%s [/INSTALL | /UNINSTALL | /INSERT | /CLEAR | /TEST]\n\n", baseName.c_str());
    std::printf("    /INSTALL   Creates a service object and adds it to the specified service\n");
    std::printf("               control manager database.\n");
    std::printf("    OPTION     -DEF NAME Uses the name specified during installation.\n");
    std::printf("    /UNINSTALL Marks the specified service for deletion from the service\n");
    std::printf("               control manager database.\n");
    std::printf("    OPTION     -DEF NAME While deleting the specified name is used.\n");
    std::printf("    /INSERT    Upload script files to MSSQL Database.\n");
    std::printf("    /TEST      Running the Server Program in Console mode.\n");
    std::printf("    OPTIONS    -VERBOSE  Display Debug Information.\n");
    std::printf("               -PACKET   Display Network Information.\n");
    std::printf("               -DEF NAME Uses the name specified during execution.\n");
}

// SERVICE_NAME; false (unchanged) for a name longer than its field.
bool SetServiceName(const char* name)
{
    // A name of exactly TEXT_FIELD_LIMIT characters is still accepted.
    if (std::strlen(name) > TEXT_FIELD_LIMIT)
    {
        std::printf("\nThe service name is longer than %zu characters.\n", TEXT_FIELD_LIMIT);
        return false;
    }
    SERVICE_NAME = name;
    return true;
}

// The console options from the second argument on; false when a service name is refused.
bool ReadOptions(int argc, char** argv)
{
    // Index 0 is the program and index 1 the command. Unknown words are skipped without a message,
    // and options read before a refused name stay set.
    for (int i = 2; i < argc; ++i)
    {
        const char* word = argv[i];
        if (Is(word, "-DEF"))
        {
            // The name is consumed together with -DEF, so it is never read as an option itself. A
            // -DEF at the very end has no name and is ignored.
            if (i + 1 < argc && !SetServiceName(argv[++i]))
                return false;
        }
        else if (Is(word, "-VERBOSE"))
            OPTIONS.verbose = true;
        else if (Is(word, "-FPS"))
            OPTIONS.fps = true;
        else if (Is(word, "-PACKET"))
            OPTIONS.packet = true;
        else if (Is(word, "-UDP"))
            OPTIONS.udp = true;
        else if (Is(word, "-UDPPACKET"))
            OPTIONS.udpPacket = true;
        else if (Is(word, "-UDPFROM"))
            OPTIONS.udpFrom = true;
        else if (Is(word, "-EVENT"))
            OPTIONS.event = true;
    }
    return true;
}
} // namespace

cGameSrv* GetGameSrv()
{
    // The cast is unchecked, so it relies on the registered host object being a cGameSrv. A null
    // pointer stays null.
    return static_cast<cGameSrv*>(cServiceHost::Process());
}

// The factory is called at once to build the parts and also kept, because Main passes it on to the
// object that ServiceMain creates. It must therefore not be null.
cGameSrv::cGameSrv(GameSrvPartsFactory parts) : mPartsFactory(parts), mParts(parts()), mKeyWait([] { ReadConsoleKey(); })
{
}

const char* cGameSrv::ServiceName() const
{
    return SERVICE_NAME.c_str();
}

// Prints the text, waits through mKeyWait and always returns 1. The value is nonzero, which
// RunConsole takes as failure when it comes from Initialize.
int cGameSrv::PressAnyKey(const char* text)
{
    std::printf("%s\n", text);
    std::printf("Press Any Key to Continue...\n");
    mKeyWait();
    return 1;
}

// The dispatcher calls this as a plain function with no object, so the parts factory has to come
// from gServiceParts. The service runs on a second cGameSrv, separate from the one whose Main
// started the dispatcher, and that object lives until ServiceStart returns.
void cGameSrv::ServiceMain(int argc, char** argv)
{
    cGameSrv server(gServiceParts);
    server.ServiceStart(argc, argv);
}

// Chooses one action from the first argument and returns 0 on every path, so the exit status does
// not show whether it worked; only the printed text does. A command that matches no branch prints
// nothing.
int cGameSrv::Main(int argc, char** argv)
{
    // A module path that is already set is kept; the running program's own path is only the
    // fallback.
    if (mModulePath.empty())
        mModulePath = GetModuleFileName();
    std::string baseName = BaseName(mModulePath);
    if (argc < 2)
    {
        PrintUsage(baseName);
        return 0;
    }
    const char* command = argv[1];
    // Needs exactly one name after the switch. With "-def" alone, or with further words, no branch
    // matches and Main ends without output.
    if (argc == 3 && Is(command, "-def"))
    {
        if (!SetServiceName(argv[2]))
            return 0;
        std::printf("\n");
        std::printf("StartServiceCtrlDispatcher being called.\n");
        std::printf("This may take several seconds.  Please wait.\n");
        // Must be set before the dispatcher starts, since ServiceMain reads it when it builds its
        // server.
        gServiceParts = mPartsFactory;
        int error = cServiceDispatcher::Start(SERVICE_NAME.c_str(), ServiceMain);
        std::string text;
        // The error is printed only if a message text was found for it.
        if (error != 0 && FormatErrorMessage(text, error) != 0)
            std::printf("\nStartServiceCtrlDispatcher (%d): %s\n", error, text.c_str());
    }
    else if (Is(command, "/VER"))
    {
        // The low byte is printed first and the rest after the dot: 0x0203 is shown as 3.2.
        std::printf("\nVersion(%d.%d)\n", mVersion & 0xFF, mVersion >> 8);
        std::printf("\nPress Any Key to Continue.");
        mKeyWait();
    }
    else if (Is(command, "/INSTALL"))
    {
        // Exactly four arguments are accepted: program, command, -DEF and the name. Anything else
        // prints the usage of this command and installs nothing.
        if (argc == 4 && Is(argv[2], "-DEF"))
        {
            std::printf("\nInstallation to your service is initiated.\n");
            if (InstallService(mModulePath, argv[3], SERVICE_DEMAND_START, GAMESRV_DESCRIPTION))
                std::printf("\nInstallation to your service is completed.\n");
            else
                std::printf("\nInstallation to your service is not completed.\n");
        }
        else
        {
            std::printf("USAGE:\n");
            std::printf("    /INSTALL   Creates a service object and adds it to the specified service\n");
            std::printf("               control manager database.\n");
            std::printf("    OPTION     -DEF NAME  Uses the name specified during installation.");
        }
    }
    else if (Is(command, "/UNINSTALL"))
    {
        if (argc == 4 && Is(argv[2], "-def"))
        {
            std::printf("\nDeleting your service is initiated.\n");
            if (UninstallService(argv[3]))
                std::printf("\nDeleting your service is completed.\n");
            else
                std::printf("\nDeleting our service is not completed.\n");
        }
        else
        {
            std::printf("USAGE:\n");
            std::printf("    /UNINSTALL Marks the specified service for deletion from the service\n");
            std::printf("               control manager database.\n");
            std::printf("    OPTION     -DEF NAME  While deleting the specified name is used.");
        }
    }
    else if (Is(command, "/INSERT") || Is(command, "/CLEAR") || Is(command, "/GUILD"))
    {
        // The outer test lets only three commands in, so the last choice can only be /GUILD.
        const char* banner = Is(command, "/INSERT") ? "INSERT START" : Is(command, "/CLEAR") ? "CLEAR START"
                                                                                           : "GUILD AUTO OUT";
        std::printf("\n=============== %s ===============\n", banner);
        std::printf("\nThis maintenance mode is not available in this build; nothing was changed.\n");
    }
    else if (Is(command, "/TEST"))
        RunConsole(argc, argv);
    return 0;
}

// Runs the server in the foreground between installing and removing the control handler. Run
// blocks, so the stopping line appears only after it has returned.
void cGameSrv::RunConsole(int argc, char** argv)
{
    // Installed before Initialize, so a console control event during start-up already reaches the
    // handler. If it cannot be installed, the server is not started.
    if (!cConsoleControl::SetHandler(ConsoleCtrlHandler, true))
        return;
    // Options are read first so that they are in force during Initialize. A refused service name
    // skips Initialize altogether and ends in the same failure message.
    if (ReadOptions(argc, argv) && Initialize(argc, argv) == 0)
    {
        std::printf("\nRunning the Server in Console mode.\n");
        std::printf("\nHint : Worldhost /insert \n");
        Run();
        std::printf("\nStopping the Server in Console mode.\n");
    }
    else
        std::printf("\nInitialize fail.\n");
    // Both outcomes come through here, so the handler is removed after a failed start as well.
    cConsoleControl::SetHandler(ConsoleCtrlHandler, false);
}
