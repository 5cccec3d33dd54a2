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

// SERVICE_NAME; false (unchanged) for a name longer than its field.
bool SetServiceName(const char* name)
{
    // A name of exactly the limit still passes.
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

// The cast is unchecked, so the host's process object has to be a cGameSrv; with no process object
// the result is null.
cGameSrv* GetGameSrv()
{
    return static_cast<cGameSrv*>(cServiceHost::Process());
}

// Calls the factory at once to make the parts object, so the factory must be set before any object
// is built, including the one in ServiceMain.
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
    // A static entry has no dispatching object to ask, so the factory reaches it through
    // gServiceParts.
    cGameSrv server(gServiceParts);
    server.ServiceStart(argc, argv);
}

int cGameSrv::Main(int argc, char** argv)
{
    // A path given earlier through SetModulePath is kept.
    if (mModulePath.empty())
        mModulePath = GetModuleFileName();
    // Shared by the three maintenance commands; the command word itself is passed on and decides
    // which one runs.
    const auto maintenance = [this](int, char** args) {
        RunMaintenance(args[1]);
        return 0;
    };
    const sServiceProgram program{
        {"[/INSTALL | /UNINSTALL | /INSERT | /CLEAR | /TEST]", true, true, "Server", false},
        GAMESRV_DESCRIPTION,
        [] { return SERVICE_NAME.c_str(); },
        ServiceMain,
        [this](int count, char** args) {
            RunConsole(count, args);
            return 0;
        },
        false,
        [this](const char* name) {
            // The factory is stored after the name is accepted, so a refused name leaves
            // gServiceParts as it was.
            if (!SetServiceName(name))
                return false;
            std::printf("\n");
            gServiceParts = mPartsFactory;
            return true;
        },
        {{"/VER",
          [this](int, char**) {
              // The low byte is the major number and the high byte the minor one: 1 | 18 << 8 is
              // 4609, printed as 1.18.
              std::printf("\nVersion(%d.%d)\n", mVersion & 0xFF, mVersion >> 8);
              std::printf("\nPress Any Key to Continue.");
              mKeyWait();
              return 0;
          }},
         {"/INSERT", maintenance},
         {"/CLEAR", maintenance},
         {"/GUILD", maintenance}}};
    RunServiceCommandLine(program, mModulePath, argc, argv);
    return 0;
}

void cGameSrv::RunConsole(int argc, char** argv)
{
    // The handler is in place before the start-up begins, so it also covers console events during
    // Initialize. If it cannot be set, the server does not start.
    if (!cConsoleControl::SetHandler(ConsoleCtrlHandler, true))
        return;
    // A refused option skips Initialize altogether and ends in the same failure message as a part
    // that did not start.
    if (ReadOptions(argc, argv) && Initialize(argc, argv) == 0)
    {
        std::printf("\nRunning the Server in Console mode.\n");
        std::printf("\nHint : Worldhost /insert \n");
        Run();
        std::printf("\nStopping the Server in Console mode.\n");
    }
    else
        std::printf("\nInitialize fail.\n");
    // Reached after a run and after a failed start alike, so the handler does not outlast this
    // call.
    cConsoleControl::SetHandler(ConsoleCtrlHandler, false);
}
