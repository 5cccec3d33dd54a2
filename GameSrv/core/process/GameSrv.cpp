// The process object and its command line.
#include "GameSrv/core/process/GameSrv.h"

#include <cstdio>
#include <cstring>

#include "GameSrv/services/GameSrvSettings.h"
#include "common/ConsoleKey.h"
#include "common/ServiceCommands.h"
#include "common/app/TraceOptions.h"
#include "common/platform/ConsoleControl.h"
#include "common/platform/ProcessIdentity.h"

namespace
{
// The parts factory of the object that dispatches, for the one the service start creates.
GameSrvPartsFactory gServiceParts = nullptr;

std::string BaseName(const std::string& modulePath)
{
    std::size_t slash = modulePath.find_last_of('/');
    std::string file = slash == std::string::npos ? modulePath : modulePath.substr(slash + 1);
    std::size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

void PrintUsage(const std::string& baseName)
{
    PrintServiceUsage(baseName, {"[/INSTALL | /UNINSTALL | /INSERT | /CLEAR | /TEST]", true, true, "Server", false});
}

// SERVICE_NAME; false (unchanged) for a name longer than its field.
bool SetServiceName(const char* name)
{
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
    return ParseTraceOptions(argc, argv, 2, OPTIONS, {{"-DEF", nullptr, SetServiceName}, {"-EVENT", &OPTIONS.event}});
}
} // namespace

cGameSrv* GetGameSrv()
{
    return static_cast<cGameSrv*>(cServiceHost::Process());
}

cGameSrv::cGameSrv(GameSrvPartsFactory parts) : mPartsFactory(parts), mParts(parts()), mKeyWait([] { ReadConsoleKey(); })
{
}

const char* cGameSrv::ServiceName() const
{
    return SERVICE_NAME.c_str();
}

int cGameSrv::PressAnyKey(const char* text)
{
    std::printf("%s\n", text);
    std::printf("Press Any Key to Continue...\n");
    mKeyWait();
    return 1;
}

void cGameSrv::ServiceMain(int argc, char** argv)
{
    cGameSrv server(gServiceParts);
    server.ServiceStart(argc, argv);
}

int cGameSrv::Main(int argc, char** argv)
{
    if (mModulePath.empty())
        mModulePath = GetModuleFileName();
    std::string baseName = BaseName(mModulePath);
    if (argc < 2)
    {
        PrintUsage(baseName);
        return 0;
    }
    const char* command = argv[1];
    if (argc == 3 && IsCommandWord(command, "-def"))
    {
        if (!SetServiceName(argv[2]))
            return 0;
        std::printf("\n");
        gServiceParts = mPartsFactory;
        DispatchService(SERVICE_NAME.c_str(), ServiceMain);
    }
    else if (IsCommandWord(command, "/VER"))
    {
        std::printf("\nVersion(%d.%d)\n", mVersion & 0xFF, mVersion >> 8);
        std::printf("\nPress Any Key to Continue.");
        mKeyWait();
    }
    else if (IsCommandWord(command, "/INSTALL"))
        InstallNamedServiceCommand(argc, argv, mModulePath, GAMESRV_DESCRIPTION);
    else if (IsCommandWord(command, "/UNINSTALL"))
        UninstallNamedServiceCommand(argc, argv);
    else if (IsCommandWord(command, "/INSERT") || IsCommandWord(command, "/CLEAR") || IsCommandWord(command, "/GUILD"))
        RunMaintenance(command);
    else if (IsCommandWord(command, "/TEST"))
        RunConsole(argc, argv);
    return 0;
}

void cGameSrv::RunConsole(int argc, char** argv)
{
    if (!cConsoleControl::SetHandler(ConsoleCtrlHandler, true))
        return;
    if (ReadOptions(argc, argv) && Initialize(argc, argv) == 0)
    {
        std::printf("\nRunning the Server in Console mode.\n");
        std::printf("\nHint : Worldhost /insert \n");
        Run();
        std::printf("\nStopping the Server in Console mode.\n");
    }
    else
        std::printf("\nInitialize fail.\n");
    cConsoleControl::SetHandler(ConsoleCtrlHandler, false);
}
